// The code-page choice dialog on opening a file.
#include "app/main.h"
#include "codepage/detector.h"
#include "codepage/enc_wnd.h"
#include "codepage/norbixcore/NorbixLib.h"
#include "codepage/norbixcore/NorbixLib.hpp"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/line_breaks.h"
#include "platform/registry_store.h"
#include "settings/settings_defaults.h"
#include "tests/support/iconv_text.h"
#include "tests/support/russian_sample.h"
#include "tests/support/window_test.h"
#include "ui_enc_wnd.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTest>

namespace nbx::test {
namespace {

// Opens files of known encodings with the code-page dialog switched on, and checks what the dialog
// preselects and previews and what the document becomes afterwards. A test builds its form with
// FormShowingTheDialog, queues a lambda with InDialog, then calls OpenFile, which runs the lambda
// while the dialog is up. The lambda must be queued before OpenFile and ends with a click on
// Button1 (take the choice) or Button2 (cancel), which closes the dialog. Expected texts come from
// Paragraphs, the same Russian sample in another encoding.
class CodePageDialogTest : public WindowTest {
  protected:
    RegistryKey Key() const { return SettingsKey(); }
    // A main window whose settings show the dialog on opening.
    std::unique_ptr<TForm1> FormShowingTheDialog() {
        { TForm1 first({}); }
        // Written between two forms: the first is already destroyed, so nothing it stores can
        // replace the 1, and the second is built with the value in place.
        Key().WriteInteger("ShowCPDlg", 1);
        return std::make_unique<TForm1>(QStringList());
    }
    // Actions are queued at the back, one for each dialog expected. The cast to a reference throws
    // std::bad_cast if some other dialog appears. Locals that `act` captures by reference must
    // live until OpenFile returns.
    void InDialog(std::function<void(TEncFrm&)> act) {
        dialogs->modalActions.push_back(
            [act](QDialog& dialog) { act(dynamic_cast<TEncFrm&>(dialog)); });
    }
};

// Each repeat is converted on its own and its bytes appended, which gives the same result as
// converting the whole text at once. No byte-order mark is added for UTF-16LE or UTF-8, so tests
// that need one put it in front.
std::string Paragraphs(const char* encoding, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += Iconv("UTF-8", encoding, kRussianParagraph);
    }
    return text;
}

TEST_F(CodePageDialogTest, Utf16FileIsPreselectedAndDecoded) {
    auto form = FormShowingTheDialog();
    const std::string utf16 = "\xFF\xFE" + Paragraphs("UTF-16LE", 1);
    const QString path = WriteFile("utf16.txt", utf16);
    InDialog([](TEncFrm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выбор кодировки"));
        EXPECT_TRUE(dialog.ui->RadioButton4->isChecked());
        // The byte-order mark is no text.
        EXPECT_EQ(dialog.ui->RichEdit1->Text(), Paragraphs("CP1251", 1));
        dialog.ui->Button2->click();
    });
    form->OpenFile(path);
    // Cancel drops the preselected RadioButton4 as well: 255 stands for no choice, not for the
    // button that was checked.
    EXPECT_EQ(form->ChosenCodePage, 255);
}

TEST_F(CodePageDialogTest, Utf8FileIsPreselectedDecodedAndOpenedInTheUtf8View) {
    auto form = FormShowingTheDialog();
    const QString path = WriteFile("utf8.txt", "\xEF\xBB\xBF" + Paragraphs("UTF-8", 2));
    InDialog([](TEncFrm& dialog) {
        EXPECT_TRUE(dialog.ui->RadioButton5->isChecked());
        EXPECT_EQ(dialog.ui->RadioButton5->text(), QStringLiteral("UTF-8"));
        EXPECT_EQ(dialog.ui->RichEdit1->Text(), Paragraphs("CP1251", 2));
        // The fifth choice has room of its own above the check box.
        EXPECT_LE(dialog.ui->RadioButton5->geometry().bottom(),
                  dialog.ui->CheckBox1->geometry().top());
        dialog.ui->Button1->click();
    });
    form->OpenFile(path);
    EXPECT_EQ(form->ChosenCodePage, kChosenUtf8);
    // The document keeps UTF-8 bytes while the preview showed the same paragraphs in Windows-1251.
    // The mark is in neither text; Form() remembers it.
    EXPECT_EQ(form->redit->Text(), Paragraphs("UTF-8", 2));
    EXPECT_EQ(form->redit->Form().encoding, FileEncoding::kUtf8);
    EXPECT_TRUE(form->redit->Form().byteOrderMark);
    EXPECT_EQ(form->Document.viewEncoding, kViewUtf8);
    EXPECT_FALSE(form->redit->Modified());
}

// The preview is read only, and Tab moves on from it: the keyboard is never
// caught in it.
TEST_F(CodePageDialogTest, ThePreviewTakesNoKeys) {
    auto form = FormShowingTheDialog();
    const QString path = WriteFile("koi.txt", Paragraphs("KOI8-R", 1));
    InDialog([](TEncFrm& dialog) {
        // The proxy is the widget that really gets the focus and the keys, so the keys are sent to
        // it and not to RichEdit1.
        QWidget* preview = dialog.ui->RichEdit1->focusProxy();
        ASSERT_NE(preview, nullptr);
        preview->setFocus();
        const std::string before = dialog.ui->RichEdit1->Text();
        // A letter, a line break and a deletion: three different ways in which an editable field
        // would change its text.
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_Return, Qt::Key_Delete}) {
            QTest::keyClick(preview, key);
        }
        EXPECT_EQ(dialog.ui->RichEdit1->Text(), before);
        // The focus is set again so that Tab starts from the preview whatever the earlier keys
        // did. A field that took Tab as text would keep the focus and fail both checks below.
        preview->setFocus();
        QTest::keyClick(preview, Qt::Key_Tab);
        EXPECT_FALSE(preview->hasFocus());
        EXPECT_EQ(dialog.ui->RichEdit1->Text(), before);
        dialog.ui->Button1->click();
    });
    form->OpenFile(path);
}

