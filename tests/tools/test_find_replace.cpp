// Find, replace and find next in the main window.
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "platform/find_dialog.h"
#include "tests/support/iconv_text.h"
#include "tests/support/window_test.h"
#include "tools/text_search.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace nbx::test {
namespace {

// Drives the real window and its dialogs. Message boxes are recorded in dialogs->messages, and an
// answer has to be queued in messageAnswers before the action that brings up the question.
class FindReplaceTest : public MainWindowTest {
  protected:
    // Start and length, not start and end: a bare caret at 11 is (11, 0).
    std::pair<int, int> Selection() const {
        return {form->redit->SelStart(), form->redit->SelLength()};
    }
    // Empty when no message has been shown, so a failed comparison reports that instead of reading
    // past an empty list.
    QString LastMessage() const {
        return dialogs->messages.empty() ? QString() : dialogs->messages.back().text;
    }
};

TEST_F(FindReplaceTest, FindRunsTheWayChosenAndAsksAtTheEnd) {
    form->show();
    form->redit->SetText("xabcabc");
    form->EFindNext->trigger();  // before any search: nothing
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
    form->EFind->trigger();
    EXPECT_TRUE(form->FindDialog1->isVisible());
    form->FindDialog1->FindEdit->setText(QStringLiteral("abc"));
    form->FindDialog1->FindNextButton->click();
    // The matches in "xabcabc" lie at 1 and 4. The search starts at the caret, 0, and takes the
    // nearer one.
    EXPECT_EQ(Selection(), std::make_pair(1, 3));
    form->EFindNext->trigger();
    EXPECT_EQ(Selection(), std::make_pair(4, 3));
    EXPECT_TRUE(dialogs->messages.empty());

    // The selection ends at 7, the end of the text, so the next search finds nothing ahead and
    // asks. Yes takes it round to the match at 1.
    dialogs->messageAnswers.push_back(kButtonYes);
    form->EFindNext->trigger();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text,
              QStringLiteral("Достигнут конец документа. Продолжить поиск с начала?"));
    EXPECT_EQ(dialogs->messages[0].caption, QStringLiteral("Поиск завершен"));
    EXPECT_EQ(dialogs->messages[0].icon, MessageIcon::Question);
    EXPECT_EQ(Selection(), std::make_pair(1, 3));

    form->FindDialog1->Up->setChecked(true);
    // Nothing lies before the match at 1, so the upward search asks as well. No must leave the
    // selection where it was.
    dialogs->messageAnswers.push_back(kButtonNo);
    form->FindDialog1->FindNextButton->click();
    EXPECT_EQ(LastMessage(),
              QStringLiteral("Достигнуто начало документа. Продолжить поиск с конца?"));
    EXPECT_EQ(Selection(), std::make_pair(1, 3));
    // From the end of the text the upward search meets the later match first, at 4, without a
    // question.
    form->redit->SetSelStart(7);
    form->FindDialog1->FindNextButton->click();
    EXPECT_EQ(Selection(), std::make_pair(4, 3));
    EXPECT_EQ(form->SearchSession->LastSearchKind(), nbx::SearchKind::kFind);

    form->FindDialog1->FindEdit->setText(QStringLiteral("пёс"));
    form->FindDialog1->FindNextButton->click();
    // A word that is nowhere in the text ends in a plain notice, not in the question about going
    // on from the other end.
    EXPECT_EQ(LastMessage(), QStringLiteral("Не найдено: «пёс»."));
    EXPECT_EQ(dialogs->messages.back().icon, MessageIcon::Information);
}

TEST_F(FindReplaceTest, CaseIsIgnoredForCyrillicToo) {
    form->redit->SetText(Iconv("UTF-8", "CP1251", "x привет"));
    form->EFind->trigger();
    form->FindDialog1->FindEdit->setText(QStringLiteral("ПРИВЕТ"));
    form->FindDialog1->FindNextButton->click();
    EXPECT_EQ(Selection(), std::make_pair(2, 6));
    // The caret goes back to the start; otherwise the word would lie behind the search and the
    // case-sensitive run would not be tested against it.
    form->redit->SetSelStart(0);
    form->FindDialog1->MatchCase->setChecked(true);
    form->FindDialog1->FindNextButton->click();
    EXPECT_EQ(LastMessage(), QStringLiteral("Не найдено: «ПРИВЕТ»."));
}

