// Another program's changes to the document's file: seen before the file is
// written over and when the window comes to the front, and never overwritten
// without the user's word.
#include "app/main.h"

#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"
#include "platform/untitled.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace {

const QString kChangedCaption = QStringLiteral("Файл изменён");

// The first line of each message, naming the file.
QString Changed(const QString& file) {
    return QStringLiteral("Файл изменён другой программой: ") + file;
}

QString Removed(const QString& file) {
    return QStringLiteral("Файл удалён или переименован другой программой: ") + file;
}

}  // namespace

bool TForm1::DiskChanged() const {
    return Document.fileName != QLatin1String(nbx::kUntitled) &&
           nbx::IdentifyFile(nbx::ToPath(Document.fileName)) != Document.disk;
}

bool TForm1::ConfirmDiskChange() {
    if (!DiskChanged()) {
        return true;
    }
    if (!nbx::IdentifyFile(nbx::ToPath(Document.fileName))) {
        return nbx::Dialogs().MessageBox(
                   this,
                   Removed(Document.fileName) +
                       QStringLiteral("\n\nЗаписать текст в этот файл заново?"),
                   kChangedCaption, nbx::MessageIcon::Question,
                   nbx::kButtonYes | nbx::kButtonCancel) == nbx::kButtonYes;
    }
    switch (nbx::Dialogs().MessageBox(
        this,
        Changed(Document.fileName) +
            QStringLiteral("\n\nЗаписать ваш текст поверх него?\n\nДа — записать поверх, Нет — "
                           "перечитать файл с диска (ваши изменения пропадут), Отмена — не "
                           "сохранять."),
        kChangedCaption, nbx::MessageIcon::Question,
        nbx::kButtonYes | nbx::kButtonNo | nbx::kButtonCancel)) {
        case nbx::kButtonYes:
            return true;
        case nbx::kButtonNo:
            OpenFile(Document.fileName);
            return false;
        default:
            return false;
    }
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Not from inside the activation: the question is a window of its own.
        QTimer::singleShot(0, this, &TForm1::CheckDiskOnActivation);
    }
}

void TForm1::CheckDiskOnActivation() {
    if (!DiskChanged() || QApplication::activeModalWidget() != nullptr || ConversionsRunning > 0) {
        return;
    }
    const std::optional<nbx::FileIdentity> now = nbx::IdentifyFile(nbx::ToPath(Document.fileName));
    if (DiskChangeSeen && *DiskChangeSeen == now) {
        return;  // asked about this state already
    }
    DiskChangeSeen = now;
    if (!now) {
        nbx::Dialogs().MessageBox(
            this,
            Removed(Document.fileName) +
                QStringLiteral("\n\nТекст остаётся в окне; сохранение запишет файл заново."),
            kChangedCaption, nbx::MessageIcon::Warning, nbx::kButtonOk);
        return;
    }
    if (redit->Modified()) {
        // Told only: a key typed on into the box must not throw the text away.
        nbx::Dialogs().MessageBox(
            this,
            Changed(Document.fileName) +
                QStringLiteral("\n\nВаш несохранённый текст остаётся в окне; перед сохранением "
                               "программа спросит, записать ли его поверх."),
            kChangedCaption, nbx::MessageIcon::Warning, nbx::kButtonOk);
        return;
    }
    if (nbx::Dialogs().MessageBox(
            this, Changed(Document.fileName) + QStringLiteral("\n\nПеречитать его с диска?"),
            kChangedCaption, nbx::MessageIcon::Question,
            nbx::kButtonYes | nbx::kButtonNo) == nbx::kButtonYes) {
        OpenFile(Document.fileName);
    }
}
