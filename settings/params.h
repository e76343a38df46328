// The options dialog: most settings in one modal window, written back on OK.
#pragma once

#include <QColor>
#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class TParamForm;
}
class TForm1;

class TParamForm : public QDialog {
    Q_OBJECT

  public:
    explicit TParamForm(TForm1* owner);
    ~TParamForm() override;

    void ReadParams();
    void SaveParams();
    // Installs (true) or removes (false) the "Открыть в NORBIX" entry.
    void RegisterShellVerb(bool install);

    std::unique_ptr<Ui::TParamForm> ui;

  public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void TrackBar1Change(int position);
    void TrackBar2Change(int position);
    void CheckBox9Click(bool wholeText);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();
    void SetPanelColour(std::int32_t colour);

    TForm1* owner_;
    std::int32_t panelColour_ = 0;
    // What "Установить" or "Удалить" chose for the "Open with" entry, done
    // on OK only.
    std::optional<bool> shellVerbChoice_;
    // The colour dialog starts where it was left, black in each new opening.
    QColor lastDialogColour_ = Qt::black;
};
