// The settings as the main window and the options dialog use them.
#include "app/main.h"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/VxStatusBar.h"
#include "editor/document.h"
#include "platform/registry_store.h"
#include "settings/VxPosSave.h"
#include "settings/open_with.h"
#include "settings/params.h"
#include "settings/settings_defaults.h"
#include "settings/settings_records.h"
#include "tests/support/iconv_text.h"
#include "tests/support/window_test.h"
#include "ui_params.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include <sys/stat.h>

namespace nbx::test {
namespace {

// Tests start a TForm1 on the settings file below the config folder of the test, then look at
// three things: the fields and controls of the form, the file itself, and the messages that
// `dialogs` collected. A second start is a second TForm1, usually after the first has gone out of
// scope.
class SettingsTest : public WindowTest {
  protected:
    SettingsTest() { eightBitNewDocuments = false; }

    std::filesystem::path StorePath() const {
        return std::filesystem::path(QFile::encodeName(PathOf("config")).toStdString()) /
               "Quorvane" / "Norbix.reg";
    }
    // Opens the key anew on each call, so the caller sees what is in the file now and not an
    // earlier reading. It also creates a missing key, so it cannot show that the program left the
    // file without one.
    RegistryKey Key() const { return RegistryStore(StorePath()).Open(kSettingsKey, true); }
    // Gives the raw bytes, or an empty text if the file cannot be opened.
    std::string StoreText() const {
        std::ifstream file(StorePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    // The folders come first because an output stream does not create them. The stream is a
    // temporary, so the file is complete and closed when the statement ends.
    void WriteStoreText(const std::string& text) const {
        std::filesystem::create_directories(StorePath().parent_path());
        std::ofstream(StorePath(), std::ios::binary) << text;
    }
    // Opens the options dialog of `form` and lets `act` work on it.
    void InOptionsDialog(TForm1& form, std::function<void(TParamForm&)> act) {
        // The action has to be queued before the click, since the dialog is modal and the click
        // returns only after it has closed. That is why each `act` ends by pressing Button1 (OK)
        // or Button2 (cancel) or by calling reject(). The cast to a reference throws if some other
        // dialog was opened.
        dialogs->modalActions.push_back(
            [act](QDialog& dialog) { act(dynamic_cast<TParamForm&>(dialog)); });
        form.N28Click();
    }
};

std::vector<std::string> Names(const RegistryKey& key) {
    std::vector<std::string> names;
    for (const RegValue& value : key.Values()) {
        names.push_back(value.name);
    }
    return names;
}

TEST_F(SettingsTest, FirstStartWritesTheDefaultsAndReadsThemBack) {
    TForm1 form({});
    const std::vector<std::string> expected = {
        "Font",          "WheelSpeed",   "ins",        "DrawDosTables", "Cp_numpart",
        "CP_total",      "AutoDetectCP", "ShowCPDlg",  "WordWrap",      "StatBar",
        "FormatBar",     "StdBar",       "MenuBar",    "EncBar",        "FontExample",
        "FilterIndex",   "SyntaxFile",   "AutoSyntax", "EditColor",     "ShowFullPath",
        "AutoSaveDelay", "SyntaxMask",   "DetectWholeText", "HtmlJavaScript"};
    // Comparing whole lists checks the order and the spelling of the names along with their
    // presence. A new default has to be added to this list in its place.
    EXPECT_EQ(Names(Key()), expected);
    EXPECT_NE(StoreText().find("\"Cp_numpart\"=dword:0000012c"), std::string::npos);
    // The step is the total divided by the number of parts: 15000 / 300 = 50.
    EXPECT_EQ(form.SampleStep, 50);
    EXPECT_EQ(form.SampleLength, 300);
    EXPECT_EQ(form.WheelSpeed, 2);
    EXPECT_EQ(form.FontExample, QStringLiteral("AaBbZz123"));
    EXPECT_EQ(form.SyntaxMask, QStringLiteral("pas dfm dpr"));
    EXPECT_EQ(form.redit->EditorFont().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(form.redit->EditorFont().pointSize(), 10);
    EXPECT_EQ(form.redit->FontColour(), QColor(Qt::black));
    EXPECT_FALSE(form.AutosaveTimer->isActive());
    EXPECT_FALSE(form.redit->WordWrap());
    EXPECT_FALSE(form.NewStatusBar1->isHidden());
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(SettingsTest, LaterStartsWriteNothing) {
    { TForm1 first({}); }
    // The first start has written the defaults and is gone, so these edits meet a complete file,
    // as a user's edits would.
    Key().WriteInteger("WheelSpeed", 300);
    Key().WriteString("FontExample", "12345678901234567890abcde");
    Key().WriteInteger("AutoSaveDelay", 60000);
    Key().WriteInteger("WordWrap", 1);
    Key().WriteInteger("StatBar", 0);
    // Taken after the edits, so that the comparison below shows whether the second start altered
    // even one byte.
    const std::string before = StoreText();
    TForm1 form({});
    EXPECT_TRUE(form.redit->WordWrap());
    EXPECT_TRUE(form.NewStatusBar1->isHidden());
    EXPECT_EQ(StoreText(), before);
    EXPECT_EQ(form.WheelSpeed, 44);  // only the low 8 bits of 300
    // The stored text has 25 characters and the form keeps the first 20, while the file keeps them
    // all, as the comparison above showed.
    EXPECT_EQ(form.FontExample, QStringLiteral("12345678901234567890"));
    EXPECT_TRUE(form.AutosaveTimer->isActive());
    EXPECT_EQ(form.AutosaveTimer->interval(), 60000);
}

// Without the marker, the defaults the key lacks are written and the values
// it has stay: a file cut short before the marker keeps what survived, and
// the user is told what was added.
TEST_F(SettingsTest, AMissingMarkerAddsOnlyTheMissingDefaults) {
    { TForm1 first({}); }
    Key().WriteInteger("StatBar", 0);
    // PosData is not among the defaults, so it shows that values outside that list survive the
    // repair too.
    Key().WriteBinary("PosData", std::vector<std::uint8_t>(16, 0));
    // The value named ins is the marker: without it a start fills in the defaults the key lacks.
    Key().DeleteValue("ins");
    {
        TForm1 form({});
        EXPECT_EQ(Key().ReadInteger("StatBar"), 0);
        EXPECT_TRUE(Key().ValueExists("ins"));
        EXPECT_TRUE(Key().ValueExists("PosData"));
        EXPECT_TRUE(dialogs->messages.empty());  // only the marker was missing
    }
    // Cut after its first value: the font survives, the rest comes back.
    WriteStoreText(
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quorvane\\Norbix]\n"
        "\"WheelSpeed\"=dword:00000007\n");
    // The file now has one value and no marker. 7 differs from the default 2, so the checks below
    // can tell a kept value from a rewritten one.
    TForm1 form({});
    EXPECT_EQ(form.WheelSpeed, 7);
    EXPECT_EQ(Key().ReadInteger("WheelSpeed"), 7);
    EXPECT_EQ(Key().ReadInteger("CP_total"), 15000);
    // All added values are named in a single message, and a value that survived must not be among
    // them.
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("\"CP_total\"")))
        << dialogs->messages[0].text.toStdString();
    EXPECT_FALSE(dialogs->messages[0].text.contains(QStringLiteral("\"WheelSpeed\"")));
}

// A line in another code page, or line ends of CR alone, spoil only what
// they must: every other value is read.
TEST_F(SettingsTest, AHandEditInAnotherCodePageKeepsTheOtherValues) {
    { TForm1 first({}); }
    // Both values differ from the defaults, 2 and \"pas dfm dpr\", so finding them later proves
    // that they were read from the damaged file.
    Key().WriteInteger("WheelSpeed", 9);
    Key().WriteString("SyntaxMask", "pas inc");
    std::ifstream in(StorePath(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    in.close();
    const std::size_t at = text.find("\"FontExample\"");
    ASSERT_NE(at, std::string::npos);
    // Replaces the line up to its end but keeps the line feed, so the next line stays whole. The
    // bytes are not valid UTF-8: 0xCF opens a sequence of two bytes, and 0xF0 cannot continue it.
    text.replace(at, text.find('\n', at) - at, "\"FontExample\"=\"\xCF\xF0\xE8\xE2\xE5\xF2\"");
    for (const bool crOnly : {false, true}) {
        std::string written = text;
        if (crOnly) {
            // With CR alone, a reader that splits at LF would take the file for one long line and
            // lose all its values.
            std::replace(written.begin(), written.end(), '\n', '\r');
        }
        WriteStoreText(written);
        // Each round starts from the same damaged text and an empty list, so the count below
        // belongs to this start alone.
        dialogs->messages.clear();
        TForm1 form({});
        EXPECT_EQ(form.WheelSpeed, 9) << crOnly;
        EXPECT_EQ(form.SyntaxMask, QStringLiteral("pas inc")) << crOnly;
        EXPECT_EQ(form.FontExample, QStringLiteral("AaBbZz123")) << crOnly;
        ASSERT_EQ(dialogs->messages.size(), 1u) << crOnly;
        EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("\"FontExample\"")))
            << dialogs->messages[0].text.toStdString();
    }
}

// Sampling values beyond what the options offer, or a divisor larger than
// the amount it divides, are brought within range with a message: the
// recognition is never turned off unseen.
TEST_F(SettingsTest, SamplingValuesOutOfRangeAreBroughtWithin) {
    // One row is the stored pair, the step and length expected from it, and the text the message
    // must hold, or null for no message. In the second row 100 / 300 would give a step of 0, so
    // the total rises to 300 and the step becomes 1. In the fourth the total is cut to 50000, and
    // 50000 / 100 = 500. In the last the parts are cut to 50000, and the step is still 1.
    const struct {
        std::int32_t total;
        std::int32_t parts;
        std::int32_t step;
        std::int32_t length;
        const char* said;
    } cases[] = {
        {15000, 300, 50, 300, nullptr},
        {100, 300, 1, 300, "\"Cp_total\" = 300"},
        {-5, 10, 1, 10, "\"Cp_total\" = 10"},
        {2000000000, 100, 500, 100, "\"Cp_total\" = 50000"},
        {15000, 90000, 1, 50000, "\"CP_numpart\" = 50000"},
    };
    for (const auto& c : cases) {
        { TForm1 first({}); }
        Key().WriteInteger("CP_total", c.total);
        Key().WriteInteger("Cp_numpart", c.parts);
        dialogs->messages.clear();
        TForm1 form({});
        EXPECT_EQ(form.SampleStep, c.step) << c.total << "/" << c.parts;
        EXPECT_EQ(form.SampleLength, c.length) << c.total << "/" << c.parts;
        if (c.said == nullptr) {
            EXPECT_TRUE(dialogs->messages.empty());
        } else {
            ASSERT_EQ(dialogs->messages.size(), 1u) << c.total << "/" << c.parts;
            // This search minds the case of letters, so the rows hold the names as the message
            // spells them, which need not be the spelling in the file.
            EXPECT_TRUE(dialogs->messages[0].text.contains(QString::fromUtf8(c.said)))
                << dialogs->messages[0].text.toStdString();
        }
    }
}

TEST_F(SettingsTest, LoadingKeepsTheModifiedFlag) {
    TForm1 form({});
    form.redit->SetModified(true);
    // Loading applies the settings to an editor that may hold unsaved work. If that cleared the
    // flag, the program would no longer know of the changes.
    form.LoadParams(TForm1::FontLoading::kKeep);
    EXPECT_TRUE(form.redit->Modified());
}

TEST_F(SettingsTest, HandEditedFileLoadsWithDefaultsAndSaysWhich) {
    // The marker is present, though empty, and the other lines bring different troubles: a wrong
    // kind, a line that cannot be parsed, a number out of range and an unknown colour. Each must
    // cost its own value and no other.
    WriteStoreText(
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quorvane\\Norbix]\n"
        "\"ins\"=\"\"\n"
        "\"WheelSpeed\"=\"fast\"\n"  // a text where a number belongs
        "this line means nothing\n"
        "\"CP_total\"=dword:00001000\n"
        "\"Cp_numpart\"=dword:00000000\n"  // would divide by zero
        "\"EditColor\"=\"clNoSuchColour\"\n"
        "\"SyntaxFile\"=\"Default.syn\"\n");  // every other value is missing
    TForm1 form({});
    EXPECT_EQ(form.WheelSpeed, 2);
    EXPECT_EQ(form.SampleLength, 300);
    // The total from the file is used, 0x1000 = 4096, with the default 300 in place of the zero:
    // 4096 / 300 = 13.
    EXPECT_EQ(form.SampleStep, 0x1000 / 300);
    EXPECT_TRUE(form.AutoDetectCP);
    EXPECT_EQ(form.SyntaxMask, QStringLiteral("pas dfm dpr"));
    ASSERT_FALSE(dialogs->messages.empty());
    const QString& text = dialogs->messages.front().text;
    // One name for a wrong kind, one for a zero, one for an unknown colour, and two for values
    // that are not in the file.
    for (const char* name : {"WheelSpeed", "CP_numpart", "EditColor", "AutoDetectCP", "Font"}) {
        EXPECT_TRUE(text.contains(QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"')))
            << name << " missing from: " << text.toStdString();
    }
    EXPECT_EQ(dialogs->messages.front().caption, QStringLiteral("Ошибка"));
}

TEST_F(SettingsTest, UnreadableFileIsKeptAsideAndReplacedByTheDefaults) {
    // The text lacks the REGEDIT4 line the other files here begin with, so nothing in it can be
    // taken as a setting.
    WriteStoreText("\x01\x02 not a settings file at all");
    TForm1 form({});
    ASSERT_EQ(dialogs->messages.size(), 1u);
    const QString& text = dialogs->messages.front().text;
    EXPECT_TRUE(text.contains(QStringLiteral(".broken-"))) << text.toStdString();
    EXPECT_EQ(Key().ReadInteger("CP_total"), 15000);
    int kept = 0;
    // The test knows only a part of the new name, so it searches the folder for it. The copy must
    // hold the old bytes unchanged, and there must be exactly one.
    for (const auto& entry : std::filesystem::directory_iterator(StorePath().parent_path())) {
        if (entry.path().filename().string().find(".broken-") != std::string::npos) {
            std::ifstream file(entry.path(), std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}),
                      "\x01\x02 not a settings file at all");
            ++kept;
        }
    }
    EXPECT_EQ(kept, 1);
}

// What the program repaired goes to its log category, quiet unless asked for.
TEST_F(SettingsTest, RepairsAreLoggedWhenTheLogIsOn) {
    // A Qt message handler is a plain function pointer, so the lambda cannot capture and the list
    // has to be static. It outlives the test, hence the clearing for a repeated run.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& text) {
            // The category may be null, and messages of other categories also pass through here
            // while the handler is installed.
            if (context.category && QLatin1String(context.category) == QLatin1String("norbix")) {
                logged << text;
            }
        });
    WriteStoreText("\x01\x02 not a settings file at all");
    { TForm1 quiet({}); }
    EXPECT_TRUE(logged.isEmpty());

