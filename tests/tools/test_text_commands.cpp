// The text transformations in the main window.
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "tests/support/iconv_text.h"
#include "tests/support/window_test.h"
#include "tools/stat_wnd.h"
#include "tools/text_stats.h"
#include "ui_stat_wnd.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace nbx::test {
namespace {

// Triggers the main window's text commands and compares the editor's text, or the rows of the
// statistics dialog, with fixed results. Editor text is 8-bit, so Russian literals pass through
// Win first, which turns them from UTF-8 into Windows-1251, one byte to a letter. Commands that
// open a dialog get a callback queued in dialogs->modalActions before the trigger. The statistics
// tests open a real file first, because some rows describe the file and others the text in the
// editor.
class TextCommandsTest : public MainWindowTest {
  protected:
    static std::string Win(const char* utf8) { return Iconv("UTF-8", "CP1251", utf8); }
};

TEST_F(TextCommandsTest, LineBreaksInsideAParagraphGo) {
    form->redit->SetText(
        Win("Длинная первая строка абзаца\r\nпродолжение абзаца\r\n\r\nВторой абзац"));
    // Each line with text gets a space in place of its break, also before the blank line and at
    // the end of the text, hence the trailing spaces expected below. The blank line between the
    // paragraphs stays.
    form->EnDelRet->trigger();
    EXPECT_EQ(form->redit->Text(),
              Win("Длинная первая строка абзаца продолжение абзаца \r\n\r\nВторой абзац "));
    EXPECT_TRUE(form->Gauge1->isHidden());
    EXPECT_TRUE(form->SpeedButton1->isHidden());
    form->UpdateActions();  // as the idle event loop does
    // A single undo has to bring back the whole original, so the command may make only one undo
    // step.
    form->EUndo->trigger();
    EXPECT_EQ(form->redit->Text(),
              Win("Длинная первая строка абзаца\r\nпродолжение абзаца\r\n\r\nВторой абзац"));
}

TEST_F(TextCommandsTest, CancelKeepsTheText) {
    std::string text;
    // Enough lines for the command to be still at work when the click below arrives.
    for (int i = 0; i < 3000; ++i) {
        text += Win("строка текста, которую можно соединить с соседней\r\n");
    }
    form->redit->SetText(text);
    // The zero timer only fires once events are processed, so the click reaches the button during
    // the trigger only if the command handles events while it runs.
    QTimer::singleShot(0, form->SpeedButton1, &QToolButton::click);
    form->EnDelRet->trigger();
    EXPECT_TRUE(form->CancelPressed);
    // Compared inside EXPECT_TRUE so that a failure does not print both long texts.
    EXPECT_TRUE(form->redit->Text() == text);
    EXPECT_TRUE(form->Gauge1->isHidden());
    EXPECT_TRUE(form->EnDelRet->isEnabled());
}

TEST_F(TextCommandsTest, CaseOfTheSelectionOrOfTheWholeText) {
    form->redit->SetText(Win("ёлка и Ель, tree"));
    form->EnUpper->trigger();
    EXPECT_EQ(form->redit->Text(), Win("ЁЛКА И ЕЛЬ, TREE"));
    form->redit->SetSelStart(0);
    // Four bytes are the four letters of the first word; the rest must stay in capitals.
    form->redit->SetSelLength(4);
    form->EnLower->trigger();
    EXPECT_EQ(form->redit->Text(), Win("ёлка И ЕЛЬ, TREE"));
}

TEST_F(TextCommandsTest, DateAndTimeGoWhereTheCaretIs) {
    form->redit->SetText("[]");
    form->redit->SetSelStart(1);
    form->IDTime->trigger();
    const QString text = QString::fromStdString(form->redit->Text());
    // Only the shape is checked, since the value comes from the clock.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d\\]$"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
}

}  // namespace
}  // namespace nbx::test

namespace nbx::test {
namespace {

TEST_F(TextCommandsTest, StatisticsOfTheTextAndOfTheFile) {
    const QString path = WriteFile("hello.txt", std::string(1536, 'x'));
    form->OpenFile(path);
    // The file keeps 1536 bytes while the editor holds 13 characters, so each row shows which of
    // the two it was taken from.
    form->redit->SetText("Hello, world!");
    dialogs->modalActions.push_back([&](QDialog& dialog) {
        auto& statistics = dynamic_cast<TStatFrm&>(dialog);
        EXPECT_EQ(statistics.windowTitle(), QStringLiteral("Статистика"));
        const auto* list = statistics.ui->ListView1;
        ASSERT_EQ(list->topLevelItemCount(), 16);
        const auto value = [&](int row) { return list->topLevelItem(row)->text(1); };
        EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Символов всего"));
        EXPECT_EQ(value(0), QStringLiteral("13"));
        // Both words have five letters; the first one is named.
        EXPECT_EQ(value(6), QStringLiteral("5 (Hello)"));
        EXPECT_EQ(value(3), QString());
        // 1536 / 1024 = 1.50, written with the locale's decimal sign, so the test does not depend
        // on the machine's language.
        EXPECT_EQ(value(13), QStringLiteral("1") + QLocale().decimalPoint() +
                                 QStringLiteral("50 КБ (1536 байт)"));
        // The captions are those the tool names its rows by.
        for (int row = 0; row < 16; ++row) {
            EXPECT_EQ(list->topLevelItem(row)->text(0),
                      QString::fromUtf8(nbx::kStatisticsCaptions[static_cast<std::size_t>(row)]))
                << row;
        }
        EXPECT_EQ(value(15).toStdString(), QFileInfo(path).absolutePath().toStdString());
        statistics.ui->Button1->click();
    });
    form->N73->trigger();
}

// Row 0 counts each line break as the file writes it: one character for LF.
TEST_F(TextCommandsTest, StatisticsCountTheFilesOwnLineBreaks) {
    // Both texts have four letters and two breaks: 4 + 2 * 1 = 6 with LF and 4 + 2 * 2 = 8 with CR
    // LF.
    for (const auto& [bytes, total] :
         {std::pair{"ab\ncd\n", "6"}, std::pair{"ab\r\ncd\r\n", "8"}}) {
        form->OpenFile(WriteFile("lines.txt", bytes));
        // total is copied under its own name because C++17 does not let a lambda capture a
        // structured binding directly.
        dialogs->modalActions.push_back([&, total = total](QDialog& dialog) {
            auto& statistics = dynamic_cast<TStatFrm&>(dialog);
            EXPECT_EQ(statistics.ui->ListView1->topLevelItem(0)->text(1),
                      QString::fromLatin1(total));
            statistics.ui->Button1->click();
        });
        form->N73->trigger();
    }
}

TEST_F(TextCommandsTest, StatisticsOfAVanishedFileShowOnlyTheCaptions) {
    const QString path = WriteFile("gone.txt", "text");
    form->OpenFile(path);
    // Removed after opening, so the text is still in the editor but the file can no longer be read
    // for the statistics.
    QFile::remove(path);
    dialogs->modalActions.push_back([](QDialog& dialog) {
        auto& statistics = dynamic_cast<TStatFrm&>(dialog);
        EXPECT_EQ(statistics.ui->ListView1->topLevelItem(0)->text(1), QString());
        EXPECT_EQ(statistics.ui->ListView1->topLevelItem(8)->text(0), QStringLiteral("Строк"));
        dialog.reject();
    });
    form->N73->trigger();
    // Exactly one message, checked with ASSERT because the next line reads the first element.
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("файл или папка не найдены")))
        << dialogs->messages[0].text.toStdString();
}

}  // namespace
}  // namespace nbx::test
