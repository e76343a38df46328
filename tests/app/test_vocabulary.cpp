// The command vocabulary: actions, menus, bars, view switches, hints, About.
#include "app/about.h"
#include "app/actions.h"
#include "app/main.h"
#include "codepage/norbixcore/NorbixLib.hpp"
#include "editor/VxRichEdit.h"
#include "editor/VxStatusBar.h"
#include "editor/document.h"
#include "platform/find_dialog.h"
#include "platform/registry_store.h"
#include "settings/settings_defaults.h"
#include "tests/support/iconv_text.h"
#include "tests/support/russian_sample.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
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

    // Every question a command may ask is answered to go ahead: a file to
    // open, No to saving first and to "only the selection", a printout into
    // Printout(); the program's own windows are noted in windowsShown and
    // closed.
    void GoAheadWithEverything(const QString& fileToOpen) {
        dialogs->messageAnswers.assign(3, kButtonNo);
        dialogs->openAnswers.assign(1, FileDialogAnswer{.path = fileToOpen});
        dialogs->saveAnswers.assign(1, std::nullopt);
        dialogs->colorAnswers.assign(1, std::nullopt);
        dialogs->fontAnswers.assign(1, std::nullopt);
        dialogs->printAnswers.assign(1, Printout());
        dialogs->modalActions.assign(2, [this](QDialog& dialog) {
            windowsShown << QString::fromLatin1(dialog.metaObject()->className());
            dialog.reject();
        });
    }
    QString Printout() const { return PathOf(QStringLiteral("printout.pdf")); }
    void ForgetUnusedAnswers() {
        dialogs->messageAnswers.clear();
        dialogs->openAnswers.clear();
        dialogs->saveAnswers.clear();
        dialogs->colorAnswers.clear();
        dialogs->fontAnswers.clear();
        dialogs->printAnswers.clear();
        dialogs->modalActions.clear();
    }

    QStringList windowsShown;
};

// The commands of the window, as made from the rows.
std::vector<QAction*> Commands(const TForm1& form) {
    std::vector<QAction*> commands;
    for (QAction* action : form.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!action->objectName().isEmpty() && !action->menu()) {
            commands.push_back(action);
        }
    }
    return commands;
}

// The buttons of the find and replace dialogs, which stay open beside the
// window, pressed for a text the document holds.
void PressTheSearchButtons(TForm1& form, const QString& found) {
    for (FindReplaceDialog* dialog : {form.FindDialog1, form.ReplaceDialog1}) {
        dialog->FindEdit->setText(found);
        dialog->FindNextButton->click();
    }
    form.ReplaceDialog1->ReplaceEdit->setText(QStringLiteral("другой"));
    form.ReplaceDialog1->ReplaceButton->click();
    form.ReplaceDialog1->ReplaceAllButton->click();
}

// Commands that leave the program or open the desktop's browser.
const QStringList kCommandsGoingOut = {"N7", "N43", "ToolButton13"};
// The window that counts the whole text on show, and the one that changes
// the settings a conversion reads.
const QString kStatisticsWindow = QStringLiteral("TStatFrm");
const QString kOptionsWindow = QStringLiteral("TParamForm");

TEST_F(VocabularyTest, EveryCommandIsReachableAndEveryItemIsACommand) {
    TForm1 form({});
    const std::vector<QAction*> commands = Commands(form);
    ASSERT_GT(commands.size(), 60u);
    for (const QAction* action : commands) {
        const std::string name = action->objectName().toStdString();
        const QList<QObject*> places = action->associatedObjects();
        const bool placed = std::any_of(places.begin(), places.end(), [](const QObject* place) {
            return qobject_cast<const QMenu*>(place) || qobject_cast<const QToolBar*>(place);
        });
        EXPECT_TRUE(placed || !action->shortcuts().isEmpty()) << name;
        EXPECT_FALSE(action->icon().isNull() && action->property("imageIndex").toInt() >= 0)
            << name;
    }
    std::vector<QWidget*> holders = {form.ToolBar1, form.ToolBar3};
    for (QMenu* menu : form.findChildren<QMenu*>()) {
        holders.push_back(menu);
    }
    for (const QWidget* holder : holders) {
        for (QAction* item : holder->actions()) {
            if (!item->isSeparator() && !item->menu() && holder != form.recent) {
                EXPECT_NE(std::find(commands.begin(), commands.end(), item), commands.end())
                    << holder->objectName().toStdString() << ": "
                    << item->objectName().toStdString();
            }
        }
    }
    for (const QAction* action : form.ActionList1) {
        EXPECT_EQ(std::count(form.ActionList1.begin(), form.ActionList1.end(), action), 1);
    }
    // A hint is a tool tip and a status text; one text serves both.
    EXPECT_EQ(form.ECut->toolTip(), QStringLiteral("Вырезать"));
    EXPECT_EQ(form.ECut->statusTip(), QStringLiteral("Удалить текст в буфер"));
    EXPECT_EQ(form.EnUnicode->toolTip(), QStringLiteral("В виде Unicode"));
    EXPECT_EQ(form.EnUnicode->statusTip(), QStringLiteral("В виде Unicode"));
}

