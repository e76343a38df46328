// Commands as actions: object name, category, caption, hint, image number,
// shortcuts and tag, as the command vocabulary gives them.
#pragma once

#include <QKeySequence>
#include <QList>

class QAction;
class QWidget;

namespace nbx {

struct ActionSpec {
    const char* name;
    const char* category;
    const char* caption;
    const char* hint;  // tool tip and status text, split at "|"; one text serves both
    int image = -1;    // in the image list; -1 for none
    QList<QKeySequence> shortcuts = {};
    int tag = 0;
};

// An action owned by `form` and added to it, so that its shortcuts work with
// no menu or bar shown.
QAction* MakeAction(QWidget& form, const ActionSpec& entry);

}  // namespace nbx
