// The code-page choice dialog shown when a file is opened: the detected code
// page preselected, a preview of the file in the chosen one.
#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TEncFrm;
}
class TForm1;

class TEncFrm : public QDialog {
    Q_OBJECT

  public:
    explicit TEncFrm(TForm1* owner);
    ~TEncFrm() override;

    // Set when the file could not be read while the dialog was being shown;
    // the dialog then closed at once and the opening must end.
    const std::optional<std::string>& ShowFailure() const { return showFailure_; }

    std::unique_ptr<Ui::TEncFrm> ui;

  public slots:
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void RadioButton5Click();
    void CheckBox1Click();
    void Button1Click();
    void Button2Click();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormShow();
    // The file as plain text, as much as the preview keeps.
    void LoadPreviewAsText();
    // Runs a radio button's work; a file that cannot be read is reported and
    // the dialog stays open.
    void Guarded(void (TEncFrm::*work)());
    void ShowWindows1251();
    void ShowDos866();
    void ShowKoi8();
    void ShowUnicode();
    void ShowUtf8();

    TForm1* owner_;
    std::optional<std::string> showFailure_;
};
