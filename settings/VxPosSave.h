// Keeps the owner window's place and size in the settings: written whenever
// the window moves or changes size, put back whenever it is shown.
#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class QWidget;

namespace nbx {

// Where a window of the stored `frame` goes: there, where enough of it is
// on one of `screens` to be reached and moved; otherwise onto the screen
// nearest to it, smaller where it must be, so that it never opens out of
// sight after a screen has gone.
QRect OntoAScreen(const QRect& frame, const QList<QRect>& screens);

}  // namespace nbx

class TVxPosSave : public QObject {
    Q_OBJECT

  public:
    enum TRoot { HKLM = 0, HKCU = 1, HKCR = 2 };

    // Attaches itself to `owner`, seeing its events before the owner does.
    explicit TVxPosSave(QWidget* owner);

    void RestorePlacement();
    void SavePlacement();

    bool PlacementReady = false;
    TRoot RootKey = HKCU;
    QString Key = QStringLiteral("Software\\MyProgram");

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString KeyPath() const;

    QWidget* owner_;
};
