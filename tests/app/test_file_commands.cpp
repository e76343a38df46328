// The file commands of the main window: new, open, reload, save, save as,
// saving the selection, inserting a file and autosave; and what a failed
// write leaves behind.
#include "app/main.h"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/VxStatusBar.h"
#include "editor/document.h"
#include "platform/ansi_text.h"
#include "platform/file_identity.h"
#include "platform/registry_store.h"
#include "settings/settings_defaults.h"
#include "tests/support/iconv_text.h"
#include "tests/support/russian_sample.h"
#include "tests/support/unprivileged.h"
#include "tests/support/window_test.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include "codepage/page_view.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nbx::test {
namespace {

// Positions in the status bar, counted from zero: the first panel holds "*" while the text is
// modified, the other the short name of the encoding, such as WIN or KOI.
constexpr int kModifiedPanel = 3;
constexpr int kEncodingPanel = 7;

using Command = void (TForm1::*)();
using Files = std::map<std::string, std::string>;

// A file dialog's answer: a name in the work folder and the filter chosen.
struct Pick {
    const char* name;
    // Counted from one, as the file dialogs and the stored FilterIndex count: 1 is the text files,
    // 2 the Delphi files, 3 all files.
    int filter = 1;
};

// The file types both dialogs offer.
const std::vector<FileFilter>& ProgramFilters() {
    // The order is part of the expectations. Pick::filter and the stored index refer to these rows
    // by position, so moving a row changes what the numbers in the tests mean.
    static const std::vector<FileFilter> filters = {
        {QStringLiteral("Текстовые файлы (*.txt;*.nfo;*.diz;*.bat)"),
         QStringLiteral("*.txt;*.nfo;*.diz;*.bat")},
        {QStringLiteral("Delphi units, forms, projects, ..."), QStringLiteral("*.pas;*.dfm;*.dpr")},
        {QStringLiteral("Все файлы (*)"), QStringLiteral("*")},
    };
    return filters;
}

std::string KoiText() {
    std::string text;
    for (int i = 0; i < 8; ++i) {
        // The tests count on a file of these bytes being recognised as KOI when it is opened
        // through the Open command, with no question to the user. The repetition gives a longer
        // sample than one paragraph.
        text += Iconv("UTF-8", "KOI8-R", kRussianParagraph);
    }
    return text;
}

class FileCommandsTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The settings are kept in "config", beside this folder and not inside it, so they do not
        // turn up among the documents that WorkFiles compares.
        ASSERT_TRUE(QDir(PathOf(QStringLiteral("."))).mkdir(QStringLiteral("work")));
    }

    // Documents live in a folder of their own, so that every file there,
    // left-over temporary files included, can be checked.
    QString Work(const std::string& name) const {
        // An empty name gives the path of the folder itself with a slash at its end, which the
        // test of file messages uses to open a folder as if it were a file.
        return PathOf(QStringLiteral("work/") + QString::fromStdString(name));
    }
    void Put(const std::string& name, const std::string& bytes) const {
        WriteFile(QStringLiteral("work/") + QString::fromStdString(name), bytes);
    }
    Files WorkFiles() const {
        Files files;
        const QDir folder(PathOf(QStringLiteral("work")));
        // Hidden entries are listed because a temporary file may have a name with a leading dot,
        // and System adds broken links on Unix. A link to a file is listed too, and reading it
        // gives the bytes of its target.
        for (const QFileInfo& entry :
             folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            QFile file(entry.filePath());
            // A file that cannot be opened fails the test but stays in the map with empty
            // contents, so the comparison in the caller shows its name as well.
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << entry.filePath().toStdString();
            files[entry.fileName().toStdString()] = file.readAll().toStdString();
        }
        return files;
    }
    RegistryKey Settings() const {
        const std::filesystem::path store =
            std::filesystem::path(
                QFile::encodeName(PathOf(QStringLiteral("config"))).toStdString()) /
            "Quorvane" / "Norbix.reg";
        // The settings are opened by path on each call, apart from the form's own fields, so a
        // test can tell a value that was stored from one that the form merely holds.
        return RegistryStore(store).Open(kSettingsKey, true);
    }
    std::optional<std::int32_t> StoredFilterIndex() const {
        // A missing value comes back as an empty optional. That equals no number, so comparing it
        // with an expected index fails instead of passing as zero.
        return Settings().ReadInteger("FilterIndex");
    }
    void Answer(std::deque<std::optional<FileDialogAnswer>>& queue,
                std::optional<Pick> pick) const {
        // The scripted dialogs take their answers from the front of the queue, so answers are
        // queued before the command that opens the dialog and in the order of the dialogs. An
        // empty pick stands for Cancel.
        if (pick) {
            queue.push_back(FileDialogAnswer{Work(pick->name), pick->filter});
        } else {
            queue.push_back(std::nullopt);
        }
    }
    static QString Panel(TForm1& form, int panel) {
        // The status line is brought up to date first, so the text read belongs to the form's
        // present state and not to its last refresh.
        form.UpdateStatusLine();
        return form.NewStatusBar1->Panels(panel).Text;
    }
};

// ---- The commands, one row per case ----------------------------------------

