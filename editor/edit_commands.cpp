// The editing commands of the main window, and the wheel and mouse handlers
// of the editor.
#include "app/main.h"

#include "app/actions.h"
#include "editor/VxRichEdit.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

std::span<const TForm1::Command> TForm1::EditCommands() {
    static const Command rows[] = {
        {&TForm1::ECut,
         {"ECut",
          "Edit",
          "Вырезать",
          "Вырезать|Удалить текст в буфер",
          0,
          {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
         &TForm1::ECutExecute,
         &TForm1::ECutUpdate},
        {&TForm1::ECopy,
         {"ECopy",
          "Edit",
          "Копировать",
          "Копировать|Копировать выделенный текст в буфер",
          1,
          {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
         &TForm1::ECopyExecute,
         &TForm1::ECutUpdate},
        {&TForm1::EPaste,
         {"EPaste",
          "Edit",
          "Вставить",
          "Вставить|Вставить текст из бфера",
          2,
          {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
         &TForm1::EPasteExecute,
         &TForm1::EPasteUpdate},
        {&TForm1::ESelectAll,
         {"ESelectAll",
          "Edit",
          "Выделить все",
          "Выделить все|Выделить весь текст",
          -1,
          {QKeySequence(Qt::CTRL | Qt::Key_A)}},
         &TForm1::ESelectAllExecute},
        {&TForm1::EDelete,
         {"EDelete",
          "Edit",
          "Удалить",
          "Удалить|Удалить выделенный фрагмент",
          5,
          {QKeySequence(Qt::CTRL | Qt::Key_Delete)}},
         &TForm1::EDeleteExecute,
         &TForm1::ECutUpdate},
        {&TForm1::EUndo,
         {"EUndo",
          "Edit",
          "Отменить",
          "Отменить|Отмена последнего действия",
          3,
          {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
         &TForm1::EUndoExecute,
         &TForm1::EUndoUpdate},
        {&TForm1::ERedo,
         {"ERedo",
          "Edit",
          "Повторить",
          "Повтор|Отмена отмены",
          4,
          {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
         &TForm1::ERedoExecute,
         &TForm1::ERedoUpdate},
    };
    return rows;
}

void TForm1::ConnectEditorMouse() {
    connect(redit, &TVxRichEdit::MouseWheelDown, this, &TForm1::reditMouseWheelDown);
    connect(redit, &TVxRichEdit::MouseWheelUp, this, &TForm1::reditMouseWheelUp);
    connect(redit, &TVxRichEdit::MouseUp, this, &TForm1::reditMouseUp);
    connect(redit, &TVxRichEdit::ContextMenuKey, this,
            [this](const QPoint& at) { PopupMenu2->popup(at); });
}

void TForm1::ECutExecute() {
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
    redit->SetSelText({});
}

void TForm1::EUndoExecute() {
    redit->Undo();
}

void TForm1::ERedoExecute() {
    redit->Redo();
}

// While the HTML view's page is shown the hidden editor's text is left alone.
void TForm1::ECutUpdate(QAction* action) {
    action->setEnabled(!PageShown() && redit->SelLength() > 0);
}

void TForm1::EPasteUpdate(QAction* action) {
    action->setEnabled(!PageShown() && TVxRichEdit::ClipboardHasText());
}

void TForm1::EUndoUpdate(QAction* action) {
    action->setEnabled(!PageShown() && redit->CanUndo());
}

void TForm1::ERedoUpdate(QAction* action) {
    action->setEnabled(!PageShown() && redit->CanRedo());
}

void TForm1::reditMouseWheelDown() {
    redit->ScrollLines(WheelSpeed);
}

void TForm1::reditMouseWheelUp() {
    redit->ScrollLines(-static_cast<std::int32_t>(WheelSpeed));
}

void TForm1::reditMouseUp(Qt::MouseButton button, const QPoint& globalPos) {
    UpdateStatusLine();
    if (button == Qt::RightButton) {
        PopupMenu2->popup(globalPos);
    }
}
