// The editing commands of the main window, their shortcuts and update rules,
// the editor's menu and wheel scrolling.
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "editor/VxStatusBar.h"
#include "tests/support/window_test.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <map>
#include <string>
#include <vector>

namespace nbx::test {
namespace {

// Each test drives a freshly shown and active main window with synthesized key, mouse and wheel
// events, then reads back the text, the clipboard, the undo records and the open menu. Keys go to
// the widget from View(), while wheel turns and clicks go to its Viewport(). The enabled state of
// the actions is a snapshot taken by UpdateActions(), and a disabled action ignores its shortcut.
// So the usual order is to prepare text, selection and clipboard, call UpdateActions(), and only
// then send the key.
class EditCommandsTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        form_ = std::make_unique<TForm1>(QStringList());
        form_->show();
        form_->activateWindow();
        // Window shortcuts fire only in the active window. A fatal failure here also makes
        // googletest skip the test body, which would otherwise work on a window that cannot take
        // keys.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        form_->redit->setFocus();
        // The clipboard belongs to the application and outlives the form, so text left by an
        // earlier test would enable EPaste where a test expects it disabled.
        QGuiApplication::clipboard()->clear();
    }

    void TearDown() override {
        // Destroyed here and not with the fixture object, so that the window is gone before the
        // base class takes its own set-up down.
        form_.reset();
        WindowTest::TearDown();
    }

    // redit hands its focus to an inner widget. An event sent straight to a widget does not follow
    // the focus proxy, so the tests must address the inner one themselves.
    QWidget* View() { return form_->redit->focusProxy(); }
    // A scroll area gets its mouse and wheel input on the viewport, and the points used in the
    // tests are in the viewport's coordinates. The cast result is used unchecked, so View() has to
    // be a QAbstractScrollArea.
    QWidget* Viewport() { return qobject_cast<QAbstractScrollArea*>(View())->viewport(); }

    std::unique_ptr<TForm1> form_;
};

TEST_F(EditCommandsTest, ActionsCarryTheirCaptionsHintsAndShortcuts) {
    struct Case {
        // A pointer to member lets the table name an action without a form; it is bound to this
        // test's window inside the loop.
        QAction* TForm1::*action;
        const char* name;
        const char* caption;
        // Kept apart from the caption because the two can differ: ERedo has "Повторить" as caption
        // and "Повтор" as tip.
        const char* tip;
        const char* status;
        // Compared as a list, so the order counts too: the first sequence is the action's primary
        // shortcut, which is the one menus show.
        QList<QKeySequence> keys;
        int image;
    };
    const Case cases[] = {
        {&TForm1::ECut,
         "ECut",
         "Вырезать",
         "Вырезать",
         "Удалить текст в буфер",
         {QKeySequence(QStringLiteral("Ctrl+X")), QKeySequence(QStringLiteral("Shift+Del"))},
         0},
        {&TForm1::ECopy,
         "ECopy",
         "Копировать",
         "Копировать",
         "Копировать выделенный текст в буфер",
         {QKeySequence(QStringLiteral("Ctrl+C")), QKeySequence(QStringLiteral("Ctrl+Ins"))},
         1},
        {&TForm1::EPaste,
         "EPaste",
         "Вставить",
         "Вставить",
         "Вставить текст из бфера",
         {QKeySequence(QStringLiteral("Ctrl+V")), QKeySequence(QStringLiteral("Shift+Ins"))},
         2},
        {&TForm1::ESelectAll,
         "ESelectAll",
         "Выделить все",
         "Выделить все",
         "Выделить весь текст",
         {QKeySequence(QStringLiteral("Ctrl+A"))},
         -1},
        {&TForm1::EDelete,
         "EDelete",
         "Удалить",
         "Удалить",
         "Удалить выделенный фрагмент",
         {QKeySequence(QStringLiteral("Ctrl+Del"))},
         5},
        {&TForm1::EUndo,
         "EUndo",
         "Отменить",
         "Отменить",
         "Отмена последнего действия",
         {QKeySequence(QStringLiteral("Ctrl+Z"))},
         3},
        {&TForm1::ERedo,
         "ERedo",
         "Повторить",
         "Повтор",
         "Отмена отмены",
         {QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))},
         4},
    };
    for (const Case& c : cases) {
        const QAction* action = form_.get()->*c.action;
        // Fatal, because the lines below dereference the pointer.
        ASSERT_NE(action, nullptr) << c.name;
        EXPECT_EQ(action->objectName(), QString::fromLatin1(c.name));
        // The menus mark an access letter in the caption.
        EXPECT_EQ(QString(action->text()).remove(QLatin1Char('&')), QString::fromUtf8(c.caption))
            << c.name;
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(c.tip)) << c.name;
        EXPECT_EQ(action->statusTip(), QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(action->shortcuts(), c.keys) << c.name;
        EXPECT_EQ(action->property("category").toString(), QStringLiteral("Edit")) << c.name;
        EXPECT_EQ(action->property("imageIndex").toInt(), c.image) << c.name;
        // A shortcut works only once its action has been added to a widget; existing as a member
        // of the form is not enough.
        EXPECT_TRUE(form_->actions().contains(const_cast<QAction*>(action))) << c.name;
        // The lookup by name must end at the very same object, so the action has to sit in the
        // form's object tree under that name.
        EXPECT_EQ(form_->findChild<QAction*>(QString::fromLatin1(c.name)), action) << c.name;
    }
}