// While a conversion runs the event loop runs inside it: each command the
// user can reach then is triggered, every question answered to go ahead.
// None may change the text, load another or take the document's file away,
// or the conversion's result would land over it; none may count or print
// the text that result is to replace, or change the settings it reads.
TEST_F(VocabularyTest, NoCommandInterleavesWithARunningConversion) {
    TForm1 form({});
    form.show();
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += Iconv("UTF-8", "CP1251", kRussianParagraph);
    }
    const QString path = WriteFile("first.txt", text);
    const QString other = WriteFile("other.txt", "other text");
    form.OpenFile(path);
    ASSERT_EQ(form.redit->Text(), text);
    form.EReplace->trigger();
    int triggered = 0;
    bool done = false;
    QObject::connect(form.Gauge1, &QProgressBar::valueChanged, &form, [&] {
        if (done || form.ConversionsRunning == 0) {
            return;
        }
        done = true;
        form.UpdateActions();
        for (QAction* action : Commands(form)) {
            if (!action->isEnabled() || kCommandsGoingOut.contains(action->objectName())) {
                continue;
            }
            GoAheadWithEverything(other);
            action->trigger();
            ForgetUnusedAnswers();
            ++triggered;
            const std::string name = action->objectName().toStdString();
            EXPECT_EQ(form.Document.fileName.toStdString(), path.toStdString()) << name;
            EXPECT_TRUE(form.redit->Text() == text) << name;
            EXPECT_FALSE(QFile::exists(Printout())) << name;
            EXPECT_FALSE(windowsShown.contains(kStatisticsWindow)) << name;
            EXPECT_FALSE(windowsShown.contains(kOptionsWindow)) << name;
            windowsShown.clear();
        }
        PressTheSearchButtons(form, QStringLiteral("семья"));
        EXPECT_TRUE(form.redit->Text() == text);
    });
    form.EnDos->trigger();
    ASSERT_TRUE(done);
    EXPECT_GT(triggered, 10);
    EXPECT_EQ(form.Document.fileName.toStdString(), path.toStdString());
    EXPECT_TRUE(form.redit->Text() == lib::DosToWin(text, form.DrawDosTables));
    form.UpdateActions();
    form.EUndo->trigger();
    EXPECT_TRUE(form.redit->Text() == text);
}

// The HTML view's page hides the editor: each command the user can reach
// over it is triggered, every question answered to go ahead. While the page
// stays, the hidden text, its selection and its modified flag stay too, and
// nothing counts or prints that text in place of the page on show.
TEST_F(VocabularyTest, NoCommandChangesOrSelectsTheTextThePageHides) {
    TForm1 form({});
    form.show();
    const QString other = WriteFile("other.txt", "other text");
    form.redit->SetText("the whole text");
    form.redit->SetModified(false);
    int triggered = 0;
    for (QAction* action : Commands(form)) {
        if (!form.PageShown()) {
            form.UpdateActions();
            form.EnHtlm->trigger();
            ASSERT_TRUE(form.PageShown()) << action->objectName().toStdString();
        }
        form.UpdateActions();
        if (!action->isEnabled() || kCommandsGoingOut.contains(action->objectName())) {
            continue;
        }
        const std::string text = form.redit->Text();
        const std::int32_t start = form.redit->SelStart();
        const std::int32_t length = form.redit->SelLength();
        const bool modified = form.redit->Modified();
        GoAheadWithEverything(other);
        action->trigger();
        ForgetUnusedAnswers();
        ++triggered;
        const std::string name = action->objectName().toStdString();
        EXPECT_FALSE(QFile::exists(Printout())) << name;
        EXPECT_FALSE(windowsShown.contains(kStatisticsWindow)) << name;
        windowsShown.clear();
        if (form.PageShown()) {
            EXPECT_TRUE(form.redit->Text() == text) << name;
            EXPECT_EQ(form.redit->SelStart(), start) << name;
            EXPECT_EQ(form.redit->SelLength(), length) << name;
            EXPECT_EQ(form.redit->Modified(), modified) << name;
        }
    }
    EXPECT_GT(triggered, 20);

    if (!form.PageShown()) {
        form.UpdateActions();
        form.EnHtlm->trigger();
    }
    const std::string text = form.redit->Text();
    const std::int32_t start = form.redit->SelStart();
    PressTheSearchButtons(form, QString::fromStdString(text.substr(0, 3)));
    EXPECT_TRUE(form.redit->Text() == text);
    EXPECT_EQ(form.redit->SelStart(), start);
    EXPECT_EQ(form.redit->SelLength(), 0);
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

TEST_F(VocabularyTest, TheMainMenuShowsOnTheMenuBarOfItsBand) {
    TForm1 form({});
    QStringList titles;
    for (QMenu* menu : form.MainMenu1) {
        titles << menu->title().remove(QLatin1Char('&'));
    }
    EXPECT_EQ(titles,
              QStringList({"Файл", "Правка", "Вид", "Вставка", "Сервис", "Текст", "Справка"}));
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
         {form.ECut, form.ECopy, form.EDelete, form.N27, form.EUndo, form.ERedo}) {
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    }
    EXPECT_TRUE(form.EnRtf->isEnabled());
    EXPECT_TRUE(form.EnHtlm->isEnabled());
    form.redit->SelectAll();
    form.UpdateActions();
    for (QAction* action : {form.ECut, form.ECopy, form.EDelete, form.N27}) {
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
