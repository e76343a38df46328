// The user guide: F1 and the "Справка" button open it, and it names every
// key the program answers to.
#include "app/actions.h"
#include "app/main.h"
#include "platform/program_data.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace nbx::test {
namespace {

// Stands in for the desktop's browser.
class Browser : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> opened;

  public slots:
    // QDesktopServices finds the handler by its name through the meta-object, so this must stay a
    // slot of a Q_OBJECT class that takes one QUrl. Renaming it means changing the string in SetUp
    // too.
    void Open(const QUrl& url) { opened << url; }
};

class HelpTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "Open");
    }
    void TearDown() override {
        // The handler is registered for the whole process, while the browser lives no longer than
        // the fixture, so the registration is taken back here.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        MainWindowTest::TearDown();
    }
    Browser browser;
};

TEST_F(HelpTest, F1AndTheButtonOpenTheGuide) {
    form->UpdateActions();
    // Triggering a disabled action does nothing, so its state is checked first.
    ASSERT_TRUE(form->N43->isEnabled());
    form->N43->trigger();
    FindAction(*form, "ToolButton13")->trigger();
    // One URL for the key's action and one for the button's; if either did nothing, the count
    // would fall short.
    ASSERT_EQ(browser.opened.size(), 2);
    for (const QUrl& url : browser.opened) {
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_TRUE(url.toLocalFile().endsWith(QStringLiteral("/help/guide.html")));
        EXPECT_TRUE(QFile::exists(url.toLocalFile())) << url.toLocalFile().toStdString();
    }
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(HelpTest, TheGuideNamesEveryShortcut) {
    QFile file(ProgramDataFolder() + QStringLiteral("/help/guide.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString guide = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(guide.contains(QStringLiteral("<html lang=\"ru\">")));
    for (const QAction* action : form->findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts()) {
            // Portable text keeps the English key names whatever the locale, and the guide must
            // spell them the same way.
            const QString name = key.toString(QKeySequence::PortableText);
            // The second keys of the clipboard commands are old spellings of the first.
            if (name.contains(QStringLiteral("Ins")) || name == QStringLiteral("Shift+Del")) {
                continue;
            }
            // The tags are part of the search, so that F1 is not found inside <kbd>F10</kbd>.
            EXPECT_TRUE(guide.contains(QStringLiteral("<kbd>") + name + QStringLiteral("</kbd>")))
                << name.toStdString() << " of " << action->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace nbx::test

#include "test_help.moc"