    QLoggingCategory::setFilterRules(QStringLiteral("norbix.info=true"));
    // The quiet start has already replaced the bad file by the defaults, so it must be spoilt
    // again for there to be a repair to log.
    WriteStoreText("\x01\x02 not a settings file at all");
    dialogs->messages.clear();
    { TForm1 logging({}); }
    // The filter rules and the handler belong to the whole process. Both are put back before the
    // first ASSERT, which would leave the function on failure and hand them on to later tests.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.front().contains(QStringLiteral(".broken-")))
        << logged.front().toStdString();
}

// A settings path that names something else than a settings file: the
// program says so once and runs on defaults, and that file is never moved,
// written or given a lock file beside it. A FIFO does not hang the start.
class ForeignSettingsTest : public SettingsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ForeignSettingsTest, TheFileIsLeftAlone) {
    const bool fifo = GetParam();
    const std::filesystem::path notes =
        std::filesystem::path(QFile::encodeName(PathOf("notes.txt")).toStdString());
    const std::string text = "my notes, not settings\n";
    std::filesystem::create_directories(StorePath().parent_path());
    if (fifo) {
        // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
        // start that simply opened the path would never end.
        ASSERT_EQ(::mkfifo(StorePath().c_str(), 0600), 0);
    } else {
        std::ofstream(notes, std::ios::binary) << text;
        std::filesystem::create_symlink(notes, StorePath());
    }
    {
        TForm1 form({});
        form.show();
        form.N35->trigger();  // an option changed, so something is written
        // One message has to cover both the failed reading and the failed writing. The change
        // still holds for the running program, as the checked action below shows.
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("по умолчанию")))
            << dialogs->messages[0].text.toStdString();
        EXPECT_EQ(form.SampleLength, 300);
        EXPECT_TRUE(form.N35->isChecked());
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(StorePath().parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    // The folder may hold nothing but the path itself: no lock file and no copy put aside. The
    // notes lie outside this folder, so the lock beside them is looked for separately.
    EXPECT_EQ(names, std::vector<std::string>{"Norbix.reg"});
    // Reading the FIFO back would block the test, so the content is compared for the link only.
    if (!fifo) {
        std::ifstream file(notes, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), text);
        EXPECT_FALSE(std::filesystem::exists(notes.string() + ".lock"));
        EXPECT_TRUE(std::filesystem::is_symlink(StorePath()));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ForeignSettingsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Fifo" : "LinkToNotes"; });

// A link to a real settings file is read and written through, as people keep
// their settings in a folder of their own.
TEST_F(SettingsTest, ALinkToASettingsFileIsUsedThroughTheLink) {
    { TForm1 first({}); }
    const std::filesystem::path real =
        std::filesystem::path(QFile::encodeName(PathOf("dotfiles.reg")).toStdString());
    // The file moved here is the one the first start wrote, so the link leads to valid settings
    // and no message is due.
    std::filesystem::rename(StorePath(), real);
    std::filesystem::create_symlink(real, StorePath());
    {
        TForm1 form({});
        EXPECT_TRUE(dialogs->messages.empty());
        form.N35->trigger();
    }
    // Saving by renaming a new file over the path would leave a plain file here and the real one
    // unchanged. The link must remain, and the new value must be found under the real path.
    EXPECT_TRUE(std::filesystem::is_symlink(StorePath()));
    EXPECT_EQ(RegistryStore(real).Open(kSettingsKey, false).ReadInteger("WordWrap"), 1);
}

TEST_F(SettingsTest, MissingProfileIsReported) {
    { TForm1 first({}); }
    // The stored value is a proper text, so the repair of settings has nothing to say and the one
    // message is about the profile.
    Key().WriteString("SyntaxFile", "No such profile.syn");
    TForm1 form({});
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, QStringLiteral("Файл параметров синтаксиса не найден!"));
    EXPECT_EQ(dialogs->messages[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(dialogs->messages[0].icon, MessageIcon::Error);
}

TEST_F(SettingsTest, FailedWriteNamesTheValue) {
    TForm1 form({});
    // The lock of the store cannot be taken where a folder stands.
    const std::filesystem::path lock = StorePath().string() + ".lock";
    // The start may have left a lock file, and a folder cannot be created while a file has that
    // name. Removing a file that does not exist is no error.
    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    // The failure must reach the user as a message that names the value, not leave the call as an
    // exception.
    form.StoreFilterIndex(2);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("\"FilterIndex\"")))
        << dialogs->messages[0].text.toStdString();
}

