// The code-page commands, the Unicode, RTF and HTML views, and the
// transliteration, driven as a user drives them.
#include "app/main.h"
#include "codepage/norbixcore/NorbixLib.hpp"
#include "codepage/page_view.h"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "tests/support/iconv_text.h"
#include "tests/support/russian_sample.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

namespace nbx::test {
namespace {

// Drives the main form's code-page actions on text in `redit` and compares the resulting bytes,
// the view recorded in Document.viewEncoding and the steps left to undo. A test puts text in with
// SetText or OpenFile, triggers an action, and reads the result once trigger() returns.
// Conversions run events while they work, which lets some tests press Cancel, send Escape or try a
// second command in the middle of one. Answers to message boxes must be queued in `dialogs` before
// the command that asks.
std::string Paragraphs(const char* encoding, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += Iconv("UTF-8", encoding, kRussianParagraph);
    }
    return text;
}

class CodePageCommandsTest : public MainWindowTest {
  protected:
    // Positions count from zero in the editor's text, and the length is set after the start it is
    // counted from.
    void Select(std::int32_t start, std::int32_t length) {
        form->redit->SetSelStart(start);
        form->redit->SetSelLength(length);
    }
    // Gives the bare names of the files in the test's own "tmp" directory that match a wildcard,
    // where each ? stands for one character.
    QStringList TempFiles(const QString& pattern) const {
        return QDir(PathOf("tmp")).entryList({pattern}, QDir::Files);
    }
};

TEST_F(CodePageCommandsTest, ViewSwitchesFollowOneAnother) {
    const std::string text = Paragraphs("CP1251", 2);
    form->DrawDosTables = false;  // switching back must give the bytes again
    form->redit->SetText(text);
    // The action is held as a pointer to a member, so the table names it without a form and the
    // loop applies it to the one in the fixture.
    struct Step {
        QAction* TForm1::*command;
        std::string shown;
        std::uint8_t view;
    };
    // Each expected text is made from the original `text`, not from the step before: the KOI view
    // is Koi8ToWin(text), not Koi8ToWin of the DOS view. The second EnWin1 checks that repeating a
    // view changes nothing.
    const Step steps[] = {
        {&TForm1::EnDos, lib::DosToWin(text, false), kViewDos},
        {&TForm1::EnKoi, lib::Koi8ToWin(text), kViewKoi},
        {&TForm1::EnWin1, text, kViewWin},
        {&TForm1::EnWin1, text, kViewWin},
    };
    for (const Step& step : steps) {
        (form.get()->*step.command)->trigger();
        // Compared inside EXPECT_TRUE so that a failure prints the name of the command and not two
        // long texts in Cyrillic bytes.
        EXPECT_TRUE(form->redit->Text() == step.shown)
            << (form.get()->*step.command)->text().toStdString();
        EXPECT_EQ(form->Document.viewEncoding, step.view);
        EXPECT_FALSE(form->Gauge1->isVisible());
    }
    EXPECT_TRUE(dialogs->messages.empty());
    // Each command recorded a step: undo walks back through the views.
    form->EUndo->trigger();
    // The views were Dos, Koi, Win, Win. One undo goes back to the first Win, the second to Koi,
    // so the repeated EnWin1 counts as a step too.
    form->EUndo->trigger();
    EXPECT_EQ(form->Document.viewEncoding, kViewKoi);
    EXPECT_TRUE(form->redit->Text() == lib::Koi8ToWin(text));
}

TEST_F(CodePageCommandsTest, StopFromTheCancelButtonLeavesTheTextAsItWas) {
    const std::string text = Paragraphs("CP1251", 400);  // several progress points
    form->redit->SetText(text);
    // The click lands while the library reports that it started.
    QTimer::singleShot(0, form->SpeedButton1, &QToolButton::click);
    // The zero timer can fire only when events are run, and that happens inside this call, while
    // the conversion is under way.
    form->EnDos->trigger();
    EXPECT_EQ(form->redit->Text(), text);
    EXPECT_EQ(form->Document.viewEncoding, kViewWin);
    // The flag is still set after the stop, so the second EnDos below also shows that a new
    // conversion does not take the old request for its own.
    EXPECT_TRUE(form->CancelPressed);
    EXPECT_TRUE(form->Gauge1->isHidden());
    EXPECT_TRUE(form->SpeedButton1->isHidden());
    // A stopped conversion must end its count as a finished one does, or the commands that wait
    // for it would stay disabled.
    EXPECT_EQ(form->ConversionsRunning, 0);
    EXPECT_TRUE(form->EnKoi->isEnabled());
    // The next conversion runs normally.
    form->EnDos->trigger();
    EXPECT_EQ(form->Document.viewEncoding, kViewDos);
}

TEST_F(CodePageCommandsTest, EscapeStopsAConversion) {
    const std::string text = Paragraphs("CP1251", 400);
    form->redit->SetText(text);
    // The lambda below asks whether the gauge is visible, and a child of a window that was never
    // shown is not.
    form->show();
    bool sent = false;
    QObject::connect(form->Gauge1, &QProgressBar::valueChanged, form.get(), [&] {
        if (!sent && form->Gauge1->isVisible()) {
            sent = true;
            // Posted, not sent: the key waits in the queue until the conversion runs events, as a
            // real key press would. The queue takes ownership of the event.
            QCoreApplication::postEvent(
                form->redit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
    });
    form->EnKoi->trigger();
    EXPECT_TRUE(sent);
    EXPECT_EQ(form->redit->Text(), text);
    EXPECT_EQ(form->Document.viewEncoding, kViewWin);
}

TEST_F(CodePageCommandsTest, WhileConvertingTheTextCommandsWait) {
    form->redit->SetText(Paragraphs("CP1251", 400));
    bool checked = false;
    QObject::connect(form->Gauge1, &QProgressBar::valueChanged, form.get(), [&] {
        // The gauge can change many times in one conversion; `checked` limits the checks to the
        // first change that comes while it is running.
        if (!checked && form->ConversionsRunning > 0) {
            checked = true;
            EXPECT_FALSE(form->EnKoi->isEnabled());
            EXPECT_FALSE(form->EPaste->isEnabled());
            // A second command cannot interleave with the running one.
            form->EnKoi->trigger();
            // The view is already recorded as Dos while the conversion still runs. If the KOI
            // command had got through, it would be different here.
            EXPECT_EQ(form->Document.viewEncoding, kViewDos);
        }
    });
    form->EnDos->trigger();
    // Without this the test would pass even if the lambda had never found a running conversion.
    EXPECT_TRUE(checked);
    EXPECT_TRUE(form->EnKoi->isEnabled());
}

TEST_F(CodePageCommandsTest, SelectionOnlyWhenTheUserSaysSo) {
    const std::string koi = Iconv("UTF-8", "KOI8-R", "Привет");
    const std::string text = "abc " + koi + " def";
    form->redit->SetText(text);
    // "abc " takes positions 0 to 3, so the selection starts at 4. KOI8-R has one byte for each
    // letter, so the size of the string, 6, is also the length to select.
    Select(4, static_cast<std::int32_t>(koi.size()));
    dialogs->messageAnswers.push_back(kButtonYes);
    form->EnKoi->trigger();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].caption, QStringLiteral("Преобразование"));
    EXPECT_EQ(dialogs->messages[0].buttons, kButtonYes | kButtonNo);
    EXPECT_TRUE(dialogs->messages[0].text.startsWith(
        QStringLiteral("Можно выполнить преобразование только выделенного текста")));
    EXPECT_EQ(form->redit->Text(), "abc " + Iconv("UTF-8", "CP1251", "Привет") + " def");
    // Only a part of the text was converted, so the document as a whole keeps its view.
    EXPECT_EQ(form->Document.viewEncoding, kViewWin);

    // "Win1251" on a selection with Yes converts nothing.
    Select(0, 3);
    dialogs->messageAnswers.push_back(kButtonYes);
    const std::string before = form->redit->Text();
    form->EnWin1->trigger();
    EXPECT_EQ(form->redit->Text(), before);
}

TEST_F(CodePageCommandsTest, SelectedTextConversions) {
    // With one byte for each letter, a cut after 40 bytes cannot split a character.
    const std::string selection = Paragraphs("KOI8-R", 1).substr(0, 40);
    // The same bytes serve as input for all four, whatever encoding the command assumes, since
    // only the mapping is compared. KoiDos1 and DosKoi1 are expected to equal two conversions with
    // Windows-1251 in between.
    const struct {
        QAction* TForm1::*item;
        std::string expected;
    } cases[] = {
        {&TForm1::KoiDos1, lib::WinTo866(lib::Koi8ToWin(selection))},
        {&TForm1::DosKoi1, lib::WinToKoi8(lib::DosToWin(selection, true))},
        {&TForm1::WinKoi1, lib::WinToKoi8(selection)},
        {&TForm1::KoiWin1, lib::Koi8ToWin(selection)},
    };
    for (const auto& c : cases) {
        // The brackets lie just outside the selection, which starts at 1, so a conversion that
        // reaches one character too far on either side is noticed.
        form->redit->SetText("<" + selection + ">");
        Select(1, static_cast<std::int32_t>(selection.size()));
        (form.get()->*c.item)->trigger();
        EXPECT_EQ(form->redit->Text(), "<" + c.expected + ">");
        EXPECT_EQ(form->Document.viewEncoding, kViewWin);
    }
}

TEST_F(CodePageCommandsTest, SelectedTextConversionWithoutSelectionSaysSo) {
    form->redit->SetText("text");
    form->DosKoi1->trigger();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, QStringLiteral("Текст не выделен!"));
    EXPECT_EQ(dialogs->messages[0].caption, QStringLiteral("Ошибка"));
    // The command gives up before it records a step, so nothing is left to undo.
    EXPECT_FALSE(form->redit->CanUndo());
}

