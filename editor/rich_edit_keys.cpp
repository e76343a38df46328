/*
 * Translates Qt key events into Windows virtual-key numbers and decides which key presses the
 * editor handles itself. The two functions are independent: both only read the event and keep no
 * state between calls.
 */
#include "editor/rich_edit_keys.h"

#include "editor/step_keys.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace nbx::detail {

int VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    // Qt numbers digits and Latin letters by their ASCII codes, as the virtual keys do, so the key
    // passes through unchanged.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        return key;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        // F1 to F24 are consecutive in both numberings: F5 gives 112 + 4 = 116.
        return 112 + (key - Qt::Key_F1);
    }
    switch (key) {
        case Qt::Key_Cancel:
            return 3;
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as a key of its own; modifiers play no part in the number, so both
        // give 9.
        case Qt::Key_Backtab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return 18;
        case Qt::Key_Pause:
            return 19;
        case Qt::Key_CapsLock:
            return 20;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return kVkSpace;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
            return 91;
        case Qt::Key_Super_R:
            return 92;
        case Qt::Key_Menu:
            return 93;
        case Qt::Key_NumLock:
            return 144;
        case Qt::Key_ScrollLock:
            return 145;
        default:
            // 0 stands for a key with no number here.
            return 0;
    }
}

bool EditorActsOnKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool control = modifiers & Qt::ControlModifier;
    if (control && (modifiers & Qt::AltModifier)) {
        // Where a layout puts characters on Ctrl+Alt.
        const QString text = event.text();
        // Ctrl+Alt is settled before the shortcuts below, so a character typed that way goes in as
        // text; a combination that yields nothing printable is refused.
        return !text.isEmpty() && text.front().isPrint();
    }
    // Tested ahead of the plain keys because some of these bindings have no Ctrl, such as
    // Shift+Insert for pasting on Windows.
    if (event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Paste) ||
        event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo)) {
        return false;
    }
    // Without Ctrl every other key is the editor's, those with Alt alone included.
    if (!control) {
        return true;
    }
    switch (event.key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Control:
        case Qt::Key_Shift:
            return true;
        default:
            // Asked through Qt's standard sequences, so the platform's own bindings count. Other
            // Ctrl combinations, such as Ctrl+B, give false.
            return event.matches(QKeySequence::Copy) || event.matches(QKeySequence::SelectAll) ||
                   event.matches(QKeySequence::DeleteStartOfWord);
    }
}

}  // namespace nbx::detail