// A screen reader tells every control of the options dialog from the others.
TEST_F(SettingsTest, EveryOptionsControlHasAnAccessibleNameOfItsOwn) {
    TForm1 form({});
    InOptionsDialog(form, [](TParamForm& dialog) {
        std::map<QString, QString> owners;
        const auto controls = dialog.findChildren<QWidget*>();
        int counted = 0;
        for (QWidget* control : controls) {
            // Picks the controls a user works with. Spin boxes and editable combo boxes hold a
            // line edit of their own; it is skipped by looking at its parent, since the outer
            // control is already counted.
            if (!qobject_cast<QAbstractSlider*>(control) &&
                !qobject_cast<QAbstractSpinBox*>(control) &&
                !qobject_cast<QAbstractButton*>(control) && !qobject_cast<QComboBox*>(control) &&
                !(qobject_cast<QLineEdit*>(control) &&
                  !qobject_cast<QAbstractSpinBox*>(control->parent()) &&
                  !qobject_cast<QComboBox*>(control->parent()))) {
                continue;
            }
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(face, nullptr);
            const QString name = face->text(QAccessible::Name).trimmed();
            EXPECT_FALSE(name.isEmpty()) << control->objectName().toStdString();
            // emplace does not replace an entry: if the name is taken, `added` is false and `at`
            // points at the first owner, so the failure can name both controls.
            const auto [at, added] = owners.emplace(name, control->objectName());
            EXPECT_TRUE(added) << name.toStdString() << ": " << control->objectName().toStdString()
                               << " and " << at->second.toStdString();
            ++counted;
        }
        // Guards against a loop that checked nothing, as it would if the search or the filter no
        // longer matched the controls.
        EXPECT_GT(counted, 15);
        dialog.reject();
    });
}

