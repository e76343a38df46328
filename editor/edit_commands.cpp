// The editing commands of the main window, and the wheel and mouse handlers
// of the editor.
#include "app/main.h"

#include "app/actions.h"
#include "editor/VxRichEdit.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

// Ties each editing action to its member, its look, its handler and, where it has one, the routine
// that enables it. Cut, copy and delete share ECutUpdate because all three depend on a selection;
// select all has no update routine. Rows that alter the text set changesText, while copy and
// select all set needsPlainView instead, so a new row should be sorted the same way.
std::span<const TForm1::Command> TForm1::EditCommands() {
    // Static because the returned span only refers to the rows; a local array would be gone once
    // the function returned.
    static const Command rows[] = {
        {.member = &TForm1::ECut,
         .look = {.name = "ECut",
                  .category = "Edit",
                  .caption = "Вырезать",
                  .hint = "Вырезать|Удалить текст в буфер",
                  .image = 0,
                  .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_X),
                                QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
         .execute = &TForm1::ECutExecute,
         .update = &TForm1::ECutUpdate,
         .needs = {.changesText = true}},
        {.member = &TForm1::ECopy,
         .look = {.name = "ECopy",
                  .category = "Edit",
                  .caption = "Копировать",
                  .hint = "Копировать|Копировать выделенный текст в буфер",
                  .image = 1,
                  .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_C),
                                QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
         .execute = &TForm1::ECopyExecute,
         .update = &TForm1::ECutUpdate,
         .needs = {.needsPlainView = true}},
        {.member = &TForm1::EPaste,
         .look = {.name = "EPaste",
                  .category = "Edit",
                  .caption = "Вставить",
                  .hint = "Вставить|Вставить текст из бфера",
                  .image = 2,
                  .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_V),
                                QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
         .execute = &TForm1::EPasteExecute,
         .update = &TForm1::EPasteUpdate,
         .needs = {.changesText = true}},
        {.member = &TForm1::ESelectAll,
         .look = {.name = "ESelectAll",
                  .category = "Edit",
                  .caption = "Выделить все",
                  .hint = "Выделить все|Выделить весь текст",
                  .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_A)}},
         .execute = &TForm1::ESelectAllExecute,
         .needs = {.needsPlainView = true}},
        {.member = &TForm1::EDelete,
         .look = {.name = "EDelete",
                  .category = "Edit",
                  .caption = "Удалить",
                  .hint = "Удалить|Удалить выделенный фрагмент",
                  .image = 5,
                  .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_Delete)}},
         .execute = &TForm1::EDeleteExecute,
         .update = &TForm1::ECutUpdate,
         .needs = {.changesText = true}},
        {.member = &TForm1::EUndo,
         .look = {.name = "EUndo",
                  .category = "Edit",
                  .caption = "Отменить",
                  .hint = "Отменить|Отмена последнего действия",
                  .image = 3,
                  .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
         .execute = &TForm1::EUndoExecute,
         .update = &TForm1::EUndoUpdate,
         .needs = {.changesText = true}},
        {.member = &TForm1::ERedo,
         .look = {.name = "ERedo",
                  .category = "Edit",
                  .caption = "Повторить",
                  .hint = "Повтор|Отмена отмены",
                  .image = 4,
                  .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_Y),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
         .execute = &TForm1::ERedoExecute,
         .update = &TForm1::ERedoUpdate,
         .needs = {.changesText = true}},
    };
    return rows;
}

// Needs redit to exist already, since connect takes the pointer as it is now. PopupMenu2 is read
// only when the lambda runs, so the menu may be created later.
void TForm1::ConnectEditorMouse() {
    connect(redit, &TVxRichEdit::MouseWheelDown, this, &TForm1::reditMouseWheelDown);
    connect(redit, &TVxRichEdit::MouseWheelUp, this, &TForm1::reditMouseWheelUp);
    connect(redit, &TVxRichEdit::MouseUp, this, &TForm1::reditMouseUp);
    connect(redit, &TVxRichEdit::ContextMenuKey, this,
            [this](const QPoint& at) { PopupMenu2->popup(at); });
}

void TForm1::ECutExecute() {
    // The undo step is begun before the cut, while the text is still as it was; EPasteExecute
    // keeps the same order.
    redit->BeginUndoStep();
    redit->CutToClipboard();
}

void TForm1::ECopyExecute() {
    redit->CopyToClipboard();
}

void TForm1::EPasteExecute() {
    redit->BeginUndoStep();
    redit->PasteFromClipboard();
}

void TForm1::ESelectAllExecute() {
    redit->SelectAll();
}

void TForm1::EDeleteExecute() {
    // Replaces the selection with empty text, so unlike ECutExecute it makes no clipboard call.
    redit->SetSelText({});
}

void TForm1::EUndoExecute() {
    redit->Undo();
}

void TForm1::ERedoExecute() {
    redit->Redo();
}

// Serves the cut, copy and delete rows, so a condition added here affects all three.
void TForm1::ECutUpdate(QAction* action) {
    action->setEnabled(redit->HasSelection());
}

void TForm1::EPasteUpdate(QAction* action) {
    // Asked of the class rather than of redit, because the answer depends on the clipboard and not
    // on the editor's state.
    action->setEnabled(TVxRichEdit::ClipboardHasText());
}

void TForm1::EUndoUpdate(QAction* action) {
    action->setEnabled(redit->CanUndo());
}

void TForm1::ERedoUpdate(QAction* action) {
    action->setEnabled(redit->CanRedo());
}

void TForm1::reditMouseWheelDown() {
    // A positive count moves towards the end of the text; reditMouseWheelUp passes the same amount
    // negated.
    redit->ScrollLines(WheelSpeed);
}

void TForm1::reditMouseWheelUp() {
    // The cast comes before the minus so that the negation is done on a signed number: 3 becomes
    // -3, where an unsigned 32-bit 3 would turn into 4294967293.
    redit->ScrollLines(-static_cast<std::int32_t>(WheelSpeed));
}

void TForm1::reditMouseUp(Qt::MouseButton button, const QPoint& globalPos) {
    // Runs for whichever button was released, as a click or drag may have moved the caret or the
    // selection.
    UpdateStatusLine();
    if (button == Qt::RightButton) {
        // popup takes screen coordinates and returns at once, so this handler ends while the menu
        // is still open. The context menu key opens the same menu through ConnectEditorMouse.
        PopupMenu2->popup(globalPos);
    }
}
