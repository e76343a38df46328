#include "codepage/enc_wnd.h"

#include "app/main.h"
#include "codepage/detector.h"
#include "codepage/norbixcore/NorbixLib.h"
#include "codepage/norbixcore/NorbixLib.hpp"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"
#include "platform/file_io.h"
#include "platform/line_breaks.h"
#include "platform/utf16_text.h"
#include "platform/utf8_text.h"
#include "settings/settings_access.h"
#include "ui_enc_wnd.h"

#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <algorithm>
#include <array>

namespace {

// The preview control keeps at most this many characters; a line break
// counts as one.
constexpr std::size_t kPreviewLimit = 10000;

std::string FirstCharacters(const std::string& content) {
    nbx::LineBreakScan breaks(content);
    std::size_t characters = 0;
    for (std::size_t at = 0; at < content.size();) {
        const nbx::LineBreak next = breaks.Next(at);
        if (characters + (next.at - at) >= kPreviewLimit) {
            return content.substr(0, at + (kPreviewLimit - characters));
        }
        // The line's characters, and its break as one.
        characters += next.at - at + 1;
        at = next.at + next.length;
        if (characters == kPreviewLimit) {
            return content.substr(0, at);
        }
    }
    return content;
}

}  // namespace

TEncFrm::TEncFrm(TForm1* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowMinMaxButtonsHint),
      ui(std::make_unique<Ui::TEncFrm>()),
      owner_(owner) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("EncFrm"));
    ui->RichEdit1->SetText("RichEdit1");
    // The preview is read, never typed into: Tab and Enter go on to the
    // dialog's controls.
    ui->RichEdit1->SetReadOnly(true);
    // The preview has no label of its own for a screen reader to read.
    if (QWidget* view = ui->RichEdit1->focusProxy()) {
        view->setAccessibleName(QStringLiteral("Просмотр"));
        if (auto* text = qobject_cast<QPlainTextEdit*>(view)) {
            text->setTabChangesFocus(true);
        }
    }
    connect(ui->RadioButton1, &QRadioButton::clicked, this, &TEncFrm::RadioButton1Click);
    connect(ui->RadioButton2, &QRadioButton::clicked, this, &TEncFrm::RadioButton2Click);
    connect(ui->RadioButton3, &QRadioButton::clicked, this, &TEncFrm::RadioButton3Click);
    connect(ui->RadioButton4, &QRadioButton::clicked, this, &TEncFrm::RadioButton4Click);
    connect(ui->RadioButton5, &QRadioButton::clicked, this, &TEncFrm::RadioButton5Click);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TEncFrm::CheckBox1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TEncFrm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TEncFrm::Button2Click);
    // The preview's conversions report no progress to the main window.
    SetShowProgress(0);
}

TEncFrm::~TEncFrm() {
    SetShowProgress(1);
}

void TEncFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    nbx::CentreOnOwner(*this, owner_);
    FormShow();
}

void TEncFrm::FormShow() {
    try {
        const int detected =
            owner_->GetFileEnc(owner_->Document.fileName, owner_->SampleStep, owner_->SampleLength);
        QRadioButton* const buttons[] = {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3,
                                         ui->RadioButton4, ui->RadioButton5};
        const int index = std::clamp(detected, 1, 5) - 1;
        buttons[index]->setChecked(true);
        (this->*std::array{&TEncFrm::ShowWindows1251, &TEncFrm::ShowDos866, &TEncFrm::ShowKoi8,
                           &TEncFrm::ShowUnicode, &TEncFrm::ShowUtf8}[index])();
    } catch (const std::exception& error) {
        // Ends the showing and, through the opening that asked, the opening.
        showFailure_ = error.what();
        owner_->ChosenCodePage = nbx::kNoChoice;
        QDialog::done(QDialog::Rejected);
    }
}

void TEncFrm::keyPressEvent(QKeyEvent* event) {
    // Neither button is the cancel button: Esc does not close the window.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TEncFrm::closeEvent(QCloseEvent* event) {
    // No close box: only OK and Отмена end the choice.
    event->ignore();
}

void TEncFrm::LoadPreviewAsText() {
    ui->RichEdit1->SetText(
        FirstCharacters(nbx::ReadWholeFile(nbx::ToPath(owner_->Document.fileName))));
}

void TEncFrm::Guarded(void (TEncFrm::*work)()) {
    try {
        (this->*work)();
    } catch (const std::exception& error) {
        nbx::ShowError(this, QString::fromUtf8(error.what()));
    }
}

void TEncFrm::ShowWindows1251() {
    LoadPreviewAsText();
    owner_->ChosenCodePage = nbx::kChosenWin1251;
}

void TEncFrm::ShowDos866() {
    owner_->ChosenCodePage = nbx::kChosenCp866;
    LoadPreviewAsText();
    ui->RichEdit1->SetText(nbx::lib::DosToWin(ui->RichEdit1->Text(), owner_->DrawDosTables));
}

void TEncFrm::ShowKoi8() {
    owner_->ChosenCodePage = nbx::kChosenKoi8r;
    LoadPreviewAsText();
    ui->RichEdit1->SetText(nbx::lib::Koi8ToWin(ui->RichEdit1->Text()));
}

void TEncFrm::ShowUnicode() {
    owner_->ChosenCodePage = nbx::kChosenUnicode;
    ui->RichEdit1->SetText(FirstCharacters(
        nbx::Utf16LeToAnsi(nbx::ReadWholeFile(nbx::ToPath(owner_->Document.fileName)))));
}

void TEncFrm::ShowUtf8() {
    owner_->ChosenCodePage = nbx::kChosenUtf8;
    // Only a look: characters Windows-1251 lacks show as "?" here, and
    // opening keeps such a file as its bytes.
    ui->RichEdit1->SetText(FirstCharacters(
        nbx::Utf8ToAnsiReplacing(nbx::ReadWholeFile(nbx::ToPath(owner_->Document.fileName)))));
}

void TEncFrm::RadioButton1Click() {
    Guarded(&TEncFrm::ShowWindows1251);
}

void TEncFrm::RadioButton2Click() {
    Guarded(&TEncFrm::ShowDos866);
}

void TEncFrm::RadioButton3Click() {
    Guarded(&TEncFrm::ShowKoi8);
}

void TEncFrm::RadioButton4Click() {
    Guarded(&TEncFrm::ShowUnicode);
}

void TEncFrm::RadioButton5Click() {
    Guarded(&TEncFrm::ShowUtf8);
}

void TEncFrm::CheckBox1Click() {
    // Written at once; the main window's copy waits for the next loading.
    if (auto key = nbx::OpenSettingsKey(this, false)) {
        const bool show = !ui->CheckBox1->isChecked();
        nbx::WriteSetting(this, "ShowCPDlg", [&] { key->WriteInteger("ShowCPDlg", show); });
    }
}

void TEncFrm::Button1Click() {
    accept();
}

void TEncFrm::Button2Click() {
    owner_->ChosenCodePage = nbx::kNoChoice;
    reject();
}
