// Find, replace and find next in the main window.
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "platform/find_dialog.h"
#include "tests/support/iconv_text.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace nbx::test {
namespace {

class FindReplaceTest : public MainWindowTest {
  protected:
    std::pair<int, int> Selection() const {
        return {form->redit->SelStart(), form->redit->SelLength()};
    }
    bool EndOfDocumentShown() const {
        return !dialogs->messages.empty() &&
               dialogs->messages.back().text == QStringLiteral("Достигнут конец документа. ") &&
               dialogs->messages.back().caption == QStringLiteral("Поиск завершен") &&
               dialogs->messages.back().icon == MessageIcon::Information;
    }
};

TEST_F(FindReplaceTest, FindThenFindNextUntilTheEnd) {
    form->show();
    form->redit->SetText("xabcabc");
    form->EFindNext->trigger();  // before any search: nothing
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
    form->EFind->trigger();
    EXPECT_TRUE(form->FindDialog1->isVisible());
    EXPECT_EQ(form->FindDialog1->frameGeometry().topLeft(), form->frameGeometry().topLeft());
    form->FindDialog1->FindEdit->setText(QStringLiteral("abc"));
    form->FindDialog1->FindNextButton->click();
    EXPECT_EQ(Selection(), std::make_pair(1, 3));
    form->EFindNext->trigger();
    EXPECT_EQ(Selection(), std::make_pair(4, 3));
    EXPECT_TRUE(dialogs->messages.empty());
    form->EFindNext->trigger();
    EXPECT_TRUE(EndOfDocumentShown());
    EXPECT_EQ(Selection(), std::make_pair(4, 3));
    EXPECT_EQ(form->LastSearchKind, 1);
}

TEST_F(FindReplaceTest, CaseIsIgnoredForCyrillicToo) {
    form->redit->SetText(Iconv("UTF-8", "CP1251", "x привет"));
    form->EFind->trigger();
    form->FindDialog1->FindEdit->setText(QStringLiteral("ПРИВЕТ"));
    form->FindDialog1->FindNextButton->click();
    EXPECT_EQ(Selection(), std::make_pair(2, 6));
    form->redit->SetSelStart(0);
    form->FindDialog1->MatchCase->setChecked(true);
    form->FindDialog1->FindNextButton->click();
    EXPECT_TRUE(EndOfDocumentShown());
}

TEST_F(FindReplaceTest, ReplaceAllThenFindNextReplacesOne) {
    form->redit->SetText("aaaa aaaa");
    form->EReplace->trigger();
    form->ReplaceDialog1->FindEdit->setText(QStringLiteral("aaaa"));
    form->ReplaceDialog1->ReplaceEdit->setText(QStringLiteral("bbbb"));
    form->ReplaceDialog1->ReplaceAllButton->click();
    EXPECT_EQ(form->redit->Text(), "bbbb bbbb");
    EXPECT_TRUE(EndOfDocumentShown());
    EXPECT_FALSE(form->ReplaceDialog1->replaceAll());
    EXPECT_TRUE(form->redit->Modified());
    // One Undo takes the whole Replace All back; Redo repeats it.
    form->EUndo->trigger();
    EXPECT_EQ(form->redit->Text(), "aaaa aaaa");
    form->ERedo->trigger();
    EXPECT_EQ(form->redit->Text(), "bbbb bbbb");

    form->redit->ClearHistory();
    form->redit->SetText("a a a");
    form->redit->SetSelStart(0);
    form->ReplaceDialog1->FindEdit->setText(QStringLiteral("a"));
    form->ReplaceDialog1->ReplaceEdit->setText(QStringLiteral("b"));
    form->EFindNext->trigger();
    EXPECT_EQ(form->redit->Text(), "b a a");
    EXPECT_EQ(form->LastSearchKind, 2);
    EXPECT_FALSE(form->redit->CanUndo());
}

}  // namespace
}  // namespace nbx::test
