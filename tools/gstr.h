// The go-to-line dialog: a line number stepped with arrows, a preview of
// that line, and the caret moved there.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

namespace Ui {
class TGoStrFrm;
}
class TForm1;

class TGoStrFrm : public QDialog {
    Q_OBJECT

  public:
    explicit TGoStrFrm(TForm1* owner);
    ~TGoStrFrm() override;

    // The number the up-down stands at: the box's number within the range.
    std::int32_t Position() const;
    // One step of the arrows, +1 or -1.
    void UpDown1Changing(int step);

    std::unique_ptr<Ui::TGoStrFrm> ui;

  public slots:
    void Button1Click();
    void Button2Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TForm1* owner_;
    std::int32_t minimum_ = 1;
    std::int32_t maximum_ = 1;
};
