/*
 * Turns rows of command data into actions owned by a form, then builds menus and bars by looking
 * those actions up by object name. The form's child objects are the only registry, so the actions
 * must be made before a menu or bar that names them is filled.
 */
#include "app/actions.h"

#include "app/image_list.h"

#include <QMenu>
#include <QToolBar>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace nbx {

QAction* MakeAction(QWidget& form, const ActionSpec& look) {
    auto* action = new QAction(ImageListIcon(look.image), QString::fromUtf8(look.caption), &form);
    action->setObjectName(QString::fromLatin1(look.name));
    const QString hint = QString::fromUtf8(look.hint);
    // "Выход|Выход из программы" gives the tool tip "Выход" and the status text "Выход из
    // программы"; a hint without a bar goes whole to both.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
    action->setShortcuts(look.shortcuts);
    action->setProperty("category", QString::fromLatin1(look.category));
    action->setProperty("imageIndex", look.image);
    action->setProperty("tag", look.tag);
    form.addAction(action);
    return action;
}

QAction* FindAction(const QWidget& form, const char* name) {
    // Finds only actions whose parent is the form itself, as MakeAction sets it.
    auto* action = form.findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    if (!action) {
        throw std::logic_error(std::string("no action named ") + name);
    }
    return action;
}

namespace {

bool IsSeparator(const char* item) {
    return std::strcmp(item, "-") == 0;
}

}  // namespace

void FillMenu(QMenu& menu, QWidget& form, const std::vector<const char*>& items) {
    // Menus are looked up before actions, so a name borne by both yields the submenu. A name that
    // matches neither ends in FindAction's exception.
    for (const char* item : items) {
        if (IsSeparator(item)) {
            menu.addSeparator();
        } else if (auto* submenu = form.findChild<QMenu*>(QString::fromLatin1(item))) {
            menu.addMenu(submenu);
        } else {
            menu.addAction(FindAction(form, item));
        }
    }
}

void FillBar(QToolBar& bar, QWidget& form, const std::vector<const char*>& items) {
    for (const char* item : items) {
        if (IsSeparator(item)) {
            bar.addSeparator();
        } else {
            bar.addAction(FindAction(form, item));
        }
    }
}

std::vector<QMenu*> MakeMenus(QWidget& form, std::span<const MenuLayout> layouts) {
    std::vector<QMenu*> menus;
    for (const MenuLayout& layout : layouts) {
        auto* menu = new QMenu(QString::fromUtf8(layout.caption), &form);
        menu->setObjectName(QString::fromLatin1(layout.name));
        menus.push_back(menu);
    }
    std::vector<QMenu*> topLevel;
    // Filling waits until every menu exists and has its object name. Filled in the loop above, a
    // menu listing a later one would not find it and would throw.
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        FillMenu(*menus[i], form, layouts[i].items);
    }
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        // A menu counts as a submenu if any layout lists its name: with A listing B, only A is
        // returned.
        const bool submenu = std::any_of(layouts.begin(), layouts.end(), [&](const MenuLayout& l) {
            return std::any_of(l.items.begin(), l.items.end(), [&](const char* item) {
                return std::strcmp(item, layouts[i].name) == 0;
            });
        });
        if (!submenu) {
            topLevel.push_back(menus[i]);
        }
    }
    return topLevel;
}

}  // namespace nbx