TEST_F(EditCommandsTest, ShortcutsInTheEditorRunTheCommands) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::string text;      // after the key, from "alpha beta" with "beta" selected
        QString clipboard;     // afterwards; it held "clip"
        std::int32_t records;  // undo records afterwards
    };
    // Cut and paste each leave one undo record, copying leaves none, and neither does EDelete,
    // although it changes the text just as cut does.
    const Case cases[] = {
        {"copy", Qt::Key_C, Qt::ControlModifier, "alpha beta", QStringLiteral("beta"), 0},
        {"copy, second key", Qt::Key_Insert, Qt::ControlModifier, "alpha beta",
         QStringLiteral("beta"), 0},
        {"cut", Qt::Key_X, Qt::ControlModifier, "alpha ", QStringLiteral("beta"), 1},
        {"cut, second key", Qt::Key_Delete, Qt::ShiftModifier, "alpha ", QStringLiteral("beta"), 1},
        {"paste", Qt::Key_V, Qt::ControlModifier, "alpha clip", QStringLiteral("clip"), 1},
        {"paste, second key", Qt::Key_Insert, Qt::ShiftModifier, "alpha clip",
         QStringLiteral("clip"), 1},
        {"delete", Qt::Key_Delete, Qt::ControlModifier, "alpha ", QStringLiteral("clip"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the count from zero, so the records found after the key are those of this command
        // alone.
        form_->redit->ClearHistory();
        form_->redit->SetText("alpha beta");
        form_->redit->SetSelStart(6);
        form_->redit->SetSelLength(4);
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        // Selection and clipboard were just set from code and no event loop has run since, so
        // without this call cut, copy or paste could still be disabled from before and the key
        // would do nothing.
        form_->UpdateActions();
        QTest::keyClick(View(), c.key, c.modifiers);
        EXPECT_EQ(form_->redit->Text(), c.text);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
        EXPECT_EQ(form_->redit->History().Count(), c.records);
        if (c.records == 1) {
            // The step holds the text before the command.
            form_->redit->Undo();
            EXPECT_EQ(form_->redit->Text(), "alpha beta");
        }
    }

    form_->redit->SetText("whole");
    QTest::keyClick(View(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form_->redit->SelText(), "whole");

    // Ctrl+A left everything selected, so SetSelText replaces the whole text: the step holds
    // "whole", the editor then holds "new", and Ctrl+Z has to bring "whole" back.
    form_->redit->BeginUndoStep();
    form_->redit->SetSelText("new");
    form_->UpdateActions();
    QTest::keyClick(View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form_->redit->Text(), "whole");
}

// Redo has two keys; Ctrl+Z with nothing left to undo keeps what Redo can
// bring back.
TEST_F(EditCommandsTest, RedoKeysAndAnUndoKeyWithNothingToUndo) {
    for (const auto redo : {QKeyCombination(Qt::CTRL | Qt::Key_Y),
                            QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}) {
        SCOPED_TRACE(QKeySequence(redo).toString().toStdString());
        form_->redit->ClearHistory();
        form_->redit->SetText("old");
        form_->redit->BeginUndoStep();
        // Nothing is selected and the caret is at the start, so this inserts: "old" becomes "new
        // old".
        form_->redit->SetSelText("new ");
        form_->UpdateActions();
        QTest::keyClick(View(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(form_->redit->Text(), "old");
        // The only step is used up, so this disables EUndo. The second Ctrl+Z therefore reaches
        // the editor with no command to take it, and must neither change the text nor lose the
        // step that Redo needs.
        form_->UpdateActions();
        QTest::keyClick(View(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(form_->redit->Text(), "old");
        form_->UpdateActions();
        QTest::keyClick(View(), redo.key(), redo.keyboardModifiers());
        EXPECT_EQ(form_->redit->Text(), "new old");
        EXPECT_FALSE(form_->redit->CanRedo());
    }
}

// Every Ctrl, Ctrl+Shift and Alt combination of a letter or a digit, sent to
// the editor in the window: only the commands that stand for the key change
// the text (cut, paste, a new document); the toolkit's own bindings do not.
TEST_F(EditCommandsTest, OnlyTheCommandsKeysChangeTheText) {
    // The selection set below starts at 3 and is 11 long, with a line break counting as two. It
    // covers "st line", CR, LF and "se", so cutting it joins "fir" to "cond line", and pasting
    // puts "clip" between them.
    const std::string text = "first line\r\nsecond line\r\nthird";
    // Keys absent from this map are expected to leave the text as it was, so a new command that
    // edits the text through one of these chords needs an entry here.
    const std::map<QString, std::string> changes = {
        {QStringLiteral("Ctrl+X"), "fircond line\r\nthird"},
        {QStringLiteral("Ctrl+V"), "firclipcond line\r\nthird"},
        {QStringLiteral("Ctrl+N"), ""},
    };
    std::vector<Qt::Key> keys;
    // Relies on Qt numbering the letter keys, and below the digit keys, without gaps. That gives
    // 36 keys, and 108 combinations with the three chords.
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key) {
        keys.push_back(static_cast<Qt::Key>(key));
    }
    for (int key = Qt::Key_0; key <= Qt::Key_9; ++key) {
        keys.push_back(static_cast<Qt::Key>(key));
    }
    for (const Qt::KeyboardModifiers chord :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier,
          Qt::KeyboardModifiers(Qt::AltModifier)}) {
        for (const Qt::Key key : keys) {
            // toString() gives the portable form by default, so names such as "Ctrl+X" match the
            // map on every platform.
            const QString name = QKeySequence(QKeyCombination(chord, key)).toString();
            SCOPED_TRACE(name.toStdString());
            form_->redit->ClearHistory();
            form_->redit->SetText(text);
            form_->redit->SetSelStart(3);
            form_->redit->SetSelLength(11);
            QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
            form_->UpdateActions();
            // The commands that ask first are answered "no".
            dialogs->openAnswers.push_back(std::nullopt);
            // One answer is queued for each kind of dialog, since the loop does not know which of
            // them a key will open.
            dialogs->saveAnswers.push_back(std::nullopt);
            dialogs->printAnswers.push_back(std::nullopt);
            QTest::keyClick(View(), key, chord);
            const auto change = changes.find(name);
            EXPECT_EQ(form_->redit->Text(), change == changes.end() ? text : change->second);
            // What the key opened is closed again: the menus, the search
            // dialogs, the window itself after Alt+X.
            while (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            }
            for (QWidget* window : QApplication::topLevelWidgets()) {
                // The main window is left out, and so are top-level widgets that are not visible
                // dialogs.
                if (window != form_.get() && qobject_cast<QDialog*>(window) &&
                    window->isVisible()) {
                    window->close();
                }
            }
            // Most keys open no dialog and leave their answers unused; without clearing, these
            // would pile up and be given to a later key.
            dialogs->openAnswers.clear();
            dialogs->saveAnswers.clear();
            dialogs->printAnswers.clear();
            // Alt+X closes the window, so it is shown, activated and focused anew after each key,
            // whether or not this one closed it.
            form_->show();
            form_->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
            form_->redit->setFocus();
        }
    }
}

// Alt with a letter, Latin or Cyrillic, with Shift or without, is a key for
// the menus: it types nothing and leaves the document unmodified.
TEST_F(EditCommandsTest, AltKeysNeverType) {
    form_->redit->SetText("text");
    // Gives a clean starting point, so that even an edit which ends in the same text would show up
    // as a modification.
    form_->redit->SetModified(false);
    const struct {
        // Qt numbers a letter key by the Unicode value of its capital, so 0x424 is the key of "Ф".
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* typed;
    } keys[] = {
        {Qt::Key_F, Qt::AltModifier, "f"},
        {Qt::Key_V, Qt::AltModifier, "v"},
        {Qt::Key_A, Qt::AltModifier, "a"},
        {Qt::Key(0x424), Qt::AltModifier, "ф"},
        {Qt::Key(0x410), Qt::AltModifier, "а"},
        {Qt::Key(0x412), Qt::AltModifier, "в"},
        {Qt::Key_1, Qt::AltModifier, "1"},
        {Qt::Key_Space, Qt::AltModifier, " "},
        {Qt::Key_F, Qt::AltModifier | Qt::ShiftModifier, "F"},
        {Qt::Key(0x424), Qt::AltModifier | Qt::ShiftModifier, "Ф"},
        {Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier, "!"},
    };
    for (const auto& k : keys) {
        // Built by hand so that the event carries the character together with Alt. Sent directly,
        // it passes by the shortcut handling, so the editor itself has to refuse the text.
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, QString::fromUtf8(k.typed));
        QApplication::sendEvent(View(), &press);
        QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, QString::fromUtf8(k.typed));
        QApplication::sendEvent(View(), &release);
        EXPECT_EQ(form_->redit->Text(), "text") << k.typed;
        EXPECT_FALSE(form_->redit->Modified()) << k.typed;
    }
    // Without Alt the same keys type.
    QTest::keyClick(View(), Qt::Key_F);
    // Shows that the view does accept typing; otherwise the checks above would pass for an editor
    // that ignores all keys. The "f" lands in front because the caret is still at the start.
    EXPECT_EQ(form_->redit->Text(), "ftext");
}

// Shift+F10 and the menu key open the editor's menu at the caret.
TEST_F(EditCommandsTest, TheEditorsMenuFromTheKeyboard) {
    form_->redit->SetText("line one\r\nline two");
    form_->redit->SetCaretPos({4, 1});
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
          std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()}}) {
        // The request carries the point (1, 1), which is away from the caret, so a menu opened at
        // the event's own position would fail the check below.
        if (key == Qt::Key_Menu) {
            // The platform turns the menu key into a keyboard context-menu request.
            QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                      View()->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(View(), &request);
        } else {
            QTest::keyClick(View(), key, modifiers);
        }
        ASSERT_TRUE(form_->PopupMenu2->isVisible()) << key;
        const auto* view = qobject_cast<QPlainTextEdit*>(View());
        // cursorRect() is in viewport coordinates, so it is mapped through the viewport and not
        // through the view, whose frame would shift the point.
        EXPECT_EQ(form_->PopupMenu2->pos(),
                  view->viewport()->mapToGlobal(view->cursorRect().bottomLeft()))
            << key;
        // The next key must open the menu by itself; left open, it would already be visible and
        // would take the key.
        form_->PopupMenu2->close();
    }
    EXPECT_EQ(form_->redit->Text(), "line one\r\nline two");
}