TEST_F(SettingsTest, OptionsDialogShowsAndStoresTheDefaults) {
    TForm1 form({});
    InOptionsDialog(form, [](TParamForm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Параметры"));
        EXPECT_EQ(dialog.ui->TrackBar1->value(), 15000);
        EXPECT_EQ(dialog.ui->TrackBar2->value(), 300);
        EXPECT_EQ(dialog.ui->Label3->text(), QStringLiteral("15000"));
        EXPECT_EQ(dialog.ui->Label4->text(), QStringLiteral("300"));
        // The list shows the profile without its extension, while the key holds Default.syn. The
        // check after OK makes sure that the extension is not lost on the way back.
        EXPECT_EQ(dialog.ui->ComboBox1->currentText(), QStringLiteral("Default"));
        EXPECT_EQ(dialog.ui->Edit4->text(), QStringLiteral("pas dfm dpr"));
        EXPECT_TRUE(dialog.ui->CheckBox1->isChecked());
        EXPECT_FALSE(dialog.ui->CheckBox2->isChecked());
        dialog.ui->Button1->click();
    });
    // OK without a change keeps every value.
    EXPECT_EQ(Key().ReadInteger("CP_numpart"), 300);
    EXPECT_EQ(Key().ReadString("SyntaxFile"), "Default.syn");
    EXPECT_EQ(form.SampleStep, 50);
    EXPECT_EQ(form.SampleLength, 300);
}

