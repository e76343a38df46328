// The go-to-line dialog.
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "tests/support/window_test.h"
#include "tools/gstr.h"
#include "ui_gstr.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace nbx::test {
namespace {

// Drives the go-to-line dialog through the main window's menu action and checks where the editor's
// caret ends up. A test queues a callback in dialogs->modalActions, then triggers the action; the
// callback types and clicks in the open dialog, and the checks after it read the caret and the
// recorded messages. Line numbers count from 1 in the dialog but from 0 in CaretPoint, whose first
// value is the column. SetUp gives five lines, so the accepted range is 1 to 6 unless a test sets
// its own text.
class GoToLineTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        form->redit->SetText("first\r\nsecond\r\nthird\r\nfourth line\r\nx");
    }
    // The callback has to be queued before the trigger, because the trigger is what opens the
    // dialog. The cast is to a reference, so a dialog of another type throws std::bad_cast rather
    // than handing the test a null.
    void InDialog(std::function<void(TGoStrFrm&)> act) {
        dialogs->modalActions.push_back(
            [act](QDialog& dialog) { act(dynamic_cast<TGoStrFrm&>(dialog)); });
        form->N25->trigger();
    }
};

TEST_F(GoToLineTest, OkKeepsTheColumnOnTheChosenLine) {
    form->redit->SetCaretPos({3, 0});
    InDialog([](TGoStrFrm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Переход к строке"));
        // It opens at the caret's line.
        EXPECT_EQ(dialog.ui->Edit1->text(), QStringLiteral("1"));
        dialog.ui->Edit1->setText(QStringLiteral("3"));
        dialog.ui->UpButton->click();
        EXPECT_EQ(dialog.ui->Edit1->text(), QStringLiteral("4"));
        EXPECT_EQ(dialog.ui->Label3->text(), QStringLiteral("fourth line"));
        dialog.ui->DownButton->click();
        EXPECT_EQ(dialog.ui->Label3->text(), QStringLiteral("third"));
        dialog.ui->UpButton->click();
        dialog.ui->Button1->click();
    });
    EXPECT_EQ(form->redit->CaretPos(), (CaretPoint{3, 3}));
}

TEST_F(GoToLineTest, RangeEndsOneLineAfterTheLast) {
    form->redit->SetText("a\r\nb\r\n");
    InDialog([](TGoStrFrm& dialog) {
        dialog.ui->Edit1->setText(QStringLiteral("2"));
        dialog.ui->UpButton->click();
        // Two lines make 3 the top of the range, so this second step up stays at 3. The three
        // steps down further on go 2, 1, 1.
        dialog.ui->UpButton->click();
        EXPECT_EQ(dialog.ui->Edit1->text(), QStringLiteral("3"));  // the empty line after the break
        EXPECT_EQ(dialog.ui->Label3->text(), QString());
        dialog.ui->DownButton->click();
        dialog.ui->DownButton->click();
        dialog.ui->DownButton->click();
        EXPECT_EQ(dialog.ui->Edit1->text(), QStringLiteral("1"));
        dialog.reject();
    });
}

TEST_F(GoToLineTest, EveryLineOfALargeFileIsReached) {
    std::string text;
    for (int line = 1; line <= 239838; ++line) {
        text += "line " + std::to_string(line) + "\r\n";
    }
    form->redit->SetText(text);
    InDialog([](TGoStrFrm& dialog) {
        dialog.ui->Edit1->setText(QStringLiteral("199999"));
        dialog.ui->UpButton->click();
        EXPECT_EQ(dialog.ui->Edit1->text(), QStringLiteral("200000"));
        EXPECT_EQ(dialog.ui->Label3->text(), QStringLiteral("line 200000"));
        dialog.ui->Button1->click();
    });
    EXPECT_EQ(form->redit->CaretPos().Line, 199999);
    InDialog([](TGoStrFrm& dialog) {
        dialog.ui->Edit1->setText(QStringLiteral("239838"));
        dialog.ui->UpButton->click();
        dialog.ui->UpButton->click();
        EXPECT_EQ(dialog.ui->Edit1->text(), QStringLiteral("239839"));  // the empty last line
        dialog.reject();
    });
}

TEST_F(GoToLineTest, ANumberOutsideTheLinesIsSaidAndTheDialogStays) {
    form->redit->SetCaretPos({1, 2});
    // Not a number, below the range, zero, one past the top of 6, one past the largest signed
    // 32-bit integer, and empty.
    for (const char* typed : {"abc", "-5", "0", "7", "2147483648", ""}) {
        InDialog([&](TGoStrFrm& dialog) {
            EXPECT_EQ(dialog.ui->Edit1->text(), QStringLiteral("3"));
            EXPECT_EQ(dialog.ui->Label3->text(), QStringLiteral("third"));
            dialog.ui->Edit1->setText(QString::fromLatin1(typed));
            dialog.ui->Button1->click();
            EXPECT_TRUE(dialog.isVisible()) << typed;
            dialog.reject();
        });
        ASSERT_FALSE(dialogs->messages.empty()) << typed;
        EXPECT_EQ(dialogs->messages.back().text, QStringLiteral("Введите номер строки от 1 до 6."))
            << typed;
        EXPECT_EQ(form->redit->CaretPos(), (CaretPoint{1, 2})) << typed;
    }
}

TEST_F(GoToLineTest, CancelLeavesTheCaret) {
    form->redit->SetCaretPos({2, 1});
    InDialog([](TGoStrFrm& dialog) {
        dialog.ui->Edit1->setText(QStringLiteral("4"));
        dialog.ui->Button2->click();
    });
    EXPECT_EQ(form->redit->CaretPos(), (CaretPoint{2, 1}));
}

}  // namespace
}  // namespace nbx::test
