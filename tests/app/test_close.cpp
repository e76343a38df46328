// The save-changes question when the window closes, and saving the document.
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "tests/support/window_test.h"

#include <QFile>

namespace nbx::test {
namespace {

// Shared steps for the tests that answer the save question. Answers are queued in dialogs before
// the command runs, because the question is asked and answered inside that call; the messages
// shown are checked afterwards.
class CloseTest : public WindowTest {
  protected:
    // The file is opened without the text flag, so CR LF reaches the comparison unchanged.
    std::string ReadBack(const QString& path) {
        QFile file(path);
        // A fatal ASSERT can't be used in a function that returns a value, so a failed open is
        // recorded and the comparison in the caller fails as well.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll().toStdString();
    }

    void ExpectQuestion() {
        // Expects exactly one message since the test began. The ASSERT also keeps front() from
        // being called on an empty list, but it leaves this helper only, not the calling test.
        ASSERT_EQ(dialogs->messages.size(), 1u);
        const ShownMessage& shown = dialogs->messages.front();
        EXPECT_EQ(shown.text, QStringLiteral("Файл был изменен. Сохранить изменения?"));
        EXPECT_EQ(shown.caption, QStringLiteral("Сохранение"));
        EXPECT_EQ(shown.icon, MessageIcon::Question);
        EXPECT_EQ(shown.buttons, kButtonYes | kButtonNo | kButtonCancel);
    }
};

TEST_F(CloseTest, UnchangedDocumentClosesWithoutAQuestion) {
    TForm1 form({});
    form.show();
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(CloseTest, CancelKeepsTheWindowOpen) {
    TForm1 form({});
    form.show();
    form.redit->SetText("edited");
    form.redit->SetModified(true);
    dialogs->messageAnswers.push_back(kButtonCancel);
    EXPECT_FALSE(form.close());
    ExpectQuestion();
    EXPECT_TRUE(form.isVisible());
}

TEST_F(CloseTest, NoClosesWithoutSaving) {
    const QString path = WriteFile(QStringLiteral("doc.txt"), "old");
    TForm1 form({path});
    form.show();
    form.redit->SetText("new");
    form.redit->SetModified(true);
    dialogs->messageAnswers.push_back(kButtonNo);
    EXPECT_TRUE(form.close());
    ExpectQuestion();
    // The old bytes on disk show that "No" wrote nothing.
    EXPECT_EQ(ReadBack(path), "old");
}

TEST_F(CloseTest, YesSavesANamedDocumentAndCloses) {
    const QString path = WriteFile(QStringLiteral("doc.txt"), "old");
    TForm1 form({path});
    form.show();
    form.redit->SetText("new\nline");
    form.redit->SetModified(true);
    dialogs->messageAnswers.push_back(kButtonYes);
    // Closes through the window's own command, which returns no result, so visibility tells
    // whether it went through.
    form.N7Click();
    EXPECT_FALSE(form.isVisible());
    ExpectQuestion();
    // The editor's single "\n" is written to disk as CR LF.
    EXPECT_EQ(ReadBack(path), "new\r\nline");
}

// "Да" to the question goes on only when the document was really written: a
// cancelled Save dialog or a failed write keeps the document, for closing,
// New, Open and Reload alike.
struct UnsavedCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold just
    // letters, digits or underscores.
    const char* name;
    bool untitled;  // untitled: the Save dialog is cancelled; named: the write fails
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*command)(TForm1&);
};

class UnsavedYesTest : public CloseTest, public ::testing::WithParamInterface<UnsavedCase> {};

// Whichever command is run, the window, its text and the modified flag must come through
// unchanged.
TEST_P(UnsavedYesTest, KeepsTheDocument) {
    const UnsavedCase& c = GetParam();
    const QString other = WriteFile(QStringLiteral("other.txt"), "other");
    TForm1 form(c.untitled ? QStringList()
                           : QStringList{WriteFile(QStringLiteral("doc.txt"), "old")});
    form.show();
    form.redit->SetText("unsaved work");
    form.redit->SetModified(true);
    dialogs->messageAnswers.push_back(kButtonYes);
    if (c.untitled) {
        dialogs->saveAnswers.push_back(std::nullopt);
    } else {
        // The folder is gone, so the write fails and says why. (The document
        // never had a file there, so nobody else changed one.)
        form.Document.fileName = PathOf(QStringLiteral("missing folder/doc.txt"));
        form.Document.disk.reset();
    }
    dialogs->openAnswers.push_back(FileDialogAnswer{other, 1});  // asked only if it went on
    c.command(form);
    // A command that stopped as it should has not used this answer, so it is taken back here.
    dialogs->openAnswers.clear();
    EXPECT_TRUE(form.isVisible());
    // Had New, Open or Reload gone on, the text would have been replaced, so this catches a
    // command that ignored the failed save.
    EXPECT_EQ(form.redit->Text(), "unsaved work");
    EXPECT_TRUE(form.redit->Modified());
    // A cancelled dialog adds no message to the question; a failed write adds its error, which
    // makes two.
    EXPECT_EQ(dialogs->messages.size(), c.untitled ? 1u : 2u);
}

// Close, New and Open run with both kinds of failure, Reload with the failed write alone. A full
// name reads Commands/UnsavedYesTest.KeepsTheDocument/CloseUntitled.
INSTANTIATE_TEST_SUITE_P(
    Commands, UnsavedYesTest,
    ::testing::Values(UnsavedCase{"CloseUntitled", true, [](TForm1& f) { f.N7Click(); }},
                      UnsavedCase{"CloseFailedWrite", false, [](TForm1& f) { f.N7Click(); }},
                      UnsavedCase{"NewUntitled", true, [](TForm1& f) { f.FNewExecute(); }},
                      UnsavedCase{"NewFailedWrite", false, [](TForm1& f) { f.FNewExecute(); }},
                      UnsavedCase{"OpenUntitled", true, [](TForm1& f) { f.FOpenExecute(); }},
                      UnsavedCase{"OpenFailedWrite", false, [](TForm1& f) { f.FOpenExecute(); }},
                      UnsavedCase{"ReloadFailedWrite", false, [](TForm1& f) { f.N8Click(); }}),
    [](const ::testing::TestParamInfo<UnsavedCase>& info) { return std::string(info.param.name); });

TEST_F(CloseTest, SavingAnUntitledDocumentNamesIt) {
    TForm1 form({});
    form.redit->SetText("text");
    form.redit->SetModified(true);
    const QString path = PathOf(QStringLiteral("named"));
    // The answer carries filter 2 while the request below must start from 1, so finding 2 in
    // FilterIndex afterwards shows that the user's choice was kept.
    dialogs->saveAnswers.push_back(FileDialogAnswer{path, 2});
    form.FSaveExecute();
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    EXPECT_EQ(dialogs->saveRequests[0].filterIndex, 1);
    EXPECT_EQ(dialogs->saveRequests[0].filters.size(), 3u);
    // The chosen name has no extension, and it must be taken exactly as given, both here and for
    // the file read back below.
    EXPECT_EQ(form.Document.fileName, path);
    EXPECT_EQ(form.FilterIndex, 2);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Norbix - named"));
    EXPECT_FALSE(form.redit->Modified());
    EXPECT_EQ(ReadBack(path), "text");
}

TEST_F(CloseTest, FailedSaveKeepsTheDocumentModifiedAndSaysWhy) {
    const QString path = WriteFile(QStringLiteral("doc.txt"), "old");
    TForm1 form({path});
    form.redit->SetText("new");
    form.redit->SetModified(true);
    // The name is moved into a missing folder after loading, so the document opens normally and
    // just the write fails.
    form.Document.fileName = PathOf(QStringLiteral("missing folder/doc.txt"));
    form.Document.disk.reset();
    form.FSaveExecute();
    // Saving directly asks no question, so the single message is the error itself.
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].caption, QStringLiteral("Ошибка"));
    // Matches the reason alone and leaves the rest of the wording free.
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("файл или папка не найдены")))
        << dialogs->messages[0].text.toStdString();
    // The flag must survive the failure, or closing later would lose the text without a question.
    EXPECT_TRUE(form.redit->Modified());
}

}  // namespace
}  // namespace nbx::test
