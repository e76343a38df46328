// How the editor reads keys: their virtual-key numbers, and which keys it acts
// on itself rather than leaving them to the window.
#pragma once

class QKeyEvent;

namespace nbx::detail {

// The virtual-key number of a Qt key, for the keys the undo rule and the
// handlers tell apart; 0 for the others (punctuation among them, whose Qt
// numbers would otherwise read as arrow and paging keys).
int VirtualKeyOf(const QKeyEvent& event);

// Whether the editor itself acts on a key that reached it, no shortcut of
// the window having taken it: typing, the cursor and selection keys, Enter,
// Tab, Delete and Backspace, Insert, Ctrl+Backspace, Copy and Select All. The
// toolkit's other bindings (Ctrl+K deleting to the end of the paragraph,
// Ctrl+D, ...) would change the text by keys that no menu shows; cutting and
// pasting go through the window's commands, which begin their undo steps.
bool EditorActsOnKey(const QKeyEvent& event);

}  // namespace nbx::detail