TEST_F(CodePageDialogTest, OkWithoutAClickTakesTheDetectedCodePage) {
    auto form = FormShowingTheDialog();
    const QString path = WriteFile("koi.txt", Paragraphs("KOI8-R", 3));
    InDialog([](TEncFrm& dialog) {
        EXPECT_TRUE(dialog.ui->RadioButton3->isChecked());
        EXPECT_EQ(dialog.ui->RichEdit1->Text(), Paragraphs("CP1251", 3));
        dialog.ui->Button1->click();
    });
    form->OpenFile(path);
    // ChosenCodePage counts the radio buttons from zero, so RadioButton3 gives 2.
    EXPECT_EQ(form->ChosenCodePage, 2);
    EXPECT_EQ(form->redit->Text(), Paragraphs("CP1251", 3));
    // The document is in the chosen code page, and says so.
    EXPECT_EQ(form->Document.viewEncoding, kViewKoi);
    EXPECT_EQ(form->redit->Form().encoding, FileEncoding::kKoi8r);
    EXPECT_FALSE(form->redit->Modified());
}

TEST_F(CodePageDialogTest, CapitalsArePreselectedByTheWholeTextUnlessSwitchedOff) {
    // KOI8-R capitals lie where Windows-1251 has its small letters: only the sampling rule
    // takes them for Windows-1251.
    const QString path =
        WriteFile("koi.txt", Iconv("UTF-8", "KOI8-R", "ВНИМАНИЕ! ПОЕЗД ОТПРАВЛЯЕТСЯ\r\n"));
    auto form = FormShowingTheDialog();
    // The same form opens the same file twice and only the option changes, so the different
    // preselection can come from nothing else. Exactly one of the two buttons must be checked in
    // each pass.
    for (const bool wholeText : {true, false}) {
        form->DetectWholeText = wholeText;
        InDialog([wholeText](TEncFrm& dialog) {
            EXPECT_EQ(dialog.ui->RadioButton3->isChecked(), wholeText);
            EXPECT_EQ(dialog.ui->RadioButton1->isChecked(), !wholeText);
            dialog.ui->Button2->click();
        });
        form->OpenFile(path);
    }
}

TEST_F(CodePageDialogTest, ChoosingDosConvertsTheWholeFile) {
    for (const char* lineBreak : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(lineBreak));
        auto form = FormShowingTheDialog();
        // Longer than the preview keeps: the choice still applies to all of it.
        const std::string dos = WithLineBreak(Paragraphs("CP866", 40), lineBreak);
        // A shorter file would fit into the preview whole, and the cut at 10000 characters would
        // go untested.
        ASSERT_GT(dos.size(), 10000u);
        const QString path = WriteFile("dos.txt", dos);
        // The first 10000 characters, a CR LF counting as one.
        std::size_t kept = 0;
        // `kept` is an offset in bytes. For "ab\r\nc", four characters move it by 1 + 1 + 2 + 1 =
        // 5 bytes, while with "\n" alone they would move it by 4.
        for (std::size_t characters = 0; characters < 10000; ++characters) {
            kept += dos.compare(kept, 2, "\r\n") == 0 ? 2 : 1;
        }
        InDialog([&](TEncFrm& dialog) {
            dialog.ui->RadioButton1->click();
            // RadioButton1 shows the bytes unconverted, so the cut can be compared with the raw
            // CP866 text. The preview gives its line breaks back as CR LF whichever the file has.
            EXPECT_EQ(dialog.ui->RichEdit1->Text(), WithLineBreak(dos.substr(0, kept), "\r\n"));
            dialog.ui->RadioButton2->click();
            dialog.ui->Button1->click();
        });
        form->OpenFile(path);
        EXPECT_EQ(form->ChosenCodePage, 1);
        // One expected value serves all three passes: the editor's text reads back with the same
        // line breaks whichever the file had.
        EXPECT_EQ(form->redit->Text(), Paragraphs("CP1251", 40));
        EXPECT_EQ(form->Document.viewEncoding, kViewDos);
    }
}