struct FileCase {
    // The defaults describe an untitled, unmodified document with the first filter, WIN and no
    // message boxes, so a row lists what differs from that. Designated initializers must follow
    // the order of declaration; a field moved here breaks the rows that name it.
    const char* name;
    // Before: files of the work folder, the one opened at start, the editor's
    // text put in after that, the selection, and the answers of the user.
    Files before{};
    // Null starts the form with an empty path, which gives an untitled document.
    const char* open = nullptr;
    // Absent and empty differ: without a value the editor keeps what it read from the file, while
    // an empty string would replace it.
    std::optional<std::string> text{};
    bool edited = false;
    int selStart = 0;
    int selLength = 0;
    // Besides answering the questions in order, the length tells the test how many of the message
    // boxes are questions. The boxes after them have to be errors.
    std::vector<MessageButton> questions{};
    std::vector<std::optional<Pick>> saveDialog{};
    std::vector<std::optional<Pick>> openDialog{};
    bool fileVanishes = false;  // the opened file is removed before the command
    // Each row must set this, since the test calls through the pointer without checking it.
    Command command = nullptr;
    // After.
    std::string afterText{};
    const char* afterName = "noname";  // "noname", or a name in the work folder
    bool afterModified = false;
    // Expected both in the form and in the store. It remains 1 after a cancelled dialog, and also
    // after saving a selection or inserting a file, whatever filter was picked there.
    int afterFilter = 1;  // "FilterIndex" in the settings
    const char* afterEncoding = "WIN";
    Files afterFiles{};
    std::size_t boxes = 0;  // message boxes shown, questions included
};

std::vector<FileCase> FileCases() {
    const std::string koi = KoiText();
    // The same text in the bytes the editor works with. Opening the KOI file must show win, while
    // reloading it must show koi unchanged with the panel on WIN, so the pair tells conversion
    // from raw reading.
    const std::string win = Iconv("KOI8-R", "CP1251", koi);
    // Two rows traced: "xabcy" with start 1 and length 3 selects "abc", so sel.txt gets "abc\r\n"
    // while the document stays untitled and unmodified. Inserting a file holding "x" at position 1
    // of "ab" gives "a", "x\r\n" and "b", and marks the document as modified.
    return {
        {.name = "SaveUntitledCancelled",
         .text = "draft",
         .edited = true,
         .saveDialog = {std::nullopt},
         .command = &TForm1::FSaveExecute,
         .afterText = "draft",
         .afterModified = true},
        {.name = "SaveUntitledWithTheSecondFilter",
         .text = "draft\r\nline",
         .edited = true,
         .saveDialog = {Pick{"unit.pas", 2}},
         .command = &TForm1::FSaveExecute,
         .afterText = "draft\r\nline",
         .afterName = "unit.pas",
         .afterFilter = 2,
         .afterFiles = {{"unit.pas", "draft\r\nline"}}},
        {.name = "SaveNamedAsksNothing",
         .before = {{"a.txt", "one"}},
         .open = "a.txt",
         .text = "two",
         .edited = true,
         .command = &TForm1::FSaveExecute,
         .afterText = "two",
         .afterName = "a.txt",
         .afterFiles = {{"a.txt", "two"}}},
        {.name = "SaveAsWithoutExtension",
         .before = {{"a.txt", "one"}},
         .open = "a.txt",
         .text = "two",
         .edited = true,
         .saveDialog = {Pick{"plain", 3}},
         .command = &TForm1::N5Click,
         .afterText = "two",
         .afterName = "plain",
         .afterFilter = 3,
         .afterFiles = {{"a.txt", "one"}, {"plain", "two"}}},
        {.name = "SaveAsOverAnExistingFile",
         .before = {{"a.txt", "one"}, {"b.txt", "older and longer"}},
         .open = "a.txt",
         .saveDialog = {Pick{"b.txt", 1}},
         .command = &TForm1::N5Click,
         .afterText = "one",
         .afterName = "b.txt",
         .afterFiles = {{"a.txt", "one"}, {"b.txt", "one"}}},
        {.name = "SaveAsCancelled",
         .before = {{"a.txt", "one"}},
         .open = "a.txt",
         .text = "two",
         .edited = true,
         .saveDialog = {std::nullopt},
         .command = &TForm1::N5Click,
         .afterText = "two",
         .afterName = "a.txt",
         .afterModified = true,
         .afterFiles = {{"a.txt", "one"}}},
        {.name = "ReloadOfKoiShowsTheRawBytes",
         .before = {{"koi.txt", koi}},
         .open = "koi.txt",
         .command = &TForm1::N8Click,
         .afterText = koi,
         .afterName = "koi.txt",
         .afterFiles = {{"koi.txt", koi}}},
        {.name = "ReloadAfterNoDropsTheEdits",
         .before = {{"a.txt", "disk"}},
         .open = "a.txt",
         .text = "edited",
         .edited = true,
         .questions = {kButtonNo},
         .command = &TForm1::N8Click,
         .afterText = "disk",
         .afterName = "a.txt",
         .afterModified = true,  // reloading leaves the flag alone
         .afterFiles = {{"a.txt", "disk"}},
         .boxes = 1},
        {.name = "ReloadAfterYesSavesFirst",
         .before = {{"a.txt", "disk"}},
         .open = "a.txt",
         .text = "edited",
         .edited = true,
         .questions = {kButtonYes},
         .command = &TForm1::N8Click,
         .afterText = "edited",
         .afterName = "a.txt",
         .afterFiles = {{"a.txt", "edited"}},
         .boxes = 1},
        {.name = "ReloadCancelled",
         .before = {{"a.txt", "disk"}},
         .open = "a.txt",
         .text = "edited",
         .edited = true,
         .questions = {kButtonCancel},
         .command = &TForm1::N8Click,
         .afterText = "edited",
         .afterName = "a.txt",
         .afterModified = true,
         .afterFiles = {{"a.txt", "disk"}},
         .boxes = 1},
        {.name = "ReloadOfAnUntitledDocumentDoesNothing",
         .text = "draft",
         .command = &TForm1::N8Click,
         .afterText = "draft"},
        {.name = "ReloadOfAVanishedFileKeepsTheText",
         .before = {{"a.txt", "disk"}},
         .open = "a.txt",
         .text = "edited",
         .fileVanishes = true,
         .command = &TForm1::N8Click,
         .afterText = "edited",
         .afterName = "a.txt",
         .boxes = 1},
        // The new document shows the encoding it will be saved in.
        {.name = "NewAfterKoiShowsItsOwnEncoding",
         .before = {{"koi.txt", koi}},
         .open = "koi.txt",
         .command = &TForm1::FNewExecute,
         .afterText = "",
         .afterEncoding = "WIN",
         .afterFiles = {{"koi.txt", koi}}},
        {.name = "NewCancelled",
         .before = {{"a.txt", "one"}},
         .open = "a.txt",
         .text = "two",
         .edited = true,
         .questions = {kButtonCancel},
         .command = &TForm1::FNewExecute,
         .afterText = "two",
         .afterName = "a.txt",
         .afterModified = true,
         .afterFiles = {{"a.txt", "one"}},
         .boxes = 1},
        {.name = "OpenWithTheSecondFilter",
         .before = {{"u.pas", "begin end."}},
         .text = "draft",
         .openDialog = {Pick{"u.pas", 2}},
         .command = &TForm1::FOpenExecute,
         .afterText = "begin end.",
         .afterName = "u.pas",
         .afterFilter = 2,
         .afterFiles = {{"u.pas", "begin end."}}},
        {.name = "OpenOfKoiConverts",
         .before = {{"koi.txt", koi}},
         .openDialog = {Pick{"koi.txt", 3}},
         .command = &TForm1::FOpenExecute,
         .afterText = win,
         .afterName = "koi.txt",
         .afterFilter = 3,
         .afterEncoding = "KOI",
         .afterFiles = {{"koi.txt", koi}}},
        {.name = "OpenOfANameThatDoesNotExist",
         .text = "draft",
         .openDialog = {Pick{"new.txt", 1}},
         .command = &TForm1::FOpenExecute,
         .afterText = "",
         .afterName = "new.txt",
         .boxes = 1},  // "Файл ... не найден!"
        {.name = "OpenCancelled",
         .text = "draft",
         .edited = true,
         .questions = {kButtonNo},
         .openDialog = {std::nullopt},
         .command = &TForm1::FOpenExecute,
         .afterText = "draft",
         .afterModified = true,
         .boxes = 1},
        {.name = "SaveSelectionEndsEachLine",
         .text = "xabcy",
         .selStart = 1,
         .selLength = 3,
         .saveDialog = {Pick{"sel.txt", 3}},
         .command = &TForm1::N27Click,
         .afterText = "xabcy",
         .afterFiles = {{"sel.txt", "abc\r\n"}}},
        {.name = "InsertFileAddsALineBreak",
         .before = {{"x.txt", "x"}},
         .text = "ab",
         .selStart = 1,
         .openDialog = {Pick{"x.txt", 2}},
         .command = &TForm1::N39Click,
         .afterText = "ax\r\nb",
         .afterModified = true,
         .afterFiles = {{"x.txt", "x"}}},
        {.name = "InsertMissingFileChangesNothing",
         .text = "ab",
         .selStart = 1,
         .openDialog = {Pick{"missing.txt", 1}},
         .command = &TForm1::N39Click,
         .afterText = "ab",
         .boxes = 1},
    };
}

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name;
}

