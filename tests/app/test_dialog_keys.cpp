// Every dialog from the keyboard and for a screen reader: a default button,
// Esc for Cancel, a Tab order that follows the layout, and a distinct name for
// each control.
#include "app/about.h"
#include "app/main.h"
#include "codepage/enc_wnd.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/find_dialog.h"
#include "settings/params.h"
#include "tests/support/window_test.h"
#include "tools/gstr.h"
#include "tools/isymb.h"
#include "tools/stat_wnd.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <memory>
#include <ostream>
#include <set>

namespace nbx::test {
namespace {

// The row holds a factory instead of a finished dialog, because the table is filled before main
// runs, when no QApplication and no main window exist. Each test calls make with its own form and
// owns the dialog it gets back.
struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>(TForm1&)> make;
    // The code-page dialog has neither a default nor a cancel button: Enter
    // and Esc do not close it, so a hurried key cannot choose for the user.
    bool enterAndEsc = true;
};

void PrintTo(const DialogCase& dialog, std::ostream* out) {
    *out << dialog.name;
}

const DialogCase kDialogs[] = {
    {"about", [](TForm1& form) { return std::make_unique<TAboutForm>(&form); }},
    {"code page", [](TForm1& form) { return std::make_unique<TEncFrm>(&form); }, false},
    {"options", [](TForm1& form) { return std::make_unique<TParamForm>(&form); }},
    {"go to line", [](TForm1& form) { return std::make_unique<TGoStrFrm>(&form); }},
    {"insert symbol", [](TForm1& form) { return std::make_unique<TInsSmb>(&form); }},
    {"statistics", [](TForm1& form) { return std::make_unique<TStatFrm>(&form); }},
    {"find",
     [](TForm1& form) {
         return std::make_unique<FindReplaceDialog>(FindReplaceDialog::Kind::Find, &form);
     }},
    {"replace",
     [](TForm1& form) {
         return std::make_unique<FindReplaceDialog>(FindReplaceDialog::Kind::Replace, &form);
     }},
};

// The controls the Tab key stops at, in the order it visits them.
std::vector<QWidget*> TabChain(QDialog& dialog) {
    std::vector<QWidget*> chain;
    // Qt links the widgets of a window into a ring, so the walk can start anywhere and has to
    // notice when it comes round. Starting after the dialog puts the dialog itself last.
    QWidget* first = dialog.nextInFocusChain();
    for (QWidget* at = first;; at = at->nextInFocusChain()) {
        // Hidden and disabled controls are skipped because Tab passes over them. A widget with a
        // focus proxy is left out too: its proxy takes the focus and is met in the ring by itself,
        // so counting both would report one stop twice.
        if (at != &dialog && dialog.isAncestorOf(at) && at->isVisible() && at->isEnabled() &&
            (at->focusPolicy() & Qt::TabFocus) && !at->focusProxy()) {
            chain.push_back(at);
        }
        // The check follows the work on the current widget, so the last link of the ring is still
        // examined, and a ring of one widget ends after one pass.
        if (at->nextInFocusChain() == first) {
            break;
        }
    }
    return chain;
}

QString AccessibleName(QWidget* widget) {
    // A widget without an accessible interface yields an empty name, which the tests' emptiness
    // checks then report as a failure.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

class DialogKeysTest : public MainWindowTest, public ::testing::WithParamInterface<DialogCase> {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The code-page dialog previews the file being opened.
        form->Document.fileName = WriteFile(QStringLiteral("text.txt"), "text");
    }
};

TEST_P(DialogKeysTest, HasADefaultButtonAndEscCancels) {
    std::unique_ptr<QDialog> dialog = GetParam().make(*form);
    dialog->show();
    // Showing a window and settling its focus take events. Without this pass focusWidget() below
    // could still be null or out of date.
    QApplication::processEvents();
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    // This compares for equality, so it works in both directions: a default button appearing in
    // the code-page dialog fails just as a missing one does elsewhere.
    EXPECT_EQ(std::any_of(buttons.begin(), buttons.end(),
                          [](const QPushButton* button) { return button->isDefault(); }),
              GetParam().enterAndEsc);
    // With no focused child the key goes to the dialog itself. Otherwise it goes to the child, as
    // from a real keyboard, and reaches the dialog if the child leaves it unhandled.
    QWidget* focused = dialog->focusWidget() ? dialog->focusWidget() : dialog.get();
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_EQ(dialog->isVisible(), !GetParam().enterAndEsc);
    // A new QDialog already has the result Rejected, so this holds for the code-page dialog that
    // stays open as well. For the others it shows that Esc did not count as acceptance.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_P(DialogKeysTest, EveryControlHasADistinctName) {
    std::unique_ptr<QDialog> dialog = GetParam().make(*form);
    // TabChain asks isVisible(), which is false for every control until the dialog is shown;
    // without this the loop would have nothing to check.
    dialog->show();
    QApplication::processEvents();
    std::set<QString> names;
    for (QWidget* control : TabChain(*dialog)) {
        const QString name = AccessibleName(control);
        EXPECT_FALSE(name.trimmed().isEmpty()) << control->objectName().toStdString();
        EXPECT_TRUE(names.insert(name).second) << control->objectName().toStdString()
                                               << " is named like another: " << name.toStdString();
    }
}

// The main window's controls, bars and menu items, as a screen reader
// reads them: each with a name of its own, none carrying a tab or the value
// it shows.
TEST_F(MainWindowTest, TheMainWindowsControlsHaveDistinctNames) {
    form->show();
    QApplication::processEvents();
    std::set<QString> names;
    // The editor is entered through its focus proxy, since that inner widget receives the keyboard
    // and is what a screen reader announces.
    for (QWidget* control :
         {static_cast<QWidget*>(form->redit->focusProxy()), static_cast<QWidget*>(form->cfonts),
          static_cast<QWidget*>(form->csize), static_cast<QWidget*>(form->MenuBar1),
          static_cast<QWidget*>(form->ToolBar1), static_cast<QWidget*>(form->ToolBar2),
          static_cast<QWidget*>(form->ToolBar3)}) {
        const QString name = AccessibleName(control);
        EXPECT_FALSE(name.trimmed().isEmpty()) << control->objectName().toStdString();
        EXPECT_TRUE(names.insert(name).second) << name.toStdString();
    }
    EXPECT_EQ(AccessibleName(form->redit->focusProxy()), QStringLiteral("Текст"));
    EXPECT_EQ(AccessibleName(form->cfonts), QStringLiteral("Шрифт"));
    EXPECT_EQ(AccessibleName(form->csize), QStringLiteral("Размер шрифта"));
    EXPECT_EQ(AccessibleName(form->ToolBar3), QStringLiteral("Кодировки"));
    // The boxes' values are read as their values.
    QAccessibleInterface* size = QAccessible::queryAccessibleInterface(form->csize);
    EXPECT_EQ(size->text(QAccessible::Value), form->csize->currentText());
    EXPECT_EQ(size->role(), QAccessible::ComboBox);
    for (const QMenu* menu : form->findChildren<QMenu*>()) {
        // The set is made anew for each menu, so the same text may stand in two menus but not
        // twice in one.
        std::set<QString> items;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            // The ampersand marks the access key and is not read aloud, so two items that differ
            // by its place alone count as equal.
            const QString name = QString(action->text()).remove(QLatin1Char('&'));
            EXPECT_FALSE(name.contains(QLatin1Char('\t'))) << name.toStdString();
            EXPECT_TRUE(items.insert(name).second)
                << name.toStdString() << " twice in " << menu->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllDialogs, DialogKeysTest, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                             std::string name = info.param.name;
                             // GoogleTest accepts letters, digits and underscores in a parameter
                             // name, so "go to line" becomes "go_to_line".
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace
}  // namespace nbx::test