// A screen reader presses a radio button through its action: the choice and
// the preview follow as they do for a click.
TEST_F(CodePageDialogTest, ARadioButtonPressedByAScreenReaderChoosesLikeAClick) {
    auto form = FormShowingTheDialog();
    const std::string koi = Paragraphs("KOI8-R", 1);
    const QString path = WriteFile("koi.txt", koi);
    InDialog([&](TEncFrm& dialog) {
        ASSERT_TRUE(dialog.ui->RadioButton3->isChecked());
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(dialog.ui->RadioButton1);
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->actionInterface(), nullptr);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The press is animated, as a click by the keyboard is.
        QDeadlineTimer deadline(5000);
        // doAction may return before the button is checked, so events are run in slices of up to
        // 20 ms until it is. The deadline of 5 seconds keeps a press without effect from hanging
        // the test.
        while (!dialog.ui->RadioButton1->isChecked() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        EXPECT_TRUE(dialog.ui->RadioButton1->isChecked());
        EXPECT_FALSE(dialog.ui->RadioButton3->isChecked());
        // The preview showed decoded text for RadioButton3; for RadioButton1 it must go back to
        // the bytes of the file.
        EXPECT_EQ(dialog.ui->RichEdit1->Text(), koi);
        dialog.ui->Button1->click();
    });
    form->OpenFile(path);
    // Here 0 is a real choice, so the KOI8-R bytes stay as they are. Automatic detection would
    // have converted them.
    EXPECT_EQ(form->ChosenCodePage, 0);
    EXPECT_EQ(form->redit->Text(), koi);
}

TEST_F(CodePageDialogTest, CancelLeadsToAutomaticDetection) {
    auto form = FormShowingTheDialog();
    const std::string koi = Paragraphs("KOI8-R", 2);
    const QString path = WriteFile("koi.txt", koi);
    InDialog([](TEncFrm& dialog) {
        // A choice is made first so that Cancel has something to drop. If it were kept,
        // ChosenCodePage would be 0 and the text would stay unconverted.
        dialog.ui->RadioButton1->click();
        dialog.ui->Button2->click();
    });
    form->OpenFile(path);
    EXPECT_EQ(form->ChosenCodePage, 255);
    // This number is not on the scale of ChosenCodePage, where KOI8-R is 2.
    EXPECT_EQ(form->Document.detectedCodePage, 3);
    EXPECT_EQ(form->redit->Text(), Paragraphs("CP1251", 2));
    EXPECT_EQ(form->Document.viewEncoding, kViewKoi);
}

TEST_F(CodePageDialogTest, CheckBoxWritesTheOppositeAtOnce) {
    auto form = FormShowingTheDialog();
    const QString path = WriteFile("win.txt", Paragraphs("CP1251", 1));
    InDialog([&](TEncFrm& dialog) {
        dialog.ui->CheckBox1->click();
        // Read while the dialog is still open, which shows that the value is stored by the click
        // and not by OK. A checked box means 0, an unchecked one 1.
        EXPECT_EQ(Key().ReadInteger("ShowCPDlg"), 0);
        dialog.ui->CheckBox1->click();
        EXPECT_EQ(Key().ReadInteger("ShowCPDlg"), 1);
        dialog.ui->Button1->click();
    });
    form->OpenFile(path);
    EXPECT_TRUE(form->ShowCPDlg);
}

TEST_F(CodePageDialogTest, EscapeDoesNotCloseIt) {
    auto form = FormShowingTheDialog();
    const QString path = WriteFile("win.txt", "text");
    InDialog([](TEncFrm& dialog) {
        // The event goes straight to the dialog, so the result does not depend on which child has
        // the focus. Neither this key nor close() may end the dialog; a button must.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &escape);
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
        dialog.ui->Button1->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    form->OpenFile(path);
}

// SetHandle takes a plain function, which cannot capture a local, so the count lives out here and
// the test sets it to zero before use.
int progressMessages = 0;
void CountMessage(void*, unsigned, intptr_t, intptr_t) {
    ++progressMessages;
}

TEST_F(CodePageDialogTest, PreviewReportsNoProgress) {
    auto form = FormShowingTheDialog();
    const QString path = WriteFile("dos.txt", Paragraphs("CP866", 2));
    form->AutoDetectCP = false;  // no conversion after the dialog
    SetHandle(nullptr, CountMessage);
    SetShowProgress(1);
    progressMessages = 0;
    InDialog([](TEncFrm& dialog) {
        dialog.ui->RadioButton2->click();
        dialog.ui->RadioButton3->click();
        dialog.ui->Button2->click();
    });
    form->OpenFile(path);
    EXPECT_EQ(progressMessages, 0);
    // A conversion outside the dialog must be counted. This proves that the callback was connected
    // all along, so the zero above means silence, and that the preview did not leave reporting
    // switched off.
    nbx::lib::Koi8ToWin("after the dialog");
    EXPECT_GT(progressMessages, 0);
    // The callback belongs to the library and not to the form, so it is taken out before other
    // tests convert anything.
    SetHandle(nullptr, nullptr);
}

}  // namespace
}  // namespace nbx::test
