// Every command that changes the text marks the document modified, so that
// closing asks; the commands that change the whole text take one Undo.
#include "app/main.h"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/find_dialog.h"
#include "tests/support/iconv_text.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

namespace nbx::test {
namespace {

// Runs the main window's text commands from two tables and checks the modified flag, the question
// asked on closing, and Undo. In the first table a case may bring its own file and a preparation
// step; its test opens the file, runs the command and tries to close the window. The second holds
// commands that change the whole text, run on a KOI8-R file and then undone and redone. Answers to
// dialogs are queued before the command that shows them, because the dialog comes up while the
// command is still running.
std::string Win(const char* utf8) {
    return Iconv("UTF-8", "CP1251", utf8);
}

// Held in UTF-8 and converted for each case. It has letters of both cases and several line breaks,
// so that the case, letter and line break commands find something to change.
const char kProse[] = "Привет, Мир\r\nвторая строка\r\nи третья\r\n";

struct ChangeCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // The file opened, as bytes; the prose in Windows-1251 when empty.
    std::function<std::string()> file;
    std::function<void(TForm1&)> before;  // a selection, say; may be empty
    std::function<void(TForm1&, ScriptedDialogs&)> command;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

void Select(TForm1& form, int start, int length) {
    form.redit->SetSelStart(start);
    form.redit->SetSelLength(length);
}

// Takes a pointer to member because the tables are built before a form exists; the action is
// looked up in the form of the running test.
std::function<void(TForm1&, ScriptedDialogs&)> Trigger(QAction* TForm1::*action) {
    return [action](TForm1& form, ScriptedDialogs&) { (form.*action)->trigger(); };
}

// Works through the dialog's own fields and button, as a user would. The caller queues the answer
// to the closing message beforehand.
void ReplaceAll(TForm1& form, const char* what, const char* with) {
    form.EReplace->trigger();
    form.ReplaceDialog1->FindEdit->setText(QString::fromUtf8(what));
    form.ReplaceDialog1->ReplaceEdit->setText(QString::fromUtf8(with));
    form.ReplaceDialog1->ReplaceAllButton->click();
    // The dialog does not close by itself after replacing, and would stay open beside the window.
    form.ReplaceDialog1->hide();
}

std::vector<ChangeCase> ChangeCases() {
    const auto koi = [] { return Iconv("UTF-8", "KOI8-R", kProse); };
    // The byte order mark is put in front by hand, since a conversion to UTF-16LE writes none.
    const auto utf16 = [] { return "\xFF\xFE" + Iconv("UTF-8", "UTF-16LE", kProse); };
    // Six characters from the start are "Привет", the first word of kProse.
    const auto selectWord = [](TForm1& form) { Select(form, 0, 6); };
    return {
        {"UpperCase", {}, {}, Trigger(&TForm1::EnUpper)},
        {"LowerCase", {}, {}, Trigger(&TForm1::EnLower)},
        {"UpperCaseOfTheSelection", {}, selectWord, Trigger(&TForm1::EnUpper)},
        {"ToLatinLetters", {}, {}, Trigger(&TForm1::RusEng1)},
        {"ToRussianLetters",
         [] { return std::string("privet\r\n"); },
         {},
         Trigger(&TForm1::EngRus1)},
        {"LineBreakRemoval", {}, {}, Trigger(&TForm1::EnDelRet)},
        {"Koi8", {}, {}, Trigger(&TForm1::EnKoi)},
        {"Dos866", {}, {}, Trigger(&TForm1::EnDos)},
        {"Win1251FromAKoiFile", koi, {}, Trigger(&TForm1::EnWin1)},
        {"AutoOfAKoiFileShownRaw", koi,
         [](TForm1& form) {
             // Opened raw, as with recognition off; "Авто" converts it.
             form.EnWin1->trigger();
             // The test demands a clear flag before the command, whatever the switch to the raw
             // view did to it.
             form.redit->SetModified(false);
         },
         Trigger(&TForm1::EnAutoWin)},
        // A UTF-16 file opens decoded; shown as its bytes first, the command
        // has something to decode.
        {"Unicode", utf16,
         [](TForm1& form) {
             form.EnWin1->trigger();
             form.redit->SetModified(false);
         },
         Trigger(&TForm1::EnUnicode)},
        {"SelectionWinToKoi", {}, selectWord, Trigger(&TForm1::WinKoi1)},
        {"SelectionWinToDos", {}, selectWord, Trigger(&TForm1::WinDos1)},
        {"SelectionKoiToDos", {}, selectWord, Trigger(&TForm1::KoiDos1)},
        {"ReplaceAll",
         {},
         {},
         [](TForm1& form, ScriptedDialogs& dialogs) {
             dialogs.messageAnswers.push_back(kButtonOk);  // "Достигнут конец документа."
             // The letter occurs three times in kProse: in "Привет", in "Мир" and at the start of
             // the third line.
             ReplaceAll(form, "и", "ы");
         }},
        {"InsertFile",
         {},
         {},
         [](TForm1& form, ScriptedDialogs& dialogs) {
             // The document's own file is inserted, as it is sure to exist.
             dialogs.openAnswers.push_back(FileDialogAnswer{form.Document.fileName, 1});
             form.N39->trigger();
         }},
        {"DateAndTime", {}, {}, Trigger(&TForm1::IDTime)},
        {"InsertSymbol",
         {},
         {},
         [](TForm1& form, ScriptedDialogs& dialogs) {
             // Queued before the trigger, because the modal window runs inside trigger() and
             // control returns only once it has closed.
             dialogs.modalActions.push_back([](QDialog& window) {
                 auto* grid = window.findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
                 grid->setCurrentCell(12, 0);
                 window.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
                 // Ends the modal loop whether or not the button has closed the window.
                 window.reject();
             });
             form.N38->trigger();
         }},
    };
}

class TextChangeTest : public WindowTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(TextChangeTest, MarksTheDocumentModifiedAndClosingAsks) {
    const ChangeCase& c = GetParam();
    const QString path = WriteFile(QStringLiteral("doc.txt"), c.file ? c.file() : Win(kProse));
    TForm1 form({path});
    form.show();
    if (c.before) {
        c.before(form);
    }
    // If opening or preparing had set the flag already, finding it set later would say nothing
    // about the command.
    ASSERT_FALSE(form.redit->Modified());
    const std::string before = form.redit->Text();
    c.command(form, *dialogs);
    ASSERT_NE(form.redit->Text(), before) << "the command changed nothing";
    EXPECT_TRUE(form.redit->Modified());