class FileCaseTest : public FileCommandsTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileCaseTest, LeavesTheDocumentAsExpected) {
    const FileCase& c = GetParam();
    for (const auto& [name, bytes] : c.before) {
        // The files have to be on disk before the form is built, as its constructor opens the one
        // named.
        Put(name, bytes);
    }
    TForm1 form({c.open ? Work(c.open) : QString()});
    // Opening must be silent. A message shown here would be counted with those of the command and
    // shift the questions at the end of the test.
    ASSERT_TRUE(dialogs->messages.empty());
    if (c.text) {
        form.redit->SetText(*c.text);
    }
    // Set after the text, so that the row alone decides the flag, whatever opening the file or
    // SetText did to it.
    form.redit->SetModified(c.edited);
    form.redit->SetSelStart(c.selStart);
    form.redit->SetSelLength(c.selLength);
    // The answers are queued after the start, so none of them can be used up by opening the
    // document.
    dialogs->messageAnswers.assign(c.questions.begin(), c.questions.end());
    for (const auto& pick : c.saveDialog) {
        Answer(dialogs->saveAnswers, pick);
    }
    for (const auto& pick : c.openDialog) {
        Answer(dialogs->openAnswers, pick);
    }
    if (c.fileVanishes) {
        // Removed once the form has read it: the document still has its name and text, and the
        // command is the first to find the file missing.
        ASSERT_TRUE(QFile::remove(Work(c.open)));
    }

    (form.*c.command)();

    EXPECT_EQ(form.redit->Text(), c.afterText);
    // Wrapped in a std::string to compare the characters; two plain pointers would be compared as
    // addresses. An untitled document keeps the bare word "noname", a named one its full path, and
    // the title shows the short name in both cases.
    const bool untitled = std::string(c.afterName) == "noname";
    EXPECT_EQ(form.Document.fileName, untitled ? QStringLiteral("noname") : Work(c.afterName));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Norbix - ") + QString::fromUtf8(c.afterName));
    EXPECT_EQ(form.redit->Modified(), c.afterModified);
    EXPECT_EQ(Panel(form, kModifiedPanel), QString::fromLatin1(c.afterModified ? "*" : ""));
    EXPECT_EQ(Panel(form, kEncodingPanel), QString::fromUtf8(c.afterEncoding));
    EXPECT_EQ(form.FilterIndex, c.afterFilter);
    // The form's field and the stored value are checked apart, so a command that changes one and
    // forgets the other is caught.
    EXPECT_EQ(StoredFilterIndex(), c.afterFilter);
    // The whole folder is compared, so a left-over temporary file, or a file that should not have
    // been created, fails as surely as wrong contents.
    EXPECT_EQ(WorkFiles(), c.afterFiles);
    EXPECT_EQ(dialogs->messages.size(), c.boxes);
    // The questions come first. With one question and one box nothing is left to check; for a name
    // that does not exist there are no questions and one box, so messages[0] must be an error.
    for (std::size_t i = c.questions.size(); i < dialogs->messages.size(); ++i) {
        EXPECT_EQ(dialogs->messages[i].icon, MessageIcon::Error);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileCaseTest, ::testing::ValuesIn(FileCases()),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             // GoogleTest takes this as part of the test's name, so the names of
                             // the rows must be unique and made of letters, digits and
                             // underscores.
                             return std::string(info.param.name);
                         });