TEST_F(SettingsTest, WholeTextOptionChoosesTheDetectorOfOpening) {
    // Capitals of Windows-1251 lie where KOI8-R has its small letters: the sampling rule
    // takes this heading for KOI8-R, the whole-text detector does not.
    const std::string heading = Iconv("UTF-8", "CP1251", "ГЛАВА ПЕРВАЯ. ДОМ НА ОКРАИНЕ\r\n");
    const QString path = WriteFile(QStringLiteral("heading.txt"), heading);
    TForm1 form({});
    EXPECT_TRUE(form.DetectWholeText);
    // Collects the state of the two sampling sliders and their captions, which have a use only
    // while the whole-text detector is off.
    const auto sampling = [](TParamForm& dialog) {
        return std::vector<bool>{dialog.ui->TrackBar1->isEnabled(),
                                 dialog.ui->TrackBar2->isEnabled(), dialog.ui->Label1->isEnabled(),
                                 dialog.ui->Label2->isEnabled()};
    };
    InOptionsDialog(form, [&](TParamForm& dialog) {
        EXPECT_EQ(dialog.ui->CheckBox9->text(), QStringLiteral("Определять кодировку по всему тексту"));
        EXPECT_TRUE(dialog.ui->CheckBox9->isChecked());
        EXPECT_EQ(sampling(dialog), std::vector<bool>(4, false));
        dialog.ui->CheckBox9->click();
        // The controls follow the check box at once, before OK. The setting itself is stored by
        // the click on Button1.
        EXPECT_EQ(sampling(dialog), std::vector<bool>(4, true));
        dialog.ui->Button1->click();
    });
    EXPECT_EQ(Key().ReadInteger("DetectWholeText"), 0);
    EXPECT_FALSE(form.DetectWholeText);
    form.OpenFile(path);
    EXPECT_EQ(form.Document.viewEncoding, kViewKoi);

    InOptionsDialog(form, [&](TParamForm& dialog) {
        EXPECT_FALSE(dialog.ui->CheckBox9->isChecked());
        dialog.ui->CheckBox9->click();
        dialog.ui->Button1->click();
    });
    EXPECT_EQ(Key().ReadInteger("DetectWholeText"), 1);
    // Opening the same path again runs the detection anew, now by the whole text, so the same
    // bytes get the other view.
    form.OpenFile(path);
    EXPECT_EQ(form.Document.viewEncoding, kViewWin);
    // The detector chooses how the bytes are shown. The bytes themselves stay as they were in the
    // file.
    EXPECT_EQ(form.redit->Text(), heading);
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(SettingsTest, SettingsOfAnEarlierVersionDetectByTheWholeText) {
    { TForm1 first({}); }
    // Written before the option existed: no value, and no message about it.
    Key().DeleteValue("DetectWholeText");
    TForm1 form({});
    EXPECT_TRUE(form.DetectWholeText);
    // The dialog must show the value in use, not the missing one: a cleared box here would turn
    // the option off at the next OK.
    InOptionsDialog(form, [](TParamForm& dialog) {
        EXPECT_TRUE(dialog.ui->CheckBox9->isChecked());
        dialog.reject();
    });
    EXPECT_TRUE(dialogs->messages.empty());
    // A value of another kind is repaired as any other.
    Key().WriteString("DetectWholeText", "yes");
    // Loads into the running form instead of starting a new one. The count of 1 below also shows
    // that the missing value earlier was passed over in silence.
    form.LoadParams(TForm1::FontLoading::kKeep);
    EXPECT_TRUE(form.DetectWholeText);
    EXPECT_EQ(dialogs->messages.size(), 1u);
}

TEST_F(SettingsTest, SmallSamplingShowsAtOnce) {
    { TForm1 first({}); }
    // A slider set to the value it already has sends no valueChanged, so labels filled from that
    // signal alone could keep an old text when the stored value is the slider's lowest.
    Key().WriteInteger("CP_total", 1);
    Key().WriteInteger("CP_numpart", 1);
    TForm1 form({});
    InOptionsDialog(form, [](TParamForm& dialog) {
        EXPECT_EQ(dialog.ui->Label3->text(), QStringLiteral("1"));
        EXPECT_EQ(dialog.ui->Label4->text(), QStringLiteral("1"));
        dialog.reject();
    });
}

TEST_F(SettingsTest, AutosaveMinutesRoundTrip) {
    { TForm1 first({}); }
    // 90000 ms is a minute and a half. The dialog works in whole minutes and shows 1, so OK
    // without a change stores 60000.
    Key().WriteInteger("AutoSaveDelay", 90000);
    TForm1 form({});
    // The rows run on one form and build on each other. A null text leaves the spin box as it is,
    // others are typed in: 5 minutes become 5 * 60000 = 300000 ms, while 0 and -3 both store 0,
    // which stops the timer.
    const struct {
        QString typed;
        std::int32_t stored;
    } cases[] = {{QString(), 60000},
                 {QStringLiteral("5"), 300000},
                 {QStringLiteral("-3"), 0},
                 {QStringLiteral("0"), 0}};
    for (const auto& c : cases) {
        InOptionsDialog(form, [&](TParamForm& dialog) {
            if (c.typed.isNull()) {
                EXPECT_EQ(dialog.ui->SpinEdit1->value(), 1);
            } else {
                dialog.ui->SpinEdit1->setValue(c.typed.toInt());
            }
            dialog.ui->Button1->click();
        });
        EXPECT_EQ(Key().ReadInteger("AutoSaveDelay"), c.stored) << c.typed.toStdString();
        EXPECT_EQ(form.AutosaveTimer->isActive(), c.stored > 0);
    }
}

// The form of new documents: UTF-8 and LF until the options say otherwise.
TEST_F(SettingsTest, NewDocumentsTakeTheFormChosenInTheOptions) {
    TForm1 form({});
    EXPECT_EQ(form.redit->Form().encoding, FileEncoding::kUtf8);
    EXPECT_EQ(form.redit->Form().lineEnd, LineEnd::kLf);
    InOptionsDialog(form, [](TParamForm& dialog) {
        EXPECT_EQ(dialog.ui->ComboBox2->currentText(), QStringLiteral("UTF-8"));
        EXPECT_EQ(dialog.ui->ComboBox3->currentText(), QStringLiteral("LF (Linux)"));
        // The index is the number of the enumerator, so the entries of both lists must stay in the
        // order of their enums. The same number is what the key stores.
        dialog.ui->ComboBox2->setCurrentIndex(static_cast<int>(FileEncoding::kKoi8r));
        dialog.ui->ComboBox3->setCurrentIndex(static_cast<int>(LineEnd::kCrLf));
        dialog.ui->Button1->click();
    });
    EXPECT_EQ(Key().ReadInteger("NewFileEncoding"), static_cast<int>(FileEncoding::kKoi8r));
    EXPECT_EQ(Key().ReadInteger("NewFileLineEnd"), static_cast<int>(LineEnd::kCrLf));
    // The chosen form is looked at on a new document, and its view has to follow the encoding:
    // KOI8-R opens in the KOI view.
    form.FNewExecute();
    EXPECT_EQ(form.redit->Form().encoding, FileEncoding::kKoi8r);
    EXPECT_EQ(form.redit->Form().lineEnd, LineEnd::kCrLf);
    EXPECT_EQ(form.Document.viewEncoding, kViewKoi);
    // A hand-edited value out of range is told and not taken.
    Key().WriteInteger("NewFileEncoding", 99);
    form.LoadParams(TForm1::FontLoading::kKeep);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("NewFileEncoding")));
    // The value in use stays, here KOI8-R from the dialog, instead of going back to UTF-8.
    EXPECT_EQ(form.NewFileForm.encoding, FileEncoding::kKoi8r);
}

