#include "app/actions.h"

#include <QAction>
#include <QWidget>

namespace nbx {

QAction* MakeAction(QWidget& form, const ActionSpec& spec) {
    auto* action = new QAction(QString::fromUtf8(spec.caption), &form);
    action->setObjectName(QString::fromLatin1(spec.name));
    const QString hint = QString::fromUtf8(spec.hint);
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
    action->setShortcuts(spec.shortcuts);
    action->setProperty("category", QString::fromLatin1(spec.category));
    action->setProperty("imageIndex", spec.image);
    action->setProperty("tag", spec.tag);
    form.addAction(action);
    return action;
}

}  // namespace nbx
