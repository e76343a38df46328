/*
 * Gives each window test its own settings, data, state and temporary folders and a scripted dialog
 * service. SetUp points the environment at the folders, writes the settings, then swaps the dialog
 * service; only after that does MainWindowTest build its form, so the form starts under all three.
 * Teardown goes the other way: the form is destroyed first, while the scripted dialogs and the
 * folder still exist.
 */
#include "tests/support/window_test.h"

#include "app/main.h"
#include "editor/document_form.h"
#include "settings/settings_defaults.h"

#include <QDir>
#include <QFile>

namespace nbx::test {

void WindowTest::SetUp() {
    folder_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(folder_->isValid());
    for (const char* name : {"config", "data", "state", "tmp"}) {
        ASSERT_TRUE(QDir(folder_->path()).mkdir(QString::fromLatin1(name)));
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(PathOf(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(PathOf(QStringLiteral("data"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(PathOf(QStringLiteral("state"))));
    qputenv("TMPDIR", QFile::encodeName(PathOf(QStringLiteral("tmp"))));
    // A derived fixture that wants no such settings must clear the flag before this SetUp runs.
    if (eightBitNewDocuments) {
        RegistryKey key = SettingsKey();
        key.WriteInteger("NewFileEncoding", static_cast<int>(FileEncoding::kWin1251));
        key.WriteInteger("NewFileLineEnd", static_cast<int>(LineEnd::kCrLf));
    }

    auto scripted = std::make_unique<ScriptedDialogs>();
    // Ownership passes to SetDialogs on the next line; this pointer only borrows, so that tests
    // can fill the queues and read the records.
    dialogs = scripted.get();
    previousDialogs_ = SetDialogs(std::move(scripted));
}

void WindowTest::TearDown() {
    // Null when SetUp stopped before the swap: GoogleTest still calls TearDown then, and dialogs
    // is null as well.
    if (previousDialogs_) {
        EXPECT_TRUE(dialogs->messageAnswers.empty()) << "message answers left unused";
        EXPECT_TRUE(dialogs->saveAnswers.empty()) << "Save dialog answers left unused";
        EXPECT_TRUE(dialogs->openAnswers.empty()) << "Open dialog answers left unused";
        EXPECT_TRUE(dialogs->colorAnswers.empty()) << "colour dialog answers left unused";
        EXPECT_TRUE(dialogs->fontAnswers.empty()) << "font dialog answers left unused";
        EXPECT_TRUE(dialogs->modalActions.empty()) << "window actions left unused";
        SetDialogs(std::move(previousDialogs_));
    }
    dialogs = nullptr;
    folder_.reset();
}

QString WindowTest::PathOf(const QString& name) const {
    return folder_->filePath(name);
}

QString WindowTest::WriteFile(const QString& name, std::string_view bytes) const {
    const QString path = PathOf(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

RegistryKey WindowTest::SettingsKey() const {
    const auto path = std::filesystem::path(QFile::encodeName(PathOf("config")).toStdString()) /
                      "Quorvane" / "Norbix.reg";
    return RegistryStore(path).Open(kSettingsKey, true);
}

void MainWindowTest::SetUp() {
    WindowTest::SetUp();
    form = std::make_unique<TForm1>(QStringList());
}

void MainWindowTest::TearDown() {
    form.reset();
    WindowTest::TearDown();
}

}  // namespace nbx::test