TEST_F(SettingsTest, CancelWritesNothing) {
    TForm1 form({});
    const std::string before = StoreText();
    InOptionsDialog(form, [](TParamForm& dialog) {
        // Changes a slider, a check box, a text and a number, so that a control that stored its
        // value at once, without waiting for OK, would alter the file.
        dialog.ui->TrackBar1->setValue(77);
        dialog.ui->CheckBox1->setChecked(false);
        dialog.ui->Edit3->setText(QStringLiteral("changed"));
        dialog.ui->SpinEdit1->setValue(9);
        dialog.ui->Button2->click();
    });
    EXPECT_EQ(StoreText(), before);
}

TEST_F(SettingsTest, ColourChosenInTheDialogIsStoredByName) {
    TForm1 form({});
    // Answers are queued ahead, one for each click on Button5. The second replaces the first, so
    // only the second is stored.
    dialogs->colorAnswers.push_back(QColor(Qt::white));
    dialogs->colorAnswers.push_back(QColor(0x56, 0x34, 0x12));
    InOptionsDialog(form, [](TParamForm& dialog) {
        dialog.ui->Button5->click();
        dialog.ui->Button5->click();
        dialog.ui->Button1->click();
    });
    // The dialog starts black, then on its own last colour.
    ASSERT_EQ(dialogs->colorRequests.size(), 2u);
    EXPECT_EQ(dialogs->colorRequests[0], QColor(Qt::black));
    EXPECT_EQ(dialogs->colorRequests[1], QColor(Qt::white));
    // The digits after $00 run blue, green, red: red 0x56, green 0x34 and blue 0x12 give 123456.
    EXPECT_EQ(Key().ReadString("EditColor"), "$00123456");
}