TEST_F(FindReplaceTest, ReplaceSelectsTheNextMatchSoTypingOverwritesNothingElse) {
    form->show();
    form->redit->SetText(Iconv("UTF-8", "CP1251", "пёс кот пёс"));
    form->EReplace->trigger();
    form->ReplaceDialog1->FindEdit->setText(QStringLiteral("пёс"));
    form->ReplaceDialog1->ReplaceEdit->setText(QStringLiteral("кот"));
    form->ReplaceDialog1->ReplaceButton->click();
    EXPECT_EQ(form->redit->Text(), Iconv("UTF-8", "CP1251", "кот кот пёс"));
    // One click replaces the first word and selects the next match, at 3 + 1 + 3 + 1 = 8. The word
    // in the middle equals the replacement and must not be touched.
    EXPECT_EQ(Selection(), std::make_pair(8, 3));
    form->ReplaceDialog1->ReplaceButton->click();
    EXPECT_EQ(form->redit->Text(), Iconv("UTF-8", "CP1251", "кот кот кот"));
    // Nothing is left to select, so the caret stays after the last replacement, at the end of the
    // 11 characters, and no message appears.
    EXPECT_EQ(Selection(), std::make_pair(11, 0));
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(FindReplaceTest, ReplaceAllCoversTheTextOrTheSelectionAsOneUndoStep) {
    form->redit->SetText("aaaa aaaa aaaa");
    // The caret stands at the third word. Three replacements then prove that Replace All without a
    // selection covers the whole text and does not start at the caret.
    form->redit->SetSelStart(10);
    form->EReplace->trigger();
    form->ReplaceDialog1->FindEdit->setText(QStringLiteral("aaaa"));
    form->ReplaceDialog1->ReplaceEdit->setText(QStringLiteral("bbbb"));
    form->ReplaceDialog1->ReplaceAllButton->click();
    EXPECT_EQ(form->redit->Text(), "bbbb bbbb bbbb");
    EXPECT_EQ(LastMessage(), QStringLiteral("Заменено: 3."));
    EXPECT_EQ(dialogs->messages.back().caption, QStringLiteral("Поиск завершен"));
    // The request for replacing everything must not outlast the click, or the single replacement
    // further down would repeat it.
    EXPECT_FALSE(form->ReplaceDialog1->replaceAll());
    EXPECT_TRUE(form->redit->Modified());
    // One Undo takes the whole Replace All back; Redo repeats it.
    form->EUndo->trigger();
    EXPECT_EQ(form->redit->Text(), "aaaa aaaa aaaa");
    form->ERedo->trigger();
    EXPECT_EQ(form->redit->Text(), "bbbb bbbb bbbb");

    // Within a selection made by hand, which stays selected.
    form->redit->SetText("a a a a");
    form->redit->SetSelStart(2);
    // Selects "a a", the two middle letters. Each grows by one, so the selection goes from 3 to 5
    // characters, while the letters outside it stay.
    form->redit->SetSelLength(3);
    form->ReplaceDialog1->FindEdit->setText(QStringLiteral("a"));
    form->ReplaceDialog1->ReplaceEdit->setText(QStringLiteral("bb"));
    form->ReplaceDialog1->ReplaceAllButton->click();
    EXPECT_EQ(form->redit->Text(), "a bb bb a");
    EXPECT_EQ(Selection(), std::make_pair(2, 5));
    EXPECT_EQ(LastMessage(), QStringLiteral("Заменено: 2."));

    // F3 after a Replace All replaces one occurrence only.
    form->redit->ClearHistory();
    form->redit->SetText("a a a");
    form->redit->SetSelStart(0);
    form->ReplaceDialog1->ReplaceEdit->setText(QStringLiteral("b"));
    // Find next repeats the kind of search made last, here a replacement, and the text to find is
    // still "a". The first letter becomes "b" and the next match, at 2, is selected.
    form->EFindNext->trigger();
    EXPECT_EQ(form->redit->Text(), "b a a");
    EXPECT_EQ(Selection(), std::make_pair(2, 1));
    EXPECT_EQ(form->SearchSession->LastSearchKind(), nbx::SearchKind::kReplace);
    EXPECT_FALSE(form->redit->CanUndo());
}

// A text of many chunks and paragraphs, with occurrences on every line and
// across the places where the kept text is cut: the widget, the text kept
// beside it and the caret agree after Replace All, its Undo and its Redo, in
// an 8-bit and in a Unicode document.
TEST_F(FindReplaceTest, ReplaceAllOverALargeTextEditsOnlyWhereItReplaces) {
    for (const bool unicode : {false, true}) {
        // Text in the form the document holds: UTF-8 for the Unicode one, one byte a letter in
        // Windows-1251 for the other.
        const auto bytes = [unicode](const std::string& utf8) {
            return unicode ? utf8 : Iconv("UTF-8", "CP1251", utf8);
        };
        std::string before;
        std::string after;
        int lines = 0;
        for (; before.size() < 600 * 1024; ++lines) {
            const std::string number = std::to_string(lines);
            // Each line has the word twice, once with a capital, so case has to be ignored. The
            // replacement is one letter longer, which shifts everything behind each match; the
            // expected text is built alongside.
            before += bytes("строка " + number + " Шарик и шарик\r\n");
            after += bytes("строка " + number + " Барбос и Барбос\r\n");
        }
        const DocumentForm documentForm{unicode ? FileEncoding::kUtf8 : FileEncoding::kWin1251,
                                        false, LineEnd::kCrLf, false};
        // A copy goes in, because the original is needed again after Undo.
        form->redit->SetText(std::string(before), documentForm);
        form->redit->SetSelStart(0);
        form->ReplaceDialog1->FindEdit->setText(QStringLiteral("шарик"));
        form->ReplaceDialog1->ReplaceEdit->setText(QStringLiteral("Барбос"));
        form->ReplaceDialog1->ReplaceAllButton->click();
        EXPECT_EQ(LastMessage(), QStringLiteral("Заменено: %1.").arg(2 * lines)) << unicode;
        EXPECT_EQ(form->redit->Text(), after) << unicode;
        EXPECT_EQ(form->redit->KeptText(), after) << unicode;
        // The text ends in a line break, and the empty place after it is not counted as a line.
        EXPECT_EQ(form->redit->LineCount(), lines);
        // The caret ends after the last replacement, just before the final CR LF. Positions are
        // counted in bytes here, in the UTF-8 document too.
        EXPECT_EQ(form->redit->SelStart(), static_cast<int>(after.size() - bytes("\r\n").size()));

        form->EUndo->trigger();
        EXPECT_EQ(form->redit->Text(), before) << unicode;
        EXPECT_EQ(form->redit->KeptText(), before) << unicode;
        // Undo leads back to the text as it was set, so the document must no longer count as
        // changed.
        EXPECT_FALSE(form->redit->Modified());
        form->ERedo->trigger();
        EXPECT_EQ(form->redit->Text(), after) << unicode;
        EXPECT_EQ(form->redit->KeptText(), after) << unicode;
        form->redit->ClearHistory();
    }
}

TEST_F(FindReplaceTest, TheDialogOpensAtTheWindowsCornerAndMovesOffTheMatch) {
    form->resize(700, 500);
    form->show();
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "line\r\n";
    }
    // The word stands at the very start of the text, near the corner where the dialog opens, so
    // the dialog would cover it if it stayed there.
    form->redit->SetText("target " + text);
    form->EFind->trigger();
    EXPECT_EQ(form->FindDialog1->frameGeometry().topLeft(), form->frameGeometry().topLeft());
    form->FindDialog1->FindEdit->setText(QStringLiteral("target"));
    form->FindDialog1->FindNextButton->click();
    ASSERT_EQ(Selection(), std::make_pair(0, 6));
    EXPECT_NE(form->FindDialog1->frameGeometry().topLeft(), form->frameGeometry().topLeft());
    // Moving is not enough by itself: the dialog's new place, frame included, must leave the match
    // fully visible.
    EXPECT_FALSE(form->FindDialog1->frameGeometry().intersects(form->redit->SelectionScreenRect()));
}

}  // namespace
}  // namespace nbx::test