TEST_F(EditCommandsTest, UpdateRulesFollowSelectionClipboardAndHistory) {
    TVxRichEdit& edit = *form_->redit;
    edit.SetText("some text");
    form_->UpdateActions();
    // No selection, an empty clipboard and an empty history leave only ESelectAll enabled.
    EXPECT_FALSE(form_->ECut->isEnabled());
    EXPECT_FALSE(form_->ECopy->isEnabled());
    EXPECT_FALSE(form_->EDelete->isEnabled());
    EXPECT_FALSE(form_->EPaste->isEnabled());
    EXPECT_FALSE(form_->EUndo->isEnabled());
    EXPECT_FALSE(form_->ERedo->isEnabled());
    EXPECT_TRUE(form_->ESelectAll->isEnabled());

    edit.SetSelLength(4);
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    // Starting a step is enough to enable Undo, even though no edit follows it.
    edit.BeginUndoStep();
    form_->UpdateActions();
    EXPECT_TRUE(form_->ECut->isEnabled());
    EXPECT_TRUE(form_->ECopy->isEnabled());
    EXPECT_TRUE(form_->EDelete->isEnabled());
    EXPECT_TRUE(form_->EPaste->isEnabled());
    EXPECT_TRUE(form_->EUndo->isEnabled());
    EXPECT_FALSE(form_->ERedo->isEnabled());

    // The rules run by themselves whenever the event loop waits.
    edit.Undo();
    edit.SetSelLength(0);
    QGuiApplication::clipboard()->clear();
    // UpdateActions() is not called on purpose here. The 20 ms timer lets the loop go idle at
    // least once before it quits, and the update must happen in that time.
    QEventLoop idle;
    QTimer::singleShot(20, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_FALSE(form_->ECut->isEnabled());
    EXPECT_FALSE(form_->EPaste->isEnabled());
    EXPECT_FALSE(form_->EUndo->isEnabled());
    // Undo moved the single step over to the Redo side, so the two actions have swapped states.
    EXPECT_TRUE(form_->ERedo->isEnabled());
}

TEST_F(EditCommandsTest, DeleteRemovesTheSelectionWithoutAStep) {
    TVxRichEdit& edit = *form_->redit;
    edit.SetText("alpha beta gamma");
    // The step is made by hand because EDelete adds none. The count must still be 1 after the
    // command, and Undo goes back to the text saved here.
    edit.BeginUndoStep();
    edit.SetSelStart(6);
    // Five characters from position 6 are "beta" and the space after it, which leaves "alpha
    // gamma" with a single space.
    edit.SetSelLength(5);
    form_->EDeleteExecute();
    EXPECT_EQ(edit.Text(), "alpha gamma");
    EXPECT_EQ(edit.History().Count(), 1);
    edit.Undo();
    EXPECT_EQ(edit.Text(), "alpha beta gamma");
    // The text after the deletion was never put in a step by the test, so Redo can return it only
    // if Undo kept it.
    edit.Redo();
    EXPECT_EQ(edit.Text(), "alpha gamma");
}

TEST_F(EditCommandsTest, OpeningAFileEmptiesTheHistory) {
    const QString path = WriteFile(QStringLiteral("a.txt"), "file text");
    TVxRichEdit& edit = *form_->redit;
    edit.SetText("one");
    edit.BeginUndoStep();
    edit.SetSelText("two");
    // Two steps and one Undo leave something on both sides, so the test can see that opening a
    // file drops the Undo and the Redo part alike. The ASSERTs below make sure of this starting
    // state.
    edit.BeginUndoStep();
    edit.Undo();
    ASSERT_TRUE(edit.CanUndo());
    ASSERT_TRUE(edit.CanRedo());
    form_->OpenFile(path);
    EXPECT_EQ(edit.Text(), "file text");
    EXPECT_FALSE(edit.CanUndo());
    EXPECT_FALSE(edit.CanRedo());
    form_->UpdateActions();
    EXPECT_FALSE(form_->EUndo->isEnabled());
    EXPECT_FALSE(form_->ERedo->isEnabled());
}

TEST_F(EditCommandsTest, WheelScrollsByWheelSpeedOnTopOfTheControlsOwn) {
    std::string text;
    // 500 lines are far more than the largest scroll tested, two notches at speed 5, so the end of
    // the text does not cut a scroll short.
    for (int i = 0; i < 500; ++i) {
        text += "line\r\n";
    }
    form_->redit->SetText(text);
    // 120 is one notch of a usual wheel; a negative delta moves the view down the text, a positive
    // one back up.
    auto wheel = [this](int delta) {
        QWheelEvent event(QPointF(20, 20), Viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Viewport(), &event);
    };
    const int own = QApplication::wheelScrollLines();
    for (const int speed : {0, 2, 5}) {
        form_->WheelSpeed = static_cast<std::uint8_t>(speed);
        // Goes up by more lines than the text has, which returns to the top wherever the previous
        // speed left the view.
        form_->redit->ScrollLines(-1000);
        wheel(-120);
        EXPECT_EQ(form_->redit->FirstVisibleLine(), own + speed) << speed;
        wheel(-120);
        EXPECT_EQ(form_->redit->FirstVisibleLine(), 2 * (own + speed)) << speed;
        wheel(120);
        EXPECT_EQ(form_->redit->FirstVisibleLine(), own + speed) << speed;
    }
}

TEST_F(EditCommandsTest, RightButtonReleaseOpensTheEditorsMenu) {
    form_->redit->SetText("Hello");
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 5));
    EXPECT_FALSE(form_->PopupMenu2->isVisible());
    // The release refreshed the status line.
    EXPECT_EQ(form_->NewStatusBar1->Panels(1).Text, QStringLiteral("1: 1  ''H'' $48"));

    QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, QPoint(30, 5));
    ASSERT_TRUE(form_->PopupMenu2->isVisible());
    // "Кодировка", "Синтаксис", then the commands; "Копировать" once.
    const QList<QAction*> items = form_->PopupMenu2->actions();
    // nullptr marks a place that the loop below passes over. The submenus at 0 and 1, the
    // separator at 4 and the items at 13 and 14 are checked on their own, while 6 and 12 count
    // only towards the size.
    const QList<QAction*> expected = {
        nullptr,           nullptr,        form_->EUndo, form_->ERedo, nullptr,
        form_->FOpen,      nullptr,        form_->ECut,  form_->ECopy, form_->EPaste,
        form_->ESelectAll, form_->EDelete, nullptr,      nullptr,      nullptr};
    // Fatal, because both lists are indexed together below and must be equally long.
    ASSERT_EQ(items.size(), expected.size());
    EXPECT_EQ(items[0]->menu()->objectName(), QStringLiteral("N53"));
    EXPECT_EQ(items[1]->menu()->objectName(), QStringLiteral("N54"));
    for (qsizetype i = 2; i < items.size(); ++i) {
        if (expected[i] != nullptr) {
            EXPECT_EQ(items[i], expected[i]) << i;
        }
    }
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(items[13]->objectName(), QStringLiteral("N65"));
    EXPECT_EQ(items[14]->objectName(), QStringLiteral("N66"));
    // Opened by mouse, the menu appears at the point of the click; opened from the keyboard, it
    // appears at the caret.
    EXPECT_EQ(form_->PopupMenu2->geometry().topLeft(), Viewport()->mapToGlobal(QPoint(30, 5)));
    form_->PopupMenu2->close();
}

}  // namespace
}  // namespace nbx::test
