#include "tools/gstr.h"

#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"
#include "ui_gstr.h"

#include <QKeyEvent>

#include <algorithm>

TGoStrFrm::TGoStrFrm(TForm1* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::TGoStrFrm>()),
      owner_(owner) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("GoStrFrm"));
    maximum_ = owner_->redit->LineCount() + 1;
    connect(ui->UpButton, &QToolButton::clicked, this, [this] { UpDown1Changing(+1); });
    connect(ui->DownButton, &QToolButton::clicked, this, [this] { UpDown1Changing(-1); });
    connect(ui->Button1, &QPushButton::clicked, this, &TGoStrFrm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TGoStrFrm::Button2Click);
    ui->Edit1->installEventFilter(this);
    // It opens at the caret's line, shown.
    ui->Edit1->setText(QString::number(owner_->redit->CaretPos().Line + 1));
    UpDown1Changing(0);
    ui->Edit1->selectAll();
}

TGoStrFrm::~TGoStrFrm() = default;

bool TGoStrFrm::eventFilter(QObject* watched, QEvent* event) {
    // The arrow keys in the number box step like the arrows.
    if (watched == ui->Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            UpDown1Changing(key == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::int32_t TGoStrFrm::Position() const {
    // A typed number counts too; what is not one keeps the lowest number.
    bool number = false;
    const int typed = ui->Edit1->text().trimmed().toInt(&number);
    return std::clamp(number ? typed : minimum_, minimum_, maximum_);
}

void TGoStrFrm::UpDown1Changing(int step) {
    const std::int32_t next = std::clamp(Position() + step, minimum_, maximum_);
    // Line k counted from 1; a number past the last line shows nothing.
    ui->Label3->setText(next <= owner_->redit->LineCount()
                            ? nbx::AnsiToQString(owner_->redit->Line(next - 1))
                            : QString());
    ui->Edit1->setText(QString::number(next));
}

void TGoStrFrm::Button1Click() {
    bool number = false;
    const qlonglong typed = ui->Edit1->text().trimmed().toLongLong(&number);
    if (!number || typed < minimum_ || typed > maximum_) {
        // Said, not taken as line 1: the user corrects the number.
        nbx::Dialogs().MessageBox(
            this, QStringLiteral("Введите номер строки от %1 до %2.").arg(minimum_).arg(maximum_),
            windowTitle(), nbx::MessageIcon::Warning, nbx::kButtonOk);
        ui->Edit1->setFocus();
        ui->Edit1->selectAll();
        return;
    }
    // The caret keeps its column, whatever the length of the line.
    nbx::CaretPoint caret = owner_->redit->CaretPos();
    caret.Line = static_cast<std::int32_t>(typed) - 1;
    owner_->redit->SetCaretPos(caret);
    accept();
}

void TGoStrFrm::Button2Click() {
    reject();
}
