// Keeps the owner window's place and size in the settings: written whenever
// the window moves or changes size, put back whenever it is shown.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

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
