#include "app/actions.h"

#include <QAction>
#include <QWidget>

namespace nbx {

QAction* MakeAction(QWidget& form, const ActionSpec& entry) {
    auto* action = new QAction(QString::fromUtf8(entry.caption), &form);
    action->setObjectName(QString::fromLatin1(entry.name));
    const QString hint = QString::fromUtf8(entry.hint);
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
    action->setShortcuts(entry.shortcuts);
    action->setProperty("category", QString::fromLatin1(entry.category));
    action->setProperty("imageIndex", entry.image);
    action->setProperty("tag", entry.tag);
    form.addAction(action);
    return action;
}

}  // namespace nbx