TEST_F(CodePageCommandsTest, AutoOnAnUntitledDocumentDoesNothing) {
    form->redit->SetText(Paragraphs("KOI8-R", 1));
    form->EnAutoWin->trigger();
    EXPECT_EQ(form->Document.viewEncoding, kViewWin);
    // The same command does convert a file on disk. Here it must not even record a step, which an
    // unchanged text alone would not show.
    EXPECT_FALSE(form->redit->CanUndo());
}

TEST_F(CodePageCommandsTest, OpeningAKoiFileConvertsItWithOneStepToUndo) {
    const std::string koi = Paragraphs("KOI8-R", 3);
    form->OpenFile(WriteFile("koi.txt", koi));
    EXPECT_EQ(form->redit->Text(), Paragraphs("CP1251", 3));
    EXPECT_EQ(form->Document.viewEncoding, kViewKoi);
    // The conversion on opening can be undone but does not count as a change by the user, so the
    // document does not ask to be saved.
    EXPECT_FALSE(form->redit->Modified());
    form->EUndo->trigger();
    EXPECT_EQ(form->redit->Text(), koi);
    EXPECT_EQ(form->Document.viewEncoding, kViewWin);
    // One undo must use up the history. Either sign is enough: the action is disabled or the
    // editor has nothing left.
    EXPECT_FALSE(form->EUndo->isEnabled() && form->redit->CanUndo());
}

