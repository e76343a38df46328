// Unsaved text kept outside the program: written to the recovery store a few
// seconds after the last change and when a signal ends the program, offered
// back at the next start, and removed once the document is saved or given up.
#include "app/main.h"

#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/dialogs.h"
#include "platform/file_io.h"
#include "platform/log.h"
#include "platform/recovery_store.h"
#include "platform/temp_files.h"
#include "platform/termination_signals.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

namespace {

// After the last change, and at the latest after the first one not yet
// recorded, while the user keeps typing. A large text waits for a pause:
// reading it out would hold up the keys.
constexpr int kRecoveryDelayMs = 2000;
constexpr qint64 kRecoveryLongestWaitMs = 20000;
constexpr std::int32_t kMostBytesWrittenWhileTyping = 8 * 1024 * 1024;

QString DocumentName(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

}  // namespace

void TForm1::CreateRecovery() {
    Recovery = std::make_unique<nbx::RecoveryStore>(nbx::RecoveryStore::DefaultFolder());
    RecoveryTimer = new QTimer(this);
    RecoveryTimer->setObjectName(QStringLiteral("RecoveryTimer"));
    RecoveryTimer->setSingleShot(true);
    connect(RecoveryTimer, &QTimer::timeout, this, &TForm1::RecoveryTimerTimer);
    connect(redit, &TVxRichEdit::Change, this, &TForm1::ScheduleRecovery);
}

void TForm1::ScheduleRecovery() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!RecoveryTimer->isActive()) {
        RecoveryPendingSince = now;
    } else if (now - RecoveryPendingSince >= kRecoveryLongestWaitMs &&
               redit->TextLength() <= kMostBytesWrittenWhileTyping) {
        return;  // due soon whatever the keys do
    }
    RecoveryTimer->start(kRecoveryDelayMs);
}

void TForm1::RecoveryTimerTimer() {
    if (const auto failure = Recovery->TakeError()) {
        qCWarning(lcNorbix) << "the unsaved text could not be kept:"
                            << QString::fromStdString(*failure);
    }
    if (!redit->Modified()) {
        Recovery->RemoveOwn();
        return;
    }
    WriteRecovery();
}

nbx::RecoveryRecord TForm1::DocumentRecord() {
    nbx::RecoveryRecord record;
    record.document = QFile::encodeName(Document.fileName).toStdString();
    record.disk = Document.disk;
    // What Save would write, so that the text comes back in its own form.
    record.bytes = DocumentBytes(redit->KeptText());
    return record;
}

void TForm1::WriteRecovery() {
    Recovery->WriteInBackground(DocumentRecord());
}

void TForm1::DropRecovery() {
    RecoveryTimer->stop();
    Recovery->RemoveOwn();
}

void TForm1::WatchTerminationSignals(int fd) {
    if (fd < 0) {
        return;
    }
    TerminationPipe = fd;
    SignalNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(SignalNotifier, &QSocketNotifier::activated, this, &TForm1::TerminationSignal);
}

void TForm1::TerminationSignal() {
    const int signal = nbx::TakeTerminationSignal(TerminationPipe);
    if (signal == 0) {
        return;
    }
    if (redit->Modified()) {
        Recovery->Finish();
        try {
            Recovery->Write(DocumentRecord());
        } catch (const std::exception& error) {
            // Ending now would lose the text: the program stays, and the same
            // signal once more ends it all the same.
            nbx::ShowError(this, QStringLiteral("Программу просят завершиться, но несохранённый "
                                                "текст не удалось сохранить: ") +
                                     QString::fromUtf8(error.what()) +
                                     QStringLiteral("\nСохраните его и закройте программу."));
            return;
        }
    } else {
        Recovery->RemoveOwn();
    }
    // Inside a dialog or a conversion the code around would go on with
    // answers nobody gave; the program ends where it stands instead.
    if (QThread::currentThread()->loopLevel() > 1 || ConversionsRunning > 0) {
        if (!HtmlTempName.isEmpty()) {
            QFile::remove(HtmlTempName);
        }
        std::_Exit(128 + signal);
    }
    QCoreApplication::exit(128 + signal);
}

void TForm1::OfferRecovery() {
    std::vector<nbx::RefusedRecord> refused;
    const std::vector<nbx::FoundRecord> found = Recovery->FindStale(refused);
    for (const nbx::RefusedRecord& file : refused) {
        nbx::Dialogs().MessageBox(
            this,
            QStringLiteral("Файл восстановления \"") + QFile::decodeName(file.file.c_str()) +
                QStringLiteral("\" не загружен: ") + QString::fromStdString(file.reason) +
                QStringLiteral(".\nОн отложен под именем \"") +
                QFile::decodeName(file.setAside.c_str()) + QStringLiteral("\"."),
            QStringLiteral("Восстановление"), nbx::MessageIcon::Warning, nbx::kButtonOk);
    }
    for (const nbx::FoundRecord& record : found) {
        const QString when = QDateTime::fromSecsSinceEpoch(record.record.savedAt)
                                 .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        const nbx::MessageButton answer = nbx::Dialogs().MessageBox(
            this,
            QStringLiteral("Найден несохранённый текст документа \"") +
                DocumentName(record.record.document) + QStringLiteral("\" от ") + when +
                QStringLiteral(".\n\nВосстановить его?\n\nДа — восстановить, Нет — удалить, "
                               "Отмена — оставить до следующего запуска."),
            QStringLiteral("Восстановление"), nbx::MessageIcon::Question,
            nbx::kButtonYes | nbx::kButtonNo | nbx::kButtonCancel);
        if (answer == nbx::kButtonYes) {
            // One document at a time: the others wait for the next start.
            if (CheckModified() && Restore(record)) {
                return;
            }
        } else if (answer == nbx::kButtonNo) {
            nbx::RecoveryStore::Discard(record.file);
        }
    }
}

bool TForm1::Restore(const nbx::FoundRecord& found) {
    const QString name = DocumentName(found.record.document);
    const QString suffix = QFileInfo(name).suffix();
    std::filesystem::path copy;
    try {
        copy = nbx::CreateTempFile(Recovery->Folder(), ".restore-",
                                   suffix.isEmpty() ? std::string() : "." + suffix.toStdString(),
                                   found.record.bytes);
    } catch (const nbx::FileError& error) {
        nbx::ShowError(this, QString::fromUtf8(error.what()));
        return false;
    }
    // The bytes are read as the file they came from would be.
    OpenFile(QFile::decodeName(copy.c_str()));
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
    if (redit->TextLength() == 0 && !found.record.bytes.empty()) {
        return false;  // told why; the record stays for another try
    }
    Document.fileName = name;
    UpdateCaption();
    redit->SetModified(true);
    Document.disk = found.record.disk;
    DiskChangeSeen.reset();
    // Kept again as this program's before the old record goes.
    WriteRecovery();
    Recovery->Finish();
    nbx::RecoveryStore::Discard(found.file);
    return true;
}