// ---- Dialogs ---------------------------------------------------------------

TEST_F(FileCommandsTest, BothDialogsOfferTheThreeFiltersAndRememberTheirOwn) {
    const std::vector<FileFilter>& filters = ProgramFilters();
    Put("in.txt", "in");
    TForm1 form({});
    form.redit->SetText("text");

    // Saving the selection and inserting a file start where their dialog
    // was left and store nothing; the other commands start on FilterIndex.
    Answer(dialogs->saveAnswers, Pick{"sel.txt", 3});
    // Starts on 1 and leaves the Save dialog at 3. FilterIndex stays 1, since saving a selection
    // stores nothing.
    form.N27Click();
    Answer(dialogs->saveAnswers, std::nullopt);
    form.N27Click();
    Answer(dialogs->saveAnswers, Pick{"as.txt", 2});
    // Starts on FilterIndex, still 1, although the dialog was last left at 3. Picking 2 and saving
    // makes FilterIndex 2, the one change to it in this test.
    form.N5Click();
    Answer(dialogs->saveAnswers, std::nullopt);
    form.N27Click();
    Answer(dialogs->openAnswers, Pick{"in.txt", 3});
    form.N39Click();
    Answer(dialogs->openAnswers, std::nullopt);
    form.N39Click();
    form.redit->SetModified(false);  // no save-changes question
    Answer(dialogs->openAnswers, std::nullopt);
    // Starts on the 2 stored by saving as, not on the 3 where inserting a file had left the Open
    // dialog.
    form.FOpenExecute();
    Answer(dialogs->openAnswers, std::nullopt);
    form.N39Click();

    std::vector<int> saveStarts;
    for (const FileDialogRequest& request : dialogs->saveRequests) {
        saveStarts.push_back(request.filterIndex);
    }
    std::vector<int> openStarts;
    for (const FileDialogRequest& request : dialogs->openRequests) {
        openStarts.push_back(request.filterIndex);
    }
    // The last 2 is the selection again, starting where saving as left the dialog they share, not
    // at the 3 it had picked itself.
    EXPECT_EQ(saveStarts, (std::vector<int>{1, 3, 1, 2}));
    // Inserting starts on 1, then on the 3 it picked. After the cancelled Open, which started on
    // 2, it starts on 2 as well: a cancelled dialog still leaves its filter behind.
    EXPECT_EQ(openStarts, (std::vector<int>{1, 3, 2, 2}));
    EXPECT_EQ(StoredFilterIndex(), 2);

    std::vector<FileDialogRequest> all = dialogs->saveRequests;
    all.insert(all.end(), dialogs->openRequests.begin(), dialogs->openRequests.end());
    for (const FileDialogRequest& request : all) {
        // This has to stop the test when the sizes differ, as the loop below indexes both lists by
        // the same number.
        ASSERT_EQ(request.filters.size(), filters.size());
        for (std::size_t i = 0; i < filters.size(); ++i) {
            EXPECT_EQ(request.filters[i].text, filters[i].text);
            EXPECT_EQ(request.filters[i].patterns, filters[i].patterns);
        }
    }
}

// The program's own file dialogs, not the scripted ones: `act` works on the
// dialog once it shows, and must close it.
std::optional<FileDialogAnswer> WithQtFileDialog(
    const std::function<std::optional<FileDialogAnswer>()>& show,
    const std::function<void(QFileDialog&)>& act) {
    bool seen = false;
    // Queued before show() runs, because show() blocks until the dialog closes. The timer fires
    // inside the dialog's own event loop, when the dialog is the active modal widget. If something
    // else is modal then, seen stays false and the check after show() fails.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            seen = true;
            act(*dialog);
        }
    });
    // Should the dialog not close, the test fails instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
    // The guard is a local object, so it goes with this call and cannot close a dialog of a later
    // test. A dialog it closes ends as cancelled, and the callers' has_value() checks fail on
    // that.
    guard.start(20000);
    auto answer = show();
    EXPECT_TRUE(seen);
    return answer;
}

// Chooses `filter` (1-based), types `path` and confirms, as a user would.
void Choose(QFileDialog& dialog, int filter, const QString& path) {
    // value() gives an empty string for a number outside the list, where operator[] would be
    // undefined.
    dialog.selectNameFilter(dialog.nameFilters().value(filter - 1));
    dialog.selectFile(path);
    // QFileDialog declares accept() as protected, while in QDialog it is public and virtual.
    // Calling through the base class is therefore allowed and still runs the override.
    static_cast<QDialog&>(dialog).accept();  // the file dialog's own checks run
}

TEST(QtFileDialogs, OpenAcceptsANameThatDoesNotExist) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The path is made up but no file is created there, so the dialog has to accept a name with
    // nothing behind it.
    const QString missing = folder.filePath(QStringLiteral("not yet.txt"));
    const auto answer = WithQtFileDialog(
        [] {
            return Dialogs().OpenFileName(nullptr, {ProgramFilters(), 2});
        },
        [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_EQ(dialog.nameFilters().size(), 3);
            // The request started on filter 2, counted from one, which is element 1 of the list.
            EXPECT_EQ(dialog.selectedNameFilter(), ProgramFilters()[1].text);
            Choose(dialog, 3, missing);
        });
    ASSERT_TRUE(answer.has_value());
    // Both sides are made absolute, so a difference in how the path is spelled does not matter.
    EXPECT_EQ(QFileInfo(answer->path).absoluteFilePath(), QFileInfo(missing).absoluteFilePath());
    EXPECT_EQ(answer->filterIndex, 3);
}

