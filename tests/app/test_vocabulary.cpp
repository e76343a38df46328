// The command vocabulary: actions, menus, bars, view switches, hints, About.
#include "app/about.h"
#include "app/actions.h"
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "platform/registry_store.h"
#include "settings/settings_defaults.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <map>

namespace nbx::test {
namespace {

class VocabularyTest : public WindowTest {
  protected:
    RegistryKey Key() const { return SettingsKey(); }
};

// The object names of a menu's or bar's items in order: "-" for a
// separator, a submenu by its own name.
QStringList ItemNames(const QList<QAction*>& items) {
    QStringList names;
    for (const QAction* item : items) {
        names << (item->isSeparator() ? QStringLiteral("-")
                  : item->menu()      ? item->menu()->objectName()
                                      : item->objectName());
    }
    return names;
}

TEST_F(VocabularyTest, ActionListHoldsEveryCommandInItsOrderAndCategory) {
    TForm1 form({});
    const std::pair<const char*, const char*> rows[] = {
        {"ECut", "Edit"},        {"ECopy", "Edit"},        {"EPaste", "Edit"},
        {"EnWin1", "Encoding"},  {"ESelectAll", "Edit"},   {"EDelete", "Edit"},
        {"EUndo", "Edit"},       {"ERedo", "Edit"},        {"FNew", "File"},
        {"FOpen", "File"},       {"FSave", "File"},        {"EnAutoWin", "Encoding"},
        {"EnDos", "Encoding"},   {"EnKoi", "Encoding"},    {"FPrint", "File"},
        {"VStd", "View"},        {"VFormat", "View"},      {"VStatBar", "View"},
        {"VMenu", "View"},       {"EFind", "Edit"},        {"EReplace", "Edit"},
        {"EFindNext", "Edit"},   {"IDTime", "insert"},     {"EnUpper", "Encoding"},
        {"EnLower", "Encoding"}, {"EnDelRet", "Encoding"}, {"EnUnicode", "Encoding"},
        {"EnRtf", "Encoding"},   {"VEncodings", "View"},   {"EnHtlm", "Encoding"},
    };
    ASSERT_EQ(form.ActionList1.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const QAction* action = form.ActionList1[i];
        EXPECT_EQ(action->objectName(), QLatin1String(rows[i].first));
        EXPECT_EQ(action->property("category").toString(), QLatin1String(rows[i].second));
        // Every image number has its picture.
        EXPECT_FALSE(action->icon().isNull() && action->property("imageIndex").toInt() >= 0)
            << rows[i].first;
    }
    // A hint is a tool tip and a status text; one text serves both.
    EXPECT_EQ(form.ECut->toolTip(), QStringLiteral("Вырезать"));
    EXPECT_EQ(form.ECut->statusTip(), QStringLiteral("Удалить текст в буфер"));
    EXPECT_EQ(form.EnUnicode->toolTip(), QStringLiteral("В виде Unicode"));
    EXPECT_EQ(form.EnUnicode->statusTip(), QStringLiteral("В виде Unicode"));
    // Items standing for an action show its shortcut; Find Next has a hint of its own.
    EXPECT_TRUE(nbx::FindAction(form, "N48")->text().endsWith(QStringLiteral("\tCtrl+P")));
    EXPECT_EQ(nbx::FindAction(form, "N48")->statusTip(), QStringLiteral("Печать"));
    EXPECT_TRUE(form.N33->text().endsWith(QStringLiteral("\tCtrl+C")));
    EXPECT_EQ(form.EFindNext->statusTip(), QStringLiteral("Повторить операцию поиска/замены"));
}

TEST_F(VocabularyTest, NoShortcutIsUsedTwice) {
    TForm1 form({});
    std::map<QString, QString> owners;
    int shortcuts = 0;
    for (const QAction* action : form.findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts()) {
            ++shortcuts;
            const auto [at, added] = owners.emplace(key.toString(), action->objectName());
            EXPECT_TRUE(added) << key.toString().toStdString() << " of "
                               << action->objectName().toStdString() << " and "
                               << at->second.toStdString();
        }
    }
    EXPECT_GT(shortcuts, 15);
}

TEST_F(VocabularyTest, MenusAndBarsHoldTheirItemsInOrder) {
    TForm1 form({});
    const std::pair<const char*, QStringList> menus[] = {
        {"N1", {"FNew", "FOpen", "N8", "FSave", "N5", "-", "N48", "-", "N7"}},
        {"N9",
         {"EUndo", "ERedo", "-", "ECut", "ECopy", "EPaste", "N33", "ESelectAll", "EDelete", "-",
          "EFind", "EReplace", "EFindNext", "-", "N25"}},
        {"N10", {"N29", "VStatBar", "VMenu", "-", "N28", "-", "N35", "N36"}},
        {"N29", {"VStd", "VFormat", "VEncodings"}},
        {"N11", {"IDTime", "N38", "N39"}},
        {"N26", {"N27", "pascal1", "N73"}},
        {"N12",
         {"EnDelRet", "RusEng1", "EngRus1", "-", "EnAutoWin", "EnWin1", "EnDos", "EnKoi",
          "EnUnicode", "Dsltktyysqntrcn1", "LineEnds1", "-", "EnRtf", "EnHtlm", "-", "EnUpper",
          "EnLower"}},
        {"Dsltktyysqntrcn1", {"WinKoi1", "WinDos1", "KoiWin1", "DosWin1", "KoiDos1", "DosKoi1"}},
        {"LineEnds1", {"LineEndLf1", "LineEndCrLf1", "LineEndCr1"}},
        {"N13", {"N43", "-", "N45"}},
        {"PopupMenu1", {"VStd", "VFormat", "VEncodings", "VStatBar", "VMenu", "-", "N68"}},
        {"PopupMenu2",
         {"N53", "N54", "EUndo", "ERedo", "-", "FOpen", "-", "ECut", "ECopy", "EPaste",
          "ESelectAll", "EDelete", "-", "N65", "N66"}},
        {"N53", {"EnWin1", "EnDos", "EnKoi", "EnUnicode", "EnAutoWin"}},
        {"N54", {"ObjectPascal1"}},
    };
    for (const auto& [name, items] : menus) {
        const auto* menu = form.findChild<QMenu*>(QLatin1String(name));
        ASSERT_NE(menu, nullptr) << name;
        EXPECT_EQ(ItemNames(menu->actions()), items) << name;
    }
    QStringList titles;
    for (QMenu* menu : form.MainMenu1) {
        titles << menu->title().remove(QLatin1Char('&'));
    }
    EXPECT_EQ(titles,
              QStringList({"Файл", "Правка", "Вид", "Вставка", "Сервис", "Текст", "Справка"}));
    EXPECT_EQ(ItemNames(form.ToolBar1->actions()),
              QStringList({"FNew", "FOpen", "FSave", "-", "FPrint", "-", "EUndo", "ERedo", "-",
                           "ECut", "ECopy", "EPaste", "-", "ToolButton13", "ToolButton14"}));
    EXPECT_EQ(ItemNames(form.ToolBar3->actions()),
              QStringList(
                  {"EnAutoWin", "EnWin1", "EnKoi", "EnDos", "EnUnicode", "-", "EnRtf", "EnHtlm"}));
    // The menu shows through the menu bar on its band only.
    QStringList shown;
    for (const QAction* item : form.MainMenuBar->actions()) {
        shown << item->menu()->objectName();
    }
    EXPECT_EQ(shown, QStringList({"N1", "N9", "N10", "N11", "N26", "N12", "N13"}));
    EXPECT_EQ(form.MainMenuBar->parentWidget(), form.MenuBar1);
    EXPECT_EQ(form.menuWidget(), nullptr);
}

// The commands run from where the user finds them: a bar's button, and a
// menu item chosen with the keyboard.
TEST_F(VocabularyTest, ButtonsAndMenuItemsRunTheirCommand) {
    TForm1 form({});
    form.show();
    form.redit->SetText("text");
    form.redit->SetModified(false);
    auto* newButton = qobject_cast<QToolButton*>(form.ToolBar1->widgetForAction(form.FNew));
    ASSERT_NE(newButton, nullptr);
    newButton->click();
    EXPECT_EQ(form.redit->Text(), "");

    QAction* about = nbx::FindAction(form, "ToolButton14");
    int shown = 0;
    dialogs->modalActions.push_back([&](QDialog& dialog) {
        ++shown;
        dialog.reject();
    });
    qobject_cast<QToolButton*>(form.ToolBar1->widgetForAction(about))->click();
    EXPECT_EQ(shown, 1);

    form.redit->SetText("text");
    form.redit->SetModified(false);
    QMenu* file = form.MainMenu1.front();
    file->popup(form.mapToGlobal(QPoint(10, 10)));
    file->setActiveAction(form.FNew);
    QTest::keyClick(file, Qt::Key_Return);
    EXPECT_EQ(form.redit->Text(), "");
}

// Tab types a tab in the editor; F6 and Ctrl+Tab go round the editor and the
// font and size boxes.
TEST_F(VocabularyTest, FocusGoesRoundTheEditorAndTheFontBoxes) {
    TForm1 form({});
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.redit->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(form.redit->Text(), "\t");
    const auto focusIn = [](QWidget* widget) {
        QWidget* focused = QApplication::focusWidget();
        return focused == widget || widget->isAncestorOf(focused);
    };
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F6, Qt::KeyboardModifiers()},
          std::pair{Qt::Key_Tab, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        EXPECT_TRUE(focusIn(form.cfonts)) << key;
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        EXPECT_TRUE(focusIn(form.csize)) << key;
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        EXPECT_TRUE(focusIn(form.redit)) << key;
    }
    EXPECT_EQ(form.redit->Text(), "\t");
}

// What enables a command follows the state it depends on.
TEST_F(VocabularyTest, UpdateHandlersFollowTheState) {
    TForm1 form({});
    form.show();
    form.redit->SetText("some text");
    form.UpdateActions();
    for (QAction* action :
         {form.ECut, form.ECopy, form.EDelete, form.N33, form.EUndo, form.ERedo, form.FPrint}) {
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    }
    EXPECT_TRUE(form.EnRtf->isEnabled());
    EXPECT_TRUE(form.EnHtlm->isEnabled());
    form.redit->SelectAll();
    form.UpdateActions();
    for (QAction* action : {form.ECut, form.ECopy, form.EDelete, form.N33}) {
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    }
    form.ECut->trigger();
    form.UpdateActions();
    EXPECT_TRUE(form.EUndo->isEnabled());
    EXPECT_FALSE(form.ERedo->isEnabled());
    form.EUndo->trigger();
    form.UpdateActions();
    EXPECT_TRUE(form.ERedo->isEnabled());
    form.EnRtf->trigger();
    form.UpdateActions();
    EXPECT_FALSE(form.EnRtf->isEnabled());
    EXPECT_TRUE(form.EnHtlm->isEnabled());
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