TEST_F(CodePageCommandsTest, AutoOnAFileConvertsByTheDetector) {
    const std::string dos = Paragraphs("CP866", 2);
    const QString path = WriteFile("dos.txt", dos);
    // With detection off the file opens as its bytes in the Windows view, so the conversion below
    // can only come from the command.
    form->AutoDetectCP = false;
    form->OpenFile(path);
    EXPECT_EQ(form->Document.viewEncoding, kViewWin);
    form->EnAutoWin->trigger();
    EXPECT_EQ(form->Document.viewEncoding, kViewDos);
    EXPECT_EQ(form->redit->Text(), Paragraphs("CP1251", 2));
}

TEST_F(CodePageCommandsTest, AutoNamesCapitalsByTheWholeTextUnlessSwitchedOff) {
    const std::string capitals = Iconv("UTF-8", "CP1251", "ГЛАВА ПЕРВАЯ. ДОМ НА ОКРАИНЕ\r\n");
    const QString path = WriteFile("heading.txt", capitals);
    form->AutoDetectCP = false;
    for (const bool wholeText : {true, false}) {
        form->DetectWholeText = wholeText;
        // Opening the file again brings back its bytes and view, so the second pass does not start
        // from the result of the first.
        form->OpenFile(path);
        form->EnAutoWin->trigger();
        // The sampling rule takes Windows-1251 capitals for KOI8-R small letters.
        EXPECT_EQ(form->Document.viewEncoding, wholeText ? kViewWin : kViewKoi);
        // With the whole text read, the capitals stay as they are. The sampling rule converts them
        // as KOI8-R, so then the text must differ.
        EXPECT_EQ(form->redit->Text() == capitals, wholeText);
    }
}

