/*
 * Watches the owner window's events, stores its frame on a move or resize and puts it back on a
 * show or hide. SavePlacement stores nothing until PlacementReady is set, which RestorePlacement
 * does at its end; otherwise the early geometry of a new window would overwrite the stored place.
 * On the way back the frame passes through OntoAScreen, which may shift or shrink it. Both
 * directions use the value "PosData" under KeyPath, and both give up quietly when the settings
 * fail.
 */
#include "settings/VxPosSave.h"

#include "settings/settings_access.h"
#include "settings/settings_records.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace nbx {

QRect OntoAScreen(const QRect& frame, const QList<QRect>& screens) {
    // Enough to take hold of it: a stretch of its width and of its height.
    const int wide = std::min(frame.width(), 100);
    // An 800 by 600 frame must show 100 by 50 pixels; one only 60 wide must show its full width.
    const int high = std::min(frame.height(), 50);
    const QRect* nearest = nullptr;
    qint64 nearestDistance = std::numeric_limits<qint64>::max();
    for (const QRect& screen : screens) {
        // Each screen is judged alone: 60 pixels on each of two neighbours do not add up to the
        // 100 needed.
        const QRect seen = screen.intersected(frame);
        if (seen.width() >= wide && seen.height() >= high) {
            return frame;
        }
        const QPoint apart = screen.center() - frame.center();
        // Comparing needs no square root. The products are 64-bit because a distance of 50000
        // already squares to 2.5e9, beyond a 32-bit int.
        const qint64 distance = qint64{apart.x()} * apart.x() + qint64{apart.y()} * apart.y();
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = &screen;
        }
    }
    // With no screens there is nothing to fit to, so the frame comes back unchanged.
    if (nearest == nullptr) {
        return frame;
    }
    // The size is cut before the move, so that neither clamp below gets an upper bound under its
    // lower one, which std::clamp does not allow. QRect's right() is left + width - 1, hence the +
    // 1: on a screen from 0 to 1919 an 800-wide frame may start at 1919 - 800 + 1 = 1120 at most.
    QRect placed(frame.topLeft(), frame.size().boundedTo(nearest->size()));
    placed.moveLeft(
        std::clamp(placed.left(), nearest->left(), nearest->right() - placed.width() + 1));
    placed.moveTop(
        std::clamp(placed.top(), nearest->top(), nearest->bottom() - placed.height() + 1));
    return placed;
}

}  // namespace nbx

// The window is also the QObject parent, so it deletes this object along with itself.
TVxPosSave::TVxPosSave(QWidget* owner) : QObject(owner), owner_(owner) {
    owner_->installEventFilter(this);
}

QString TVxPosSave::KeyPath() const {
    static const char* const kRoots[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER",
                                         "HKEY_CLASSES_ROOT"};
    // A RootKey outside the enum's range falls back to HKEY_CURRENT_USER instead of indexing past
    // the table.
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
    // The base class returns false, so the window still receives the events seen here.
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
                // The stored size includes the title bar and borders, while resize() takes the
                // size without them. With borders of 16 by 39 in all, a stored 816 by 639 becomes
                // 800 by 600 inside. move() takes the frame's corner, so the position needs no
                // such correction.
                const QSize border = frame.size() - owner_->geometry().size();
                QList<QRect> screens;
                for (const QScreen* screen : QGuiApplication::screens()) {
                    screens << screen->availableGeometry();
                }
                const QRect placed = nbx::OntoAScreen(
                    QRect(place->left, place->top, place->width, place->height), screens);
                owner_->move(placed.topLeft());
                owner_->resize(placed.width() - border.width(), placed.height() - border.height());
            }
        }
    } catch (const std::exception&) {
    }
    // Set after a failure or an empty key too, or a first run could never begin to save.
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
