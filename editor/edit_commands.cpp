// The editing commands of the main window, the editor's menu, and the wheel
// and mouse handlers of the editor.
#include "app/main.h"

#include "editor/VxRichEdit.h"
#include "editor/wheel_speed.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace {

struct EditAction {
    QAction* TForm1::*member;
    const char* name;
    const char* caption;
    const char* hint;  // tool tip and status text, split at "|"
    int image;         // -1: none
    QKeySequence shortcut;
    QKeySequence alternative;  // empty: none
    void (TForm1::*execute)();
};

QAction* MakeAction(TForm1& form, const EditAction& spec) {
    auto* action = new QAction(QString::fromUtf8(spec.caption), &form);
    action->setObjectName(QString::fromLatin1(spec.name));
    const QString hint = QString::fromUtf8(spec.hint);
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
    QList<QKeySequence> shortcuts;
    for (const QKeySequence& key : {spec.shortcut, spec.alternative}) {
        if (!key.isEmpty()) {
            shortcuts.append(key);
        }
    }
    action->setShortcuts(shortcuts);
    action->setProperty("category", QStringLiteral("Edit"));
    action->setProperty("imageIndex", spec.image);
    QObject::connect(action, &QAction::triggered, &form, spec.execute);
    // On the window, so that the shortcuts work with no menu or bar shown.
    form.addAction(action);
    return action;
}

}  // namespace

void TForm1::CreateEditActions() {
    const EditAction actions[] = {
        {&TForm1::ECut, "ECut", "Вырезать", "Вырезать|Удалить текст в буфер", 0,
         QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
         &TForm1::ECutExecute},
        {&TForm1::ECopy, "ECopy", "Копировать", "Копировать|Копировать выделенный текст в буфер", 1,
         QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert),
         &TForm1::ECopyExecute},
        {&TForm1::EPaste, "EPaste", "Вставить", "Вставить|Вставить текст из бфера", 2,
         QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert),
         &TForm1::EPasteExecute},
        {&TForm1::ESelectAll, "ESelectAll", "Выделить все", "Выделить все|Выделить весь текст", -1,
         QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(), &TForm1::ESelectAllExecute},
        {&TForm1::EDelete, "EDelete", "Удалить", "Удалить|Удалить выделенный фрагмент", 5,
         QKeySequence(Qt::CTRL | Qt::Key_Delete), QKeySequence(), &TForm1::EDeleteExecute},
        {&TForm1::EUndo, "EUndo", "Отменить", "Отменить|Отмена последнего действия", 3,
         QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(), &TForm1::EUndoExecute},
        {&TForm1::ERedo, "ERedo", "Повторить", "Повтор|Отмена отмены", 4, QKeySequence(),
         QKeySequence(), &TForm1::ERedoExecute},
    };
    for (const EditAction& spec : actions) {
        this->*spec.member = MakeAction(*this, spec);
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
    if (ConversionsRunning > 0) {
        return;  // they stay disabled until the conversion ends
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
