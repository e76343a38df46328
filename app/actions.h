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
#include <vector>

class QMenu;
class QToolBar;

namespace nbx {

// How a command looks: object name, category, caption, hint, image number,
// shortcuts and tag.
struct ActionSpec {
    const char* name;
    const char* category = "";  // empty for a plain menu item or button of the window
    const char* caption;
    const char* hint = "";  // tool tip and status text, split at "|"; one text serves both
    int image = -1;         // in the image list; -1 for none
    QList<QKeySequence> shortcuts = {};
    int tag = 0;
};

// What a command needs of the document. One rule (CommandAllowed) enables
// every command by these while a conversion runs or the HTML view's page
// hides the editor.
struct CommandNeeds {
    // Edits the text on show: waits for a conversion, whose result would
    // land over the edit, and is off while the page hides the text.
    bool changesText = false;
    // Reads or selects the text on show: off while the page hides it.
    bool needsPlainView = false;
    // Puts another text in the editor (a view switch, a file opened, a new
    // document): waits for a conversion, whose result would land on it.
    bool replacesText = false;
    // Makes something of its own from the whole text on show (the counts, a
    // printout): waits for a conversion, whose result is to replace that
    // text, and is off while the page hides it.
    bool readsText = false;
    // Changes the settings a conversion reads (the options): waits for one,
    // which would read some of them before and some after.
    bool changesSettings = false;
    bool operator==(const CommandNeeds&) const = default;
};

// What the document is doing now, as the enabling rule reads it.
struct DocumentActivity {
    bool converting = false;
    bool pageShown = false;
};

constexpr bool CommandAllowed(const CommandNeeds& needs, const DocumentActivity& activity) {
    if (activity.converting &&
        (needs.changesText || needs.replacesText || needs.readsText || needs.changesSettings)) {
        return false;
    }
    return !(activity.pageShown && (needs.changesText || needs.needsPlainView || needs.readsText));
}

// One command of `Owner`: how it looks, where the owner keeps it, what runs
// when it is triggered, what decides whether it is enabled and what it needs
// of the document.
template <typename Owner>
struct CommandRow {
    QAction* Owner::*member = nullptr;  // null for an item nothing reads by its member
    ActionSpec look;
    void (Owner::*execute)() = nullptr;
    void (Owner::*update)(QAction*) = nullptr;
    CommandNeeds needs = {};
};

// A made action whose enabling changes: by its needs, then by its update
// handler.
template <typename Owner>
struct EnablingRule {
    QAction* action;
    CommandNeeds needs;
    void (Owner::*update)(QAction*);
};

template <typename Owner>
using EnablingRules = std::vector<EnablingRule<Owner>>;

// Enables each action of `rules` as the activity allows and its update
// handler decides; one without an update handler whenever it is allowed.
// The owner runs this whenever the event loop goes idle.
template <typename Owner>
void ApplyEnablingRules(Owner& owner, const EnablingRules<Owner>& rules,
                        const DocumentActivity& activity) {
    for (const EnablingRule<Owner>& rule : rules) {
        if (!CommandAllowed(rule.needs, activity)) {
            rule.action->setEnabled(false);
        } else if (rule.update) {
            (owner.*rule.update)(rule.action);
        } else {
            rule.action->setEnabled(true);
        }
    }
}

// An action owned by `form` and added to it, so that its shortcuts work with
// no menu or bar shown.
QAction* MakeAction(QWidget& form, const ActionSpec& look);

// Makes the actions of `rows`: each is kept in its member and connected to
// its handler, and its enabling rule added to `rules`. An action without an
// execute handler is disabled for good.
template <typename Owner>
void MakeCommands(Owner& owner, std::span<const CommandRow<Owner>> rows,
                  EnablingRules<Owner>& rules) {
    for (const CommandRow<Owner>& row : rows) {
        QAction* action = MakeAction(owner, row.look);
        if (row.member) {
            owner.*row.member = action;
        }
        if (!row.execute) {
            action->setEnabled(false);
            continue;
        }
        QObject::connect(action, &QAction::triggered, &owner, row.execute);
        if (row.update || row.needs != CommandNeeds{}) {
            rules.push_back({action, row.needs, row.update});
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
