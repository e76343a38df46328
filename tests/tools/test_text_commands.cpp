// The text transformations in the main window.
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "tests/support/iconv_text.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

namespace nbx::test {
namespace {

class TextCommandsTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        form = std::make_unique<TForm1>(QStringList());
    }
    void TearDown() override {
        form.reset();
        WindowTest::TearDown();
    }
    static std::string Win(const char* utf8) { return Iconv("UTF-8", "CP1251", utf8); }

    std::unique_ptr<TForm1> form;
};

TEST_F(TextCommandsTest, LineBreaksInsideAParagraphGo) {
    form->redit->SetText(
        Win("Длинная первая строка абзаца\r\nпродолжение абзаца\r\n\r\nВторой абзац"));
    form->EnDelRet->trigger();
    EXPECT_EQ(form->redit->Text(),
              Win("Длинная первая строка абзаца продолжение абзаца \r\n\r\nВторой абзац "));
    EXPECT_TRUE(form->Gauge1->isHidden());
    EXPECT_TRUE(form->SpeedButton1->isHidden());
    EXPECT_FALSE(form->redit->CanUndo());
}

TEST_F(TextCommandsTest, CancelKeepsTheText) {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += Win("строка текста, которую можно соединить с соседней\r\n");
    }
    form->redit->SetText(text);
    QTimer::singleShot(0, form->SpeedButton1, &QToolButton::click);
    form->EnDelRet->trigger();
    EXPECT_TRUE(form->CancelPressed);
    EXPECT_TRUE(form->redit->Text() == text);
    EXPECT_TRUE(form->Gauge1->isHidden());
    EXPECT_TRUE(form->EnDelRet->isEnabled());
}

TEST_F(TextCommandsTest, CaseOfTheSelectionOrOfTheWholeText) {
    form->redit->SetText(Win("ёлка и Ель, tree"));
    form->EnUpper->trigger();
    EXPECT_EQ(form->redit->Text(), Win("ЁЛКА И ЕЛЬ, TREE"));
    form->redit->SetSelStart(0);
    form->redit->SetSelLength(4);
    form->EnLower->trigger();
    EXPECT_EQ(form->redit->Text(), Win("ёлка И ЕЛЬ, TREE"));
}

TEST_F(TextCommandsTest, DateAndTimeGoWhereTheCaretIs) {
    form->redit->SetText("[]");
    form->redit->SetSelStart(1);
    form->IDTime->trigger();
    const QString text = QString::fromStdString(form->redit->Text());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d\\]$"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
}

}  // namespace
}  // namespace nbx::test