// A UTF-16 file opens decoded and is saved as UTF-16 with its mark; shown as
// its bytes, "Unicode" decodes it again, NUL units and all.
TEST_F(CodePageCommandsTest, UnicodeViewOfAFile) {
    // The length 2 is given for the NUL unit because a string made from the bare literal would end
    // at its first zero byte and be empty. The file has 2 + 12 + 2 + 2 = 18 bytes.
    const std::string utf16 = "\xFF\xFE" + Iconv("UTF-8", "UTF-16LE", "Привет") +
                              std::string("\x00\x00", 2) + Iconv("UTF-8", "UTF-16LE", "z");
    const QString path = WriteFile("u.txt", utf16);
    form->OpenFile(path);
    const std::string decoded = "Привет" + std::string(1, '\0') + "z";
    EXPECT_EQ(form->redit->Text(), decoded);
    EXPECT_EQ(form->Document.viewEncoding, kViewUni);
    form->FSaveExecute();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), utf16);
    form->EnWin1->trigger();
    EXPECT_EQ(form->Document.viewEncoding, kViewWin);
    // The Windows view shows the bytes of the file, so the mark, which the decoded text leaves
    // out, appears as its first two characters.
    EXPECT_EQ(form->redit->Text(), utf16);
    form->EnUnicode->trigger();
    EXPECT_EQ(form->Document.viewEncoding, kViewUni);
    EXPECT_EQ(form->redit->Text(), decoded);
    // A disabled action ignores trigger(), so the states are refreshed before the undo.
    form->UpdateActions();
    form->EUndo->trigger();
    EXPECT_EQ(form->Document.viewEncoding, kViewWin);
    EXPECT_EQ(form->redit->Text(), utf16);
}

// The temporary copies of the text are gone when they are no longer needed:
// the Unicode view's at once, the page's when the program ends.
TEST_F(CodePageCommandsTest, TemporaryCopiesOfTheTextDoNotStay) {
    const std::string text = Paragraphs("CP1251", 1);
    form->redit->SetText(text);
    form->EnUnicode->trigger();
    // This text has no file behind it: its Windows-1251 letters become UTF-8 in the editor.
    EXPECT_EQ(form->redit->Text(), Paragraphs("UTF-8", 1));
    EXPECT_EQ(form->Document.viewEncoding, kViewUni);
    EXPECT_TRUE(TempFiles(QStringLiteral("noname????????.~tm")).isEmpty());

    form->EnHtlm->trigger();
    const QString page = form->HtmlTempName;
    EXPECT_TRUE(QFile::exists(page));
    // Destroying the form stands for the end of the program. The name was copied above because the
    // form's own copy goes with it.
    form.reset();
    EXPECT_FALSE(QFile::exists(page));
}