// "Установить" and "Удалить" take effect with OK, as the rest of the dialog:
// Отмена leaves the entry as it was.
TEST_F(SettingsTest, OpenWithEntryIsInstalledAndRemovedOnOk) {
    TForm1 form({});
    // The entry lies under the data folder of the test, so the menus of the user running it are
    // not touched.
    const QString entry = PathOf("data") + QStringLiteral("/applications/Open_with_NORBIX.desktop");
    InOptionsDialog(form, [&](TParamForm& dialog) {
        dialog.ui->Button3->click();
        // The click only notes the wish. Nothing is on disk until OK, and the cancel that follows
        // must drop the wish for good.
        EXPECT_FALSE(QFile::exists(entry));
        dialog.ui->Button2->click();
    });
    EXPECT_FALSE(QFile::exists(entry));
    InOptionsDialog(form, [&](TParamForm& dialog) {
        dialog.ui->Button3->click();
        dialog.ui->Button1->click();
    });
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Name=Открыть в NORBIX\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("MimeType=text/plain;"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("octet-stream"))) << text.toStdString();
    // The path is quoted because it may hold spaces. The %f after it stands outside the quotes, as
    // the desktop replaces it by the file to open.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + QCoreApplication::applicationFilePath() +
                              QStringLiteral("\" %f\n")))
        << text.toStdString();
    InOptionsDialog(form, [&](TParamForm& dialog) {
        dialog.ui->Button4->click();
        dialog.ui->Button2->click();
    });
    EXPECT_TRUE(QFile::exists(entry));
    InOptionsDialog(form, [&](TParamForm& dialog) {
        dialog.ui->Button4->click();
        dialog.ui->Button4->click();  // removing twice is harmless
        dialog.ui->Button1->click();
    });
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST(OpenWithTest, ExecArgumentArrivesWhole) {
    // Two layers of escaping meet here. The quoting of an argument puts a backslash before a
    // quote, $, ` and a backslash; then the string value doubles each backslash. So a quote in the
    // path gets two backslashes before it, and one backslash becomes four. A percent sign is
    // doubled, since a single one begins a field code such as %f.
    const struct {
        const char* path;
        const char* quoted;
    } cases[] = {
        {"/usr/bin/norbix", R"("/usr/bin/norbix")"},
        {"/opt/my apps/norbix", R"("/opt/my apps/norbix")"},
        {R"(/a"b/$x/`c`/50%/d\e)", R"("/a\\"b/\\$x/\\`c\\`/50%%/d\\\\e")"},
        // A line break stays inside the value: no line of its own, no key.
        {"/tmp/x\nExec=/bin/evil\n/norbix", R"("/tmp/x\nExec=/bin/evil\n/norbix")"},
        {"/tmp/a\tb\rc", R"("/tmp/a\tb\rc")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteExecArgument(c.path), c.quoted) << c.path;
    }
    const std::string entry = OpenWithDesktopEntry("/tmp/x\nExec=/bin/evil\n/norbix");
    // The entry has 8 line ends whatever the path is. The two line breaks in this path would make
    // 10 if they got through unescaped.
    EXPECT_EQ(std::count(entry.begin(), entry.end(), '\n'), 8) << entry;
    EXPECT_EQ(entry.find("\nExec=/bin/evil"), std::string::npos) << entry;
    // The value format has escapes for line feed, tab and carriage return but none for this
    // control character, so the path is refused.
    EXPECT_THROW(QuoteExecArgument("/tmp/\x01/norbix"), std::invalid_argument);
}

TEST_F(SettingsTest, PlacementIsStoredAfterAMoveAndRestoredAtTheNextStart) {
    QSize size;
    {
        TForm1 first({});
        first.show();
        // Showing the window at its default place is not a move, so nothing is stored yet.
        EXPECT_FALSE(Key().ValueExists("PosData"));
        EXPECT_EQ(first.frameGeometry().topLeft(), QPoint(187, 163));
        EXPECT_EQ(first.size(), QSize(798, 495));
        first.move(300, 200);
        // Lets the move reach the window before it closes, as the placement is stored only after a
        // move.
        QCoreApplication::processEvents();
        size = first.frameGeometry().size();
        first.close();
    }
    EXPECT_TRUE(Key().ValueExists("PosData"));
    TForm1 second({});
    second.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(second.frameGeometry().topLeft(), QPoint(300, 200));
    EXPECT_EQ(second.frameGeometry().size(), size);
}

TEST_F(SettingsTest, PlacementOfAnotherLengthIsIgnored) {
    { TForm1 first({}); }
    // 12 bytes are 4 short of a full record. They are all zero, so a form that used them anyway
    // would open at 0, 0 and not at the default 187, 163.
    Key().WriteBinary("PosData", std::vector<std::uint8_t>(12, 0));
    TForm1 form({});
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(187, 163));
}