TEST(QtFileDialogs, SaveReplacesWithoutAskingAndAddsNoExtension) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("old.txt"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Opening for writing and closing leaves an empty file on disk, which gives a dialog that asks
    // before replacing something to ask about.
    file.close();
    // The first path checks replacing, the second that a bare name stays bare: "plain" must come
    // back as "plain" even though the chosen filter lists extensions.
    for (const QString& path : {existing, folder.filePath(QStringLiteral("plain"))}) {
        const auto answer = WithQtFileDialog(
            [] {
                return Dialogs().SaveFileName(nullptr, {ProgramFilters(), 3});
            },
            [&](QFileDialog& dialog) {
                EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
                EXPECT_EQ(dialog.selectedNameFilter(), ProgramFilters()[2].text);
                EXPECT_TRUE(dialog.defaultSuffix().isEmpty());
                Choose(dialog, 2, path);
            });
        ASSERT_TRUE(answer.has_value()) << path.toStdString();
        EXPECT_EQ(QFileInfo(answer->path).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
        // The dialog began on 3 and must report the 2 chosen in it, not the number it was given.
        EXPECT_EQ(answer->filterIndex, 2);
    }
}

// ---- Lines of the selection and of an inserted file ------------------------

struct SelectionCase {
    const char* name;
    std::string text;
    // Start and length count the bytes of the text, so a line break takes two: "a\r\nb" has length
    // 4, and a length of 3 ends just after the break.
    int start;
    int length;
    std::string file;
};

void PrintTo(const SelectionCase& c, std::ostream* out) {
    *out << c.name;
}

class SaveSelectionTest : public FileCommandsTest,
                          public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SaveSelectionTest, WritesTheLinesEachEndedByCrLf) {
    const SelectionCase& c = GetParam();
    TForm1 form({});
    form.redit->SetText(c.text);
    form.redit->SetSelStart(c.start);
    form.redit->SetSelLength(c.length);
    // The filter is left at 1 and the name has no extension, so the expected file is "sel" and not
    // "sel.txt".
    Answer(dialogs->saveAnswers, Pick{"sel"});
    form.N27Click();
    // An empty selection still creates the file, with nothing in it: the map then holds "sel" with
    // an empty string, not an empty map.
    EXPECT_EQ(WorkFiles(), (Files{{"sel", c.file}}));
    EXPECT_EQ(form.redit->Text(), c.text);
    // Writing out a part is not saving the document: neither its text and name nor its modified
    // flag may change.
    EXPECT_FALSE(form.redit->Modified());
    EXPECT_EQ(form.Document.fileName, QStringLiteral("noname"));
    EXPECT_TRUE(dialogs->messages.empty());
}

// The final break is added when the selection does not end in one: 4 bytes of "a\r\nb" give
// "a\r\nb\r\n", while 3 bytes give "a\r\n" with no empty line after it. The strings with a NUL
// state their lengths, 3 and 5, because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveSelectionTest,
    ::testing::Values(SelectionCase{"OneLine", "abc", 0, 3, "abc\r\n"},
                      SelectionCase{"Empty", "abc", 1, 0, ""},
                      SelectionCase{"TwoLines", "a\r\nb", 0, 4, "a\r\nb\r\n"},
                      SelectionCase{"EndingInABreak", "a\r\nb", 0, 3, "a\r\n"},
                      SelectionCase{"OnlyBreaks", "\r\n\r\nz", 0, 4, "\r\n\r\n"},
                      SelectionCase{"NulBytesStay", std::string("a\0b", 3), 0, 3,
                                    std::string("a\0b\r\n", 5)},
                      SelectionCase{"Cyrillic", "\xcf\xf0\xe8\xe2\xe5\xf2", 0, 6,
                                    "\xcf\xf0\xe8\xe2\xe5\xf2\r\n"}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

struct InsertCase {
    const char* name;
    std::string file;
    int selLength;  // of "sel" in "<sel>"
    std::string after;
};

void PrintTo(const InsertCase& c, std::ostream* out) {
    *out << c.name;
}

class InsertFileTest : public FileCommandsTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertFileTest, InsertsTheLinesEachEndedByCrLf) {
    const InsertCase& c = GetParam();
    Put("in", c.file);
    TForm1 form({});
    form.redit->SetText("<sel>");
    // Position 1 is just behind "<". A length of 0 puts the lines in front of "sel", a length of 3
    // puts them in its place.
    form.redit->SetSelStart(1);
    form.redit->SetSelLength(c.selLength);
    Answer(dialogs->openAnswers, Pick{"in"});
    form.N39Click();
    EXPECT_EQ(form.redit->Text(), c.after);
    // The flag follows the text: a file that brings nothing in leaves the document unmodified and
    // the selected "sel" undeleted.
    EXPECT_EQ(form.redit->Modified(), c.after != "<sel>");
    EXPECT_EQ(form.Document.fileName, QStringLiteral("noname"));
    // Inserting does not detect or convert an encoding. The KOI bytes go in as they are and the
    // panel still says WIN.
    EXPECT_EQ(Panel(form, kEncodingPanel), QStringLiteral("WIN"));
    EXPECT_TRUE(dialogs->messages.empty());
}

// A lone CR, a lone LF and CR LF each end a line. "\r\r\n\n" is thus three empty lines, CR, CR LF
// and LF, and becomes three CR LF pairs. "a\nb\0c\nd" stops at the NUL, leaving the lines "a" and
// "b". The KOI row gets its bytes back with nothing added, so the sample itself must have CR LF
// breaks and end in one.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertFileTest,
    ::testing::Values(InsertCase{"OneCharacter", "x", 0, "<x\r\nsel>"},
                      InsertCase{"ReplacesTheSelection", "x", 3, "<x\r\n>"},
                      InsertCase{"EmptyFileInsertsNothing", "", 3, "<sel>"},
                      InsertCase{"EveryKindOfBreak", "a\nb\rc\r\nd", 3, "<a\r\nb\r\nc\r\nd\r\n>"},
                      InsertCase{"FinalBreakAddsNoLine", "a\r\n", 3, "<a\r\n>"},
                      InsertCase{"EmptyLinesStay", "\r\r\n\n", 3, "<\r\n\r\n\r\n>"},
                      InsertCase{"EndsAtTheFirstNul", std::string("a\nb\0c\nd", 7), 3,
                                 "<a\r\nb\r\n>"},
                      InsertCase{"NulFirstInsertsNothing", std::string("\0abc", 4), 3, "<sel>"},
                      InsertCase{"BytesAreTakenAsTheyAre", KoiText(), 3, "<" + KoiText() + ">"}),
    [](const ::testing::TestParamInfo<InsertCase>& info) { return info.param.name; });

