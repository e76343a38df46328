// The insert-symbol window: the 255 characters of the code page in a grid in
// the editor's font, an enlarged preview under the pointer, and insertion of
// the chosen character at the caret.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TInsSmb;
}
class TForm1;

class TInsSmb : public QDialog {
    Q_OBJECT

  public:
    explicit TInsSmb(TForm1* owner);
    ~TInsSmb() override;

    std::unique_ptr<Ui::TInsSmb> ui;

  public slots:
    void Button1Click();
    void Button2Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // What a screen reader says for the cell of a character: the character
    // and its code, or what it is when it has no shape.
    static QString CellName(const QString& character, int code);

  private:
    void FormCreate();
    void FormMouseMove();
    void StringGrid1MouseDown();
    void StringGrid1MouseMove(const QPoint& pos);

    TForm1* owner_;
};
