// The command vocabulary as data: rows of commands, each subsystem keeping
// its own beside its handlers, and the menus and bars filled from the object
// names of those commands.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QWidget>

#include <span>
#include <utility>
#include <vector>

class QMenu;
class QToolBar;

namespace nbx {

// How a command looks: object name, category, caption, hint, image number,
// shortcuts and tag.
struct ActionSpec {
    const char* name;
    const char* category;  // empty for a plain menu item or button of the window
    const char* caption;
    const char* hint;  // tool tip and status text, split at "|"; one text serves both
    int image = -1;    // in the image list; -1 for none
    QList<QKeySequence> shortcuts = {};
    int tag = 0;
};

// One command of `Owner`: how it looks, where the owner keeps it, what runs
// when it is triggered and what decides whether it is enabled.
template <typename Owner>
struct CommandRow {
    QAction* Owner::*member;  // null for an item nothing reads by its member
    ActionSpec look;
    void (Owner::*execute)() = nullptr;
    void (Owner::*update)(QAction*) = nullptr;
};

// Each made action with its update handler; the owner runs them together
// whenever the event loop goes idle.
template <typename Owner>
using ActionUpdates = std::vector<std::pair<QAction*, void (Owner::*)(QAction*)>>;

// An action owned by `form` and added to it, so that its shortcuts work with
// no menu or bar shown.
QAction* MakeAction(QWidget& form, const ActionSpec& look);

// Makes the actions of `rows`: each is kept in its member and connected to
// its handler. An action without an execute handler is disabled.
template <typename Owner>
void MakeCommands(Owner& owner, std::span<const CommandRow<Owner>> rows,
                  ActionUpdates<Owner>& updates) {
    for (const CommandRow<Owner>& row : rows) {
        QAction* action = MakeAction(owner, row.look);
        if (row.member) {
            owner.*row.member = action;
        }
        if (row.execute) {
            QObject::connect(action, &QAction::triggered, &owner, row.execute);
        } else {
            action->setEnabled(false);
        }
        if (row.update) {
            updates.emplace_back(action, row.update);
        }
    }
}

// A menu or bar's items by object name: an action of the form, a menu
// (as a submenu), or "-" for a separator.
struct MenuLayout {
    const char* name;
    const char* caption;
    std::vector<const char*> items;
};

// Makes the menus of `layouts`, owned by `form`, in their order; items that
// name another of them become its submenu. Returns the menus not used as a
// submenu, in their order.
std::vector<QMenu*> MakeMenus(QWidget& form, std::span<const MenuLayout> layouts);
// Fills `menu` (made already) or `bar` from names as above.
void FillMenu(QMenu& menu, QWidget& form, const std::vector<const char*>& items);
void FillBar(QToolBar& bar, QWidget& form, const std::vector<const char*>& items);

// The form's action of that object name; throws std::logic_error when there
// is none, as that is a fault of the tables.
QAction* FindAction(const QWidget& form, const char* name);

}  // namespace nbx