// ---- Failed writes ---------------------------------------------------------

enum class Failure { ReadOnlyFolder, FileSizeLimit };

// The Save dialog is needed for an untitled document and for saving as. Plain saving of a named
// document must go without it, so that row queues no answer.
struct FailingCommand {
    const char* name;
    Command command;
    bool named;   // the document is doc.txt itself; otherwise untitled
    bool dialog;  // the Save dialog is answered with doc.txt, second filter
    // Saving a selection writes the selected text alone, so the whole long text has to be selected
    // for that write to pass the size limit.
    bool selectAll = false;
};

// Lets the process write no file beyond `limit` bytes while it lives, so a
// write fails half way as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process. With the signal ignored, the write that passes the
        // limit fails with EFBIG instead, which the program can report.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // The soft limit alone is lowered. The hard one stays, so the destructor can raise the
        // soft limit again without special rights; a lowered hard limit could not be undone by an
        // ordinary user.
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // The limit holds for every file the process writes, test logs included, so the object should
    // live for the tested command and no longer. The limit is lifted before the signal gets its
    // old handling back, leaving no moment when a long write could end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

void PrintTo(Failure failure, std::ostream* out) {
    *out << (failure == Failure::ReadOnlyFolder ? "read-only folder" : "file size limit");
}

void PrintTo(const FailingCommand& c, std::ostream* out) {
    *out << c.name;
}

// The parameters are a product of two lists: two failures by four commands give eight tests, and a
// new row in either list multiplies with the other.
class FailedWriteTest : public FileCommandsTest,
                        public ::testing::WithParamInterface<std::tuple<Failure, FailingCommand>> {
};