// A stored placement on a screen that has gone comes back onto the nearest
// one; one that can be reached stays where it was.
TEST(PlacementTest, AWindowOffEveryScreenComesOntoTheNearest) {
    // Two screens side by side: the first covers x from 0 to 1919, the second from 1920 to 3199,
    // and the second is a little lower in height.
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    // A frame that must move goes just far enough to fit. At x = 5000 with a width of 800 it lands
    // at 3200 - 800 = 2400, and at y = 1500 with a height of 500 at 1080 - 500 = 580. The frame at
    // 3100, 900 stays, since 100 by 124 pixels of it still show on the second screen. One larger
    // than the screen is cut to its size.
    const struct {
        QRect frame;
        QRect placed;
    } cases[] = {
        {{100, 100, 800, 500}, {100, 100, 800, 500}},
        {{3100, 900, 800, 500}, {3100, 900, 800, 500}},  // a corner to take hold of
        {{5000, 300, 800, 500}, {2400, 300, 800, 500}},  // right of the second
        {{-3000, -2000, 800, 500}, {0, 0, 800, 500}},    // above and left of the first
        {{500, 1500, 800, 500}, {500, 580, 800, 500}},   // below the first
        {{-9000, 200, 3000, 2000}, {0, 0, 1920, 1080}},  // larger than any screen
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nbx::OntoAScreen(c.frame, screens), c.placed)
            << c.frame.x() << "," << c.frame.y();
    }
}

TEST_F(SettingsTest, APlacementOffTheScreenOpensOnIt) {
    { TForm1 first({}); }
    // Has the usual size but lies far to the left of and below the screen, so the position alone
    // has to be corrected.
    Key().WriteBinary("PosData", PlacementRecord{-5000, 9000, 798, 495}.Encode());
    TForm1 form({});
    form.show();
    QCoreApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The available area leaves out panels and docks, so the top left corner of the frame must be
    // in the part that windows can use.
    EXPECT_TRUE(screen.contains(form.frameGeometry().topLeft()))
        << form.frameGeometry().x() << "," << form.frameGeometry().y();
}

}  // namespace
}  // namespace nbx::test