    // Forgets messages the command itself showed, such as the one at the end of ReplaceAll, so
    // that the count below covers only the closing question.
    dialogs->messages.clear();
    dialogs->messageAnswers.push_back(kButtonCancel);
    // Cancel refuses the closing, so close() returns false and the window stays on screen.
    EXPECT_FALSE(form.close());
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, QStringLiteral("Файл был изменен. Сохранить изменения?"));
    EXPECT_TRUE(form.isVisible());
}

// The generator names each test after its case instead of numbering it, so one command can be
// picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Commands, TextChangeTest, ::testing::ValuesIn(ChangeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The mass changes: one Undo brings back exactly the text, the selection and
// the view encoding from before, and Redo repeats the change. Typing made
// before the command is not taken back with it.
struct MassChange {
    const char* name;
    std::function<void(TForm1&, ScriptedDialogs&)> command;
};

void PrintTo(const MassChange& c, std::ostream* out) {
    *out << c.name;
}

class MassChangeUndoTest : public WindowTest, public ::testing::WithParamInterface<MassChange> {};

TEST_P(MassChangeUndoTest, OneUndoTakesItBackAndRedoRepeatsIt) {
    const QString path = WriteFile(QStringLiteral("koi.txt"), Iconv("UTF-8", "KOI8-R", kProse));
    TForm1 form({path});
    form.show();
    // Recognition must have set a view other than the default Windows one, or the check after Undo
    // could not tell a restored view from a reset one.
    ASSERT_EQ(form.Document.viewEncoding, nbx::kViewKoi);
    // Typing since the last step: it must survive the Undo of the command.
    form.redit->SetSelStart(0);
    // This also gives ToRussianLetters some Latin letters to convert, as kProse has none.
    form.redit->SetSelText("typed ");
    const std::string before = form.redit->Text();
    // A bare caret inside "typed ", with nothing selected, makes the commands take the whole text.
    // Position 3 also tells a restored caret from one merely reset to the start.
    form.redit->SetSelStart(3);
    GetParam().command(form, *dialogs);
    const std::string after = form.redit->Text();
    ASSERT_NE(after, before);

    form.UpdateActions();  // as the idle event loop does
    // A disabled QAction ignores trigger(), so the enabled states must catch up with the change
    // before Undo is called.
    form.EUndo->trigger();
    EXPECT_EQ(form.redit->Text(), before);
    EXPECT_EQ(form.redit->SelStart(), 3);
    EXPECT_EQ(form.redit->SelLength(), 0);
    EXPECT_EQ(form.Document.viewEncoding, nbx::kViewKoi);
    // Likewise for Redo, which has something to repeat only after the Undo.
    form.UpdateActions();
    form.ERedo->trigger();
    EXPECT_EQ(form.redit->Text(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MassChangeUndoTest,
    ::testing::Values(MassChange{"UpperCase", Trigger(&TForm1::EnUpper)},
                      MassChange{"LowerCase", Trigger(&TForm1::EnLower)},
                      MassChange{"ToLatinLetters", Trigger(&TForm1::RusEng1)},
                      MassChange{"ToRussianLetters", Trigger(&TForm1::EngRus1)},
                      MassChange{"LineBreakRemoval", Trigger(&TForm1::EnDelRet)},
                      MassChange{"ReplaceAll",
                                 [](TForm1& form, ScriptedDialogs& dialogs) {
                                     dialogs.messageAnswers.push_back(kButtonOk);
                                     // Only the case of the letter differs, so the text keeps its
                                     // length and just the comparison of contents can show the
                                     // change.
                                     ReplaceAll(form, "т", "Т");
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nbx::test