TEST_P(FailedWriteTest, LeavesTheFileAndTheDocumentAndSaysWhy) {
    const auto& [failure, c] = GetParam();
    Put("doc.txt", "precious");
    TForm1 form({c.named ? Work("doc.txt") : QString()});
    std::string big;
    for (int i = 0; i < 8000; ++i) {
        // A line is 34 bytes with its break, so the text comes to 272000 bytes, far beyond the
        // limit of 16384 set below.
        big += "a line of text that will not fit\r\n";
    }
    form.redit->SetText(big);
    form.redit->SetModified(true);
    if (c.selectAll) {
        form.redit->SelectAll();
    }
    if (c.dialog) {
        // The second filter is picked on purpose: the checks at the end expect 1, so they fail if
        // a save that did not succeed still stores the choice.
        Answer(dialogs->saveAnswers, Pick{"doc.txt", 2});
    }
    // Taken before the command, so that one comparison serves named and untitled documents alike.
    const QString caption = form.windowTitle();

    const char* expectedError = "";
    if (failure == Failure::ReadOnlyFolder) {
        const QByteArray work = QFile::encodeName(PathOf(QStringLiteral("work")));
        const QByteArray top = QFile::encodeName(QFileInfo(QString::fromLocal8Bit(work)).path());
        // The parent lets other users pass through without listing it, so that work can be reached
        // under another identity. In work itself, 0555 allows reading and entering but no
        // creating, renaming or removing of files.
        ASSERT_EQ(::chmod(top.constData(), 0711), 0);
        ASSERT_EQ(::chmod(work.constData(), 0555), 0);
        bool bound = false;
        {
            // Permission bits do not stop root, so the command runs within the scope of this
            // object, and just when Bound() reports that the bits take effect. The block ends
            // before the folder's mode is put back.
            Unprivileged user;
            bound = user.Bound();
            if (bound) {
                (form.*c.command)();
            }
        }
        // Put back before the skip below can leave the test, so the folder can be written and
        // cleared again on both ways out.
        ASSERT_EQ(::chmod(work.constData(), 0700), 0);
        if (!bound) {
            // The command has not run, so the answer meant for it is still queued and is taken out
            // here.
            dialogs->saveAnswers.clear();
            GTEST_SKIP() << "folder permissions cannot be made to bind here";
        }
        expectedError = "нет прав доступа";
    } else {
        {
            // The inner block bounds the limit to the command, so the checks that follow run
            // without it.
            FileSizeLimit limit(16 * 1024);
            (form.*c.command)();
        }
        expectedError = "файл слишком велик";
    }

    // The old bytes must survive, and doc.txt must be alone: a half-written temporary file left
    // beside it would show up in the map.
    EXPECT_EQ(WorkFiles(), (Files{{"doc.txt", "precious"}}));
    // One message and no more. It stops the test here because the next lines read the first
    // element.
    ASSERT_EQ(dialogs->messages.size(), 1u);
    const ShownMessage& shown = dialogs->messages[0];
    EXPECT_EQ(shown.caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(shown.icon, MessageIcon::Error);
    EXPECT_TRUE(shown.text.contains(QString::fromUtf8(expectedError))) << shown.text.toStdString();
    // The message must name the target even when the document is untitled and the path came from
    // the dialog.
    EXPECT_TRUE(shown.text.contains(Work("doc.txt"))) << shown.text.toStdString();
    EXPECT_EQ(form.Document.fileName, c.named ? Work("doc.txt") : QStringLiteral("noname"));
    // An untitled document must not take the name of a file it could not write, so the title is
    // still the one from before the command.
    EXPECT_EQ(form.windowTitle(), caption);
    // The text is nowhere on disk, so the flag has to stay set; cleared, it would let the document
    // be closed without a question.
    EXPECT_TRUE(form.redit->Modified());
    EXPECT_EQ(form.redit->Text(), big);
    EXPECT_EQ(form.FilterIndex, 1);
    // The dialog returned 2, but the choice is stored after a successful save, so the store still
    // holds 1.
    EXPECT_EQ(StoredFilterIndex(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWriteTest,
    ::testing::Combine(
        ::testing::Values(Failure::ReadOnlyFolder, Failure::FileSizeLimit),
        ::testing::Values(FailingCommand{"Save", &TForm1::FSaveExecute, true, false},
                          FailingCommand{"SaveUntitled", &TForm1::FSaveExecute, false, true},
                          FailingCommand{"SaveAs", &TForm1::N5Click, true, true},
                          FailingCommand{"SaveSelection", &TForm1::N27Click, true, true, true})),
    [](const auto& info) {
        const Failure failure = std::get<0>(info.param);
        // The two parts are joined without a separator, as in "ReadOnlyFolderSave" or
        // "FullDiskSaveAs".
        return std::string(failure == Failure::ReadOnlyFolder ? "ReadOnlyFolder" : "FullDisk") +
               std::get<1>(info.param).name;
    });

TEST_F(FileCommandsTest, SavingThroughALinkKeepsTheLinkAndThePermissions) {
    Put("real.txt", "old");
    // A mode unlike the one new files commonly get, so a file created afresh in place of the old
    // one would be noticed by the check at the end.
    ASSERT_EQ(::chmod(QFile::encodeName(Work("real.txt")).constData(), 0640), 0);
    // The link's target is relative and is resolved from the folder of the link, so it points to
    // real.txt beside it.
    ASSERT_TRUE(QFile::link(QStringLiteral("real.txt"), Work("link.txt")));
    TForm1 form({Work("link.txt")});
    form.redit->SetText("new");
    form.FSaveExecute();
    // A save that renames a new file over the given path would turn the link into an ordinary file
    // and leave "old" in real.txt. The next check reads through the link, so both names must give
    // "new".
    EXPECT_TRUE(QFileInfo(Work("link.txt")).isSymLink());
    EXPECT_EQ(WorkFiles(), (Files{{"link.txt", "new"}, {"real.txt", "new"}}));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(Work("real.txt")).constData(), &info), 0);
    // The mask drops the bits for the kind of file and keeps the permissions with the set-id and
    // sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(form.Document.fileName, Work("link.txt"));
}

// ---- Leaving the page view ---------------------------------------------------

struct PageViewCase {
    const char* name;
    Command command;
    // Tells the test to queue an answer for the Open dialog; the other commands run without one.
    bool openDialog;
    std::uint8_t after;
};

void PrintTo(const PageViewCase& c, std::ostream* out) {
    *out << c.name;
}

class PageViewTest : public FileCommandsTest, public ::testing::WithParamInterface<PageViewCase> {};

TEST_P(PageViewTest, CommandBringsTheEditorBack) {
    const PageViewCase& c = GetParam();
    Put("a.txt", "<p>page</p>");
    TForm1 form({Work("a.txt")});
    form.show();
    // The view is switched to DOS before the page is shown, so the expected WIN cannot be mistaken
    // for a return to the encoding used before the page.
    form.EnDos->trigger();
    form.redit->SetModified(false);  // as if saved; the question is tested elsewhere
    form.EnHtlm->trigger();
    // These checks stop the test if the page view did not open, since the browser pointer is
    // followed later and the editor's return would prove nothing.
    ASSERT_EQ(form.Document.viewEncoding, kViewHtml);
    ASSERT_NE(form.WebBrowser1, nullptr);
    // The name is copied while the page is open, so the check for its removal does not depend on
    // what the command does with the form's field.
    const QString page = form.HtmlTempName;
    ASSERT_TRUE(QFile::exists(page));
    if (c.openDialog) {
        Answer(dialogs->openAnswers, Pick{"a.txt"});
    }
    (form.*c.command)();
    EXPECT_TRUE(form.redit->isVisible());
    EXPECT_FALSE(form.WebBrowser1->isVisible());
    // Leaving the page must also remove the temporary file made for it, not just hide the browser.
    EXPECT_FALSE(QFile::exists(page));
    EXPECT_EQ(form.Document.viewEncoding, c.after);
    EXPECT_TRUE(dialogs->messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageViewTest,
    ::testing::Values(PageViewCase{"New", &TForm1::FNewExecute, false, kViewWin},
                      PageViewCase{"Open", &TForm1::FOpenExecute, true, kViewWin},
                      PageViewCase{"Reload", &TForm1::N8Click, false, kViewWin}),
    [](const ::testing::TestParamInfo<PageViewCase>& info) { return info.param.name; });

// ---- Autosave --------------------------------------------------------------

class AutosaveTest : public FileCommandsTest {
  protected:
    // As if the period had elapsed.
    static void Tick(TForm1& form) {
        // QTimer keeps its timeout signal from being emitted by other classes, so it is invoked by
        // name. The connected slots run during this call, whether the timer is active or not, and
        // no test has to wait for a period.
        ASSERT_TRUE(QMetaObject::invokeMethod(form.AutosaveTimer, "timeout"));
    }
    void SetDelay(TForm1& form, int milliseconds) {
        // The value goes to the store first, because LoadParams reads it from there. A positive
        // delay starts the timer and zero stops it.
        Settings().WriteInteger("AutoSaveDelay", milliseconds);
        form.LoadParams(TForm1::FontLoading::kKeep);
    }
};

// Autosave writes a changed document with a file, and nothing else: not an
// unchanged one, not over another program's change, never through a dialog.
TEST_F(AutosaveTest, WritesOnlyAChangedNamedDocument) {
    Put("a.txt", "one\n");
    TForm1 form({Work("a.txt")});
    EXPECT_FALSE(form.AutosaveTimer->isActive());
    SetDelay(form, 60000);
    EXPECT_TRUE(form.AutosaveTimer->isActive());
    EXPECT_EQ(form.AutosaveTimer->interval(), 60000);
    // The same bytes written again would pass the comparison of contents, so the file's identity
    // from just after opening is compared as well.
    const auto opened = IdentifyFile(ToPath(Work("a.txt")));

    // Opened and untouched, the file stays as it is, line ends and all.
    Tick(form);
    EXPECT_EQ(WorkFiles(), (Files{{"a.txt", "one\n"}}));
    EXPECT_EQ(IdentifyFile(ToPath(Work("a.txt"))), opened);

    form.redit->SetText("two");
    form.redit->SetModified(true);
    ASSERT_EQ(Panel(form, kModifiedPanel), QStringLiteral("*"));
    Tick(form);
    EXPECT_EQ(WorkFiles(), (Files{{"a.txt", "two"}}));
    EXPECT_EQ(Panel(form, kModifiedPanel), QString());

    // Saved, and then changed by another program: nothing more is written,
    // and a change of the user's does not go over the other one by itself.
    Put("a.txt", "changed behind the editor's back");
    // At this tick the document is unmodified, so there is nothing to write. At the next one it is
    // modified, and the changed file on disk is what holds the write back.
    Tick(form);
    form.redit->SetText("three");
    form.redit->SetModified(true);
    Tick(form);
    EXPECT_EQ(WorkFiles(), (Files{{"a.txt", "changed behind the editor's back"}}));
    // The edit that was held back still counts as unsaved, so the user can decide later what to do
    // with it.
    EXPECT_TRUE(form.redit->Modified());

    SetDelay(form, 0);
    EXPECT_FALSE(form.AutosaveTimer->isActive());
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(AutosaveTest, AnUntitledDocumentOpensNoDialog) {
    TForm1 form({});
    SetDelay(form, 60000);
    form.redit->SetText("draft");
    form.redit->SetModified(true);
    Tick(form);
    // A second period checks that the first left nothing behind that would make the next one ask
    // for a name.
    Tick(form);
    EXPECT_TRUE(dialogs->saveRequests.empty());
    EXPECT_EQ(form.Document.fileName, QStringLiteral("noname"));
    EXPECT_TRUE(form.redit->Modified());
    EXPECT_EQ(WorkFiles(), Files{});
}

// A period that ends while a window of the program is open waits: above all
// while the code-page dialog of a file being opened shows, when the editor
// holds no text of that file yet.
TEST_F(AutosaveTest, WaitsWhileAWindowOfTheProgramIsOpen) {
    const std::string koi = KoiText();
    Put("koi.txt", koi);
    Put("a.txt", "one");
    TForm1 form({Work("a.txt")});
    SetDelay(form, 60000);
    form.redit->SetText("changed");
    form.redit->SetModified(true);
    // The action runs inside the modal window that the next command opens, so the tick arrives
    // while that window is active. It captures the form by reference, which holds because it is
    // used up before the form goes.
    dialogs->modalActions.push_back([&](QDialog&) { Tick(form); });
    form.N25Click();  // a modal window of the program
    // The document is modified and has a name, so an ordinary tick would have written "changed".
    // The old "one" shows that the open window prevented it.
    EXPECT_EQ(WorkFiles(), (Files{{"a.txt", "one"}, {"koi.txt", koi}}));

    Settings().WriteInteger("ShowCPDlg", 1);
    // The form sees the new setting after this call; written to the store alone, it would not
    // bring up the code-page dialog.
    form.LoadParams(TForm1::FontLoading::kKeep);
    dialogs->messageAnswers.push_back(kButtonNo);  // the changes to a.txt go
    Answer(dialogs->openAnswers, Pick{"koi.txt"});
    dialogs->modalActions.push_back([&](QDialog& dialog) {
        // Autosave passes over an unmodified document, so without this the test would succeed for
        // the wrong reason.
        form.redit->SetModified(true);  // whatever the editor holds now
        Tick(form);
        // The dialog has to be closed by the action, as FOpenExecute waits for it. Rejecting it
        // also ends the opening without a chosen code page.
        dialog.reject();
    });
    form.FOpenExecute();
    EXPECT_EQ(WorkFiles(), (Files{{"a.txt", "one"}, {"koi.txt", koi}}));
}

// The system's part of a file message is in the program's words too: with
// the file's name taken out, nothing in it is Latin.
TEST_F(FileCommandsTest, FileMessagesAreRussianToTheirEnd) {
    TForm1 form({});
    // The path is that of the work folder, so opening it gives the first of the two messages.
    form.OpenFile(Work(""));
    form.redit->SetText("text");
    // The folder in this path does not exist, so the save fails and gives the second message.
    Answer(dialogs->saveAnswers, Pick{"no folder/doc.txt", 1});
    form.N5Click();
    // The loop below reads both messages by index. The rows of shown stand in the order of the two
    // commands.
    ASSERT_EQ(dialogs->messages.size(), 2u);
    const struct {
        QString name;
        const char* says;
    } shown[] = {
        {Work(""), "это папка, а не файл"},
        {Work("no folder/doc.txt"), "файл или папка не найдены"},
    };
    for (std::size_t i = 0; i < std::size(shown); ++i) {
        QString text = dialogs->messages[i].text;
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown[i].says))) << text.toStdString();
        // The message may show the path with or without the slash at its end. The cleaned form is
        // removed first, then the form as given; at most a slash is left. The path holds Latin
        // letters of its own, so the next check would fail if it stayed in.
        text.remove(QDir::cleanPath(shown[i].name)).remove(shown[i].name);
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            << text.toStdString();
    }
}

}  // namespace
}  // namespace nbx::test