TEST_F(CodePageCommandsTest, TransliterationKeepsTheView) {
    form->OpenFile(WriteFile("koi.txt", Iconv("UTF-8", "KOI8-R", "Щука и ёж в реке")));
    ASSERT_EQ(form->Document.viewEncoding, kViewKoi);
    form->RusEng1->trigger();
    // Transliteration works on the decoded text, while the view still tells how the file was read.
    // The sample has letters that turn into several: Щ gives "Shh", ё "yo" and ж "zh".
    EXPECT_EQ(form->redit->Text(), "Shhuka i yozh v reke");
    EXPECT_EQ(form->Document.viewEncoding, kViewKoi);
    EXPECT_TRUE(form->Gauge1->isHidden());
    form->EngRus1->trigger();
    // The way back must take "Shh" as one letter and not as "Sh" followed by "h".
    EXPECT_EQ(form->redit->Text(), Iconv("UTF-8", "CP1251", "Щука и ёж в реке"));
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(CodePageCommandsTest, RtfViewIsAMark) {
    form->redit->SetText("text");
    form->EnDos->trigger();
    form->EnRtf->trigger();
    EXPECT_EQ(form->Document.viewEncoding, kViewRtf);
    // The RTF view replaces the recorded view but leaves the text alone, so the code page the text
    // was shown in is kept separately.
    EXPECT_EQ(form->Document.savedViewEncoding, kViewDos);
    EXPECT_EQ(form->redit->Text(), lib::DosToWin("text", true));
    // The update handler is called directly instead of waiting for the program to be idle. It
    // disables the command because the view is already the current one.
    form->EnRtfUpdate(form->EnRtf);
    EXPECT_FALSE(form->EnRtf->isEnabled());
}

TEST_F(CodePageCommandsTest, HtmlViewShowsTheUnsavedTextAndCleansUp) {
    form->show();
    form->redit->SetText("<p>unsaved <b>text</b></p>");
    bool loaded = false;
    QEventLoop loop;
    form->EnHtlm->trigger();
    ASSERT_NE(form->WebBrowser1, nullptr);
    ASSERT_FALSE(form->HtmlTempName.isEmpty());
    QObject::connect(form->WebBrowser1, &QWebEngineView::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // The loop ends when the page has loaded or after 30 seconds. In the second case `loaded` is
    // still false and the check below fails instead of the test hanging.
    loop.exec();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(form->Document.viewEncoding, kViewHtml);
    EXPECT_TRUE(form->WebBrowser1->isVisible());
    EXPECT_FALSE(form->redit->isVisible());
    const QString first = form->HtmlTempName;
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file starts with a UTF-8 mark that the editor's text does not have; it tells the browser
    // the encoding.
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF<p>unsaved <b>text</b></p>"));
    // The page holds text the user has not saved, so group and others get no right to read it.
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    file.close();
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("noname")));

    form->EnHtlmUpdate(form->EnHtlm);
    EXPECT_FALSE(form->EnHtlm->isEnabled());
    form->EnRtf->trigger();
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(form->redit->isVisible());
    EXPECT_EQ(form->Document.viewEncoding, kViewRtf);

    // The command was disabled in the page view; its handler has to enable it again, or the
    // trigger below would do nothing.
    form->EnHtlmUpdate(form->EnHtlm);
    form->EnHtlm->trigger();
    EXPECT_NE(form->HtmlTempName, first);
    // A code-page command leaves the view and deletes its file.
    const QString second = form->HtmlTempName;
    form->EnWin1->trigger();
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(form->redit->isVisible());
    EXPECT_EQ(form->Document.viewEncoding, kViewWin);
}

TEST_F(CodePageCommandsTest, ThePageViewLeavesTheHiddenTextAlone) {
    form->show();
    form->activateWindow();
    form->redit->SetText("the whole text");
    // Cleared so that the check for Modified further down can only be caused by the keys and
    // commands in between.
    form->redit->SetModified(false);
    form->EnHtlm->trigger();
    QApplication::processEvents();
    form->UpdateActions();
    // The keys a user presses: select all, then cut.
    for (const QKeyCombination key :
         {Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_X, Qt::CTRL | Qt::Key_V, Qt::CTRL | Qt::Key_Z}) {
        // Keys go to the widget with the focus, as they would from a keyboard, or to the form when
        // nothing has it.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        // Qt offers a key as ShortcutOverride before it sends the press, so both are sent by hand
        // and a widget that acts on either gets its chance.
        QKeyEvent shortcut(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers());
        QApplication::sendEvent(target, &shortcut);
        QApplication::sendEvent(target, &press);
    }
    for (QAction* action : {form->ECut, form->ESelectAll, form->EPaste, form->EUndo, form->EnUpper,
                            form->RusEng1, form->EnDelRet, form->EReplace}) {
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    }
    form->ESelectAll->trigger();
    form->ECut->trigger();
    EXPECT_EQ(form->redit->Text(), "the whole text");
    EXPECT_EQ(form->redit->SelLength(), 0);
    EXPECT_FALSE(form->redit->Modified());

    // Back in the editor, the commands work again.
    form->EnRtf->trigger();
    EXPECT_TRUE(form->ESelectAll->isEnabled());
    EXPECT_TRUE(form->EnUpper->isEnabled());
    form->ESelectAll->trigger();
    // Cut depends on the selection just made, so its state is refreshed before it is checked.
    form->UpdateActions();
    EXPECT_TRUE(form->ECut->isEnabled());
}

}  // namespace
}  // namespace nbx::test
