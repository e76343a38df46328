// The command vocabulary: actions, menus, bars, view switches, hints, About.
#include "app/about.h"
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "platform/registry_store.h"
#include "settings/settings_defaults.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QPointer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>

namespace nbx::test {
namespace {

class VocabularyTest : public WindowTest {
  protected:
    RegistryKey Key() const { return SettingsKey(); }
};

TEST_F(VocabularyTest, ActionListHoldsEveryCommandInItsOrder) {
    TForm1 form({});
    struct Row {
        const char* name;
        const char* category;
        const char* caption;
        const char* tip;
        const char* status;
        QList<QKeySequence> shortcuts;
        bool enabled;
    };
    const QKeySequence none;
    const Row rows[] = {
        {"ECut",
         "Edit",
         "Вырезать",
         "Вырезать",
         "Удалить текст в буфер",
         {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
         false},
        {"ECopy",
         "Edit",
         "Копировать",
         "Копировать",
         "Копировать выделенный текст в буфер",
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)},
         false},
        {"EPaste",
         "Edit",
         "Вставить",
         "Вставить",
         "Вставить текст из бфера",
         {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
         true},
        {"EnWin1", "Encoding", "Win1251", "Кодировка Win1251", "Кодировка Win1251", {}, true},
        {"ESelectAll",
         "Edit",
         "Выделить все",
         "Выделить все",
         "Выделить весь текст",
         {QKeySequence(Qt::CTRL | Qt::Key_A)},
         true},
        {"EDelete",
         "Edit",
         "Удалить",
         "Удалить",
         "Удалить выделенный фрагмент",
         {QKeySequence(Qt::CTRL | Qt::Key_Delete)},
         false},
        {"EUndo",
         "Edit",
         "Отменить",
         "Отменить",
         "Отмена последнего действия",
         {QKeySequence(Qt::CTRL | Qt::Key_Z)},
         false},
        {"ERedo", "Edit", "Повторить", "Повтор", "Отмена отмены", {}, false},
        {"FNew",
         "File",
         "Создать",
         "Создать",
         "Создать новый файл",
         {QKeySequence(Qt::CTRL | Qt::Key_N)},
         true},
        {"FOpen",
         "File",
         "Открыть",
         "Открыть",
         "Открыть файл с диска",
         {QKeySequence(Qt::CTRL | Qt::Key_O)},
         true},
        {"FSave",
         "File",
         "Сохранить",
         "Сохранить",
         "Сохранить текст в файл",
         {QKeySequence(Qt::CTRL | Qt::Key_S)},
         true},
        {"EnAutoWin",
         "Encoding",
         "Авто",
         "Авто -> Win",
         "Определить кодировку и преобразовать текст в Win1251",
         {},
         true},
        {"EnDos", "Encoding", "Dos866", "Dos -> Win", "Преобразование cp866 -> Win1251", {}, true},
        {"EnKoi", "Encoding", "KOI-8", "Koi8 -> Win", "", {}, true},
        {"FPrint", "File", "Печать...", "", "", {QKeySequence(Qt::CTRL | Qt::Key_P)}, false},
        {"VStd", "View", "Стандартная", "", "", {}, true},
        {"VFormat", "View", "Форматирование", "", "", {}, true},
        {"VStatBar", "View", "Строка состояния", "", "", {}, true},
        {"VMenu", "View", "Меню", "", "", {}, true},
        {"EFind",
         "Edit",
         "Найти...",
         "Найти",
         "Искать текст",
         {QKeySequence(Qt::CTRL | Qt::Key_F)},
         true},
        {"EReplace",
         "Edit",
         "Заменить...",
         "Заменить",
         "Заменить",
         {QKeySequence(Qt::CTRL | Qt::Key_R)},
         true},
        {"EFindNext", "Edit", "Найти далее", "", "", {QKeySequence(Qt::Key_F3)}, true},
        {"IDTime", "insert", "Текущие дата и время", "", "", {QKeySequence(Qt::Key_F5)}, true},
        {"EnUpper",
         "Encoding",
         "К верхнему регистру",
         "Преобразовать текст к верхнему регистру",
         "Преобразовать текст к верхнему регистру",
         {},
         true},
        {"EnLower",
         "Encoding",
         "К нижнему регистру",
         "Преобразовать текст к нижнему регистру",
         "Преобразовать текст к нижнему регистру",
         {},
         true},
        {"EnDelRet",
         "Encoding",
         "Удалить ненужные переводы строк",
         "Удадить ненужные переводы строк",
         "Удадить ненужные переводы строк",
         {},
         true},
        {"EnUnicode", "Encoding", "Unicode", "В виде Unicode", "В виде Unicode", {}, true},
        {"EnRtf",
         "Encoding",
         "Plain text",
         "Отобразить текст как RTF",
         "Отобразить текст как RTF",
         {QKeySequence(Qt::Key_F9)},
         true},
        {"VEncodings", "View", "Кодировки", "", "", {}, true},
        {"EnHtlm",
         "Encoding",
         "HTML Preview",
         "В виде html ",
         "В виде html ",
         {QKeySequence(Qt::CTRL | Qt::Key_F9)},
         true},
    };
    form.UpdateActions();
    ASSERT_EQ(form.ActionList1.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const QAction* action = form.ActionList1[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(action->objectName(), QLatin1String(row.name));
        EXPECT_EQ(action->property("category").toString(), QLatin1String(row.category));
        EXPECT_EQ(action->text(), QString::fromUtf8(row.caption));
        if (*row.tip) {
            EXPECT_EQ(action->toolTip(), QString::fromUtf8(row.tip));
        }
        EXPECT_EQ(action->statusTip(), QString::fromUtf8(row.status));
        EXPECT_EQ(action->shortcuts(), row.shortcuts);
        // Paste follows the clipboard.
        EXPECT_EQ(action->isEnabled(),
                  action == form.EPaste ? TVxRichEdit::ClipboardHasText() : row.enabled);
        EXPECT_FALSE(action->icon().isNull() && action->property("imageIndex").toInt() >= 0);
    }
}

TEST_F(VocabularyTest, MenusHoldTheirItems) {
    TForm1 form({});
    ASSERT_EQ(form.MainMenu1.size(), 7u);
    QStringList titles;
    for (QMenu* menu : form.MainMenu1) {
        titles << menu->title();
    }
    EXPECT_EQ(titles,
              QStringList({"Файл", "Правка", "Вид", "Вставка", "Сервис", "Текст", "Справка"}));
    // "Копировать" twice in "Правка", once in the editor's menu.
    int copies = 0;
    for (const QAction* item : form.MainMenu1[1]->actions()) {
        copies += item->text() == QStringLiteral("Копировать");
    }
    EXPECT_EQ(copies, 2);
    copies = 0;
    for (const QAction* item : form.PopupMenu2->actions()) {
        copies += item->text() == QStringLiteral("Копировать");
    }
    EXPECT_EQ(copies, 1);
    EXPECT_FALSE(form.FPrint->isEnabled());
    // The menu shows through the menu bar only: one button per menu.
    int buttons = 0;
    for (const QToolButton* button : form.MenuBar1->findChildren<QToolButton*>()) {
        buttons += button->menu() != nullptr;
    }
    EXPECT_EQ(buttons, 7);
    EXPECT_EQ(form.menuWidget(), nullptr);
}

TEST_F(VocabularyTest, TheBarsMenuOpensEveryTimeFromTheBarsAndTheStatusLine) {
    TForm1 form({});
    form.show();
    const QPointer<QMenu> menu = form.PopupMenu1;
    // The empty end of the first bar row, then a bar, then the status line.
    const QPoint places[] = {
        QPoint(form.width() - 5, form.MenuBar1->geometry().center().y()),
        form.ToolBar1->geometry().center(),
        QPoint(form.width() - 5, form.MenuBar1->geometry().center().y()),
    };
    for (const QPoint& at : places) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, form.mapToGlobal(at));
        QApplication::sendEvent(&form, &event);
        ASSERT_FALSE(menu.isNull());
        EXPECT_TRUE(menu->isVisible());
        menu->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(menu.isNull());
    }
    for (int i = 0; i < 2; ++i) {
        emit form.NewStatusBar1->customContextMenuRequested(QPoint(5, 5));
        ASSERT_FALSE(menu.isNull());
        EXPECT_TRUE(menu->isVisible());
        menu->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Over the editor the bars' menu stays shut.
    const QPoint inEditor = form.ClientArea->geometry().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, inEditor, form.mapToGlobal(inEditor));
    QApplication::sendEvent(&form, &event);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(VocabularyTest, HidingTheMenuIsStoredAndTheBarsMenuStillReachesIt) {
    {
        TForm1 form({});
        form.show();
        form.VMenu->trigger();
        EXPECT_TRUE(form.MenuBar1->isHidden());
        EXPECT_FALSE(form.VMenu->isChecked());
        EXPECT_EQ(Key().ReadInteger("MenuBar"), 0);
        EXPECT_TRUE(form.PopupMenu1->actions().contains(form.VMenu));
        EXPECT_EQ(form.PopupMenu1->actions().last()->objectName(), QStringLiteral("N68"));
        // Alt+X belongs to the window, so it works without the menu.
        EXPECT_TRUE(form.actions().contains(form.N7));
        EXPECT_EQ(form.N7->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
        form.close();
    }
    TForm1 again({});
    again.show();
    EXPECT_TRUE(again.MenuBar1->isHidden());
    EXPECT_FALSE(again.VMenu->isChecked());
    EXPECT_TRUE(again.ToolBar1->isVisible());
}

TEST_F(VocabularyTest, WordWrapIsStoredAtOnce) {
    {
        TForm1 form({});
        form.N35->trigger();
        EXPECT_TRUE(form.redit->WordWrap());
        EXPECT_EQ(Key().ReadInteger("WordWrap"), 1);
    }
    TForm1 again({});
    EXPECT_TRUE(again.N35->isChecked());
    EXPECT_TRUE(again.redit->WordWrap());
}

TEST_F(VocabularyTest, HintOfTheNewButtonGoesToTheFirstPanel) {
    TForm1 form({});
    form.show();
    QWidget* button = form.ToolBar1->widgetForAction(form.FNew);
    ASSERT_NE(button, nullptr);
    QStatusTipEvent tip(form.FNew->statusTip());
    QApplication::sendEvent(button, &tip);
    EXPECT_EQ(form.NewStatusBar1->Panels(0).Text, QStringLiteral("Создать новый файл"));
}

TEST_F(VocabularyTest, AboutBoxShowsAndCloses) {
    TForm1 form({});
    dialogs->modalActions.push_back([](QDialog& dialog) {
        auto& about = dynamic_cast<TAboutForm&>(dialog);
        EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе Norbix"));
        EXPECT_EQ(about.size(), QSize(491, 206));
        EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(about.findChild<QLabel*>("Label1")->text(), QStringLiteral("Norbix v4.1"));
        about.findChild<QPushButton*>("Button1")->click();
        EXPECT_EQ(about.result(), QDialog::Accepted);
    });
    form.N45->trigger();
}

TEST_F(VocabularyTest, BarPlacesAreStoredAtCloseAndKeptAtTheNextStart) {
    {
        TForm1 form({});
        form.show();
        EXPECT_FALSE(Key().ValueExists("Panels"));
        form.close();
    }
    ASSERT_TRUE(Key().ValueExists("Panels"));
    // The formatting bar moved to a row of its own below the others.
    auto record = Key().ReadBinary("Panels");
    ASSERT_EQ(record->size(), 64u);
    (*record)[8] = 120;  // ToolBar2's top
    Key().WriteBinary("Panels", *record);
    TForm1 form({});
    form.show();
    QApplication::processEvents();
    EXPECT_GT(form.ToolBar2->y(), form.ToolBar1->y());
    EXPECT_EQ(form.ToolBar3->y(), form.ToolBar1->y());
    EXPECT_LT(form.MenuBar1->y(), form.ToolBar1->y());
}

}  // namespace
}  // namespace nbx::test
