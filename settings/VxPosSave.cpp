#include "settings/VxPosSave.h"

#include "settings/settings_access.h"
#include "settings/settings_records.h"

#include <QEvent>
#include <QWidget>

TVxPosSave::TVxPosSave(QWidget* owner) : QObject(owner), owner_(owner) {
    owner_->installEventFilter(this);
}

QString TVxPosSave::KeyPath() const {
    static const char* const kRoots[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER",
                                         "HKEY_CLASSES_ROOT"};
    const char* root = (RootKey >= HKLM && RootKey <= HKCR) ? kRoots[RootKey] : kRoots[HKCU];
    return QString::fromLatin1(root) + QLatin1Char('\\') + Key;
}

bool TVxPosSave::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                SavePlacement();
                break;
            case QEvent::Show:
            case QEvent::Hide:
                RestorePlacement();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TVxPosSave::RestorePlacement() {
    // A key that cannot be opened leaves the window where it is, silently.
    try {
        const nbx::RegistryStore store = nbx::ProgramSettings();
        const nbx::RegistryKey key = store.Open(KeyPath().toStdString(), true);
        if (const auto bytes = key.ReadBinary("PosData")) {
            // Another length than the record's (edited by hand) is ignored.
            if (const auto place = nbx::PlacementRecord::Decode(*bytes)) {
                const QRect frame = owner_->frameGeometry();
                const QSize border = frame.size() - owner_->geometry().size();
                owner_->move(place->left, place->top);
                owner_->resize(place->width - border.width(), place->height - border.height());
            }
        }
    } catch (const std::exception&) {
    }
    PlacementReady = true;
}

void TVxPosSave::SavePlacement() {
    if (!PlacementReady) {
        return;
    }
    const QRect frame = owner_->frameGeometry();
    const nbx::PlacementRecord place{frame.left(), frame.top(), frame.width(), frame.height()};
    try {
        nbx::RegistryKey key = nbx::ProgramSettings().Open(KeyPath().toStdString(), true);
        key.WriteBinary("PosData", place.Encode());
    } catch (const std::exception&) {
        // Nothing is stored when the key cannot be opened.
    }
}
