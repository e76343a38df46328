// The find and the replace dialog: modeless, they keep their text and
// options between showings and tell the main window of each button.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace nbx {

class FindReplaceDialog : public QDialog {
    Q_OBJECT

  public:
    enum class Kind { Find, Replace };

    FindReplaceDialog(Kind kind, QWidget* owner);

    Kind kind() const { return kind_; }
    QString findText() const;
    QString replaceText() const;
    bool matchCase() const;
    bool wholeWord() const;
    bool up() const;
    // Set by the replace-all button; the main window clears it after use.
    bool replaceAll() const { return replaceAll_; }
    void setReplaceAll(bool replaceAll) { replaceAll_ = replaceAll; }

    QLineEdit* FindEdit;
    QLineEdit* ReplaceEdit = nullptr;
    QCheckBox* WholeWord;
    QCheckBox* MatchCase;
    QRadioButton* Up;
    QRadioButton* Down;
    QPushButton* FindNextButton;
    QPushButton* ReplaceButton = nullptr;
    QPushButton* ReplaceAllButton = nullptr;
    QPushButton* CancelButton;

  signals:
    void find();
    void replace();

  private:
    Kind kind_;
    bool replaceAll_ = false;
};

}  // namespace nbx
