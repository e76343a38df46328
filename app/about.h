// The About box: the program's name and version, and two links.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutForm;
}

class TAboutForm : public QDialog {
    Q_OBJECT

  public:
    explicit TAboutForm(QWidget* owner);
    ~TAboutForm() override;

    std::unique_ptr<Ui::TAboutForm> ui;

  public slots:
    void Button1Click();
    // Both links: an address with "@" is written to, any other is opened.
    void Label5Click(const QString& link);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
