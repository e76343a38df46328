// The statistics window: characters, words and lines of the text, and the
// size, attributes and folder of the document's file.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TStatFrm;
}
class TForm1;

class TStatFrm : public QDialog {
    Q_OBJECT

  public:
    explicit TStatFrm(TForm1* owner);
    ~TStatFrm() override;

    std::unique_ptr<Ui::TStatFrm> ui;

  public slots:
    void Button1Click();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();

    TForm1* owner_;
};
