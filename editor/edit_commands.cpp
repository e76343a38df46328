// The editing commands of the main window, the editor's menu, and the wheel
// and mouse handlers of the editor.
#include "app/main.h"

#include "app/actions.h"
#include "editor/VxRichEdit.h"
#include "editor/wheel_speed.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QKeySequence>
#include <QMenu>

void TForm1::CreateEditActions() {
    struct Command {
        QAction* TForm1::*member;
        nbx::ActionSpec entry;
        void (TForm1::*execute)();
    };
    const Command commands[] = {
        {&TForm1::ECut,
         {"ECut",
          "Edit",
          "Вырезать",
          "Вырезать|Удалить текст в буфер",
          0,
          {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
         &TForm1::ECutExecute},
        {&TForm1::ECopy,
         {"ECopy",
          "Edit",
          "Копировать",
          "Копировать|Копировать выделенный текст в буфер",
          1,
          {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
         &TForm1::ECopyExecute},
        {&TForm1::EPaste,
         {"EPaste",
          "Edit",
          "Вставить",
          "Вставить|Вставить текст из бфера",
          2,
          {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
         &TForm1::EPasteExecute},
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
         &TForm1::EDeleteExecute},
        {&TForm1::EUndo,
         {"EUndo",
          "Edit",
          "Отменить",
          "Отменить|Отмена последнего действия",
          3,
          {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
         &TForm1::EUndoExecute},
        {&TForm1::ERedo,
         {"ERedo", "Edit", "Повторить", "Повтор|Отмена отмены", 4},
         &TForm1::ERedoExecute},
    };
    for (const Command& command : commands) {
        QAction* action = nbx::MakeAction(*this, command.entry);
        connect(action, &QAction::triggered, this, command.execute);
        this->*command.member = action;
    }
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TForm1::UpdateEditActions);

    // The editor's menu, with the commands that exist so far, in its order.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addAction(EUndo);
    PopupMenu2->addAction(ERedo);
    PopupMenu2->addSeparator()->setObjectName(QStringLiteral("N56"));
    PopupMenu2->addAction(ECut);
    PopupMenu2->addAction(ECopy);
    PopupMenu2->addAction(EPaste);
    PopupMenu2->addAction(ESelectAll);
    PopupMenu2->addAction(EDelete);

    connect(redit, &TVxRichEdit::MouseWheelDown, this, &TForm1::reditMouseWheelDown);
    connect(redit, &TVxRichEdit::MouseWheelUp, this, &TForm1::reditMouseWheelUp);
    connect(redit, &TVxRichEdit::MouseUp, this, &TForm1::reditMouseUp);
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

void TForm1::ECutUpdate(QAction* action) {
    action->setEnabled(redit->SelLength() > 0);
}

void TForm1::EPasteUpdate(QAction* action) {
    action->setEnabled(TVxRichEdit::ClipboardHasText());
}

void TForm1::EUndoUpdate(QAction* action) {
    action->setEnabled(redit->CanUndo());
}

void TForm1::ERedoUpdate(QAction* action) {
    action->setEnabled(redit->CanRedo());
}

void TForm1::UpdateEditActions() {
    if (ConversionsRunning > 0 || PageShown()) {
        return;  // they stay disabled until the conversion ends or the page goes
    }
    ECutUpdate(ECut);
    ECutUpdate(ECopy);
    ECutUpdate(EDelete);
    EPasteUpdate(EPaste);
    EUndoUpdate(EUndo);
    ERedoUpdate(ERedo);
}

void TForm1::reditMouseWheelDown() {
    redit->ScrollLines(nbx::WheelSpeed);
}

void TForm1::reditMouseWheelUp() {
    redit->ScrollLines(-static_cast<std::int32_t>(nbx::WheelSpeed));
}

void TForm1::reditMouseUp(Qt::MouseButton button, const QPoint& globalPos) {
    UpdateStatusLine();
    if (button == Qt::RightButton) {
        PopupMenu2->popup(globalPos);
    }
}
