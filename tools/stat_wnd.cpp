#include "tools/stat_wnd.h"

#include "app/main.h"
#include "codepage/document_bytes.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"
#include "platform/file_io.h"
#include "tools/text_stats.h"
#include "ui_stat_wnd.h"

#include <QLocale>

TStatFrm::TStatFrm(TForm1* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::TStatFrm>()),
      owner_(owner) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("StatFrm"));
    connect(ui->Button1, &QPushButton::clicked, this, &TStatFrm::Button1Click);
}

TStatFrm::~TStatFrm() = default;

void TStatFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    nbx::CentreOnOwner(*this, owner_);
    FormShow();
}

void TStatFrm::FormShow() {
    // Counted in characters: a Unicode document's through their Windows-1251 stand-ins.
    std::string text = owner_->redit->Text();
    if (owner_->redit->Charset() == nbx::TextCharset::kUtf8) {
        text = nbx::AsAnsiText(text).text;
    }
    nbx::StatisticsRows rows;
    try {
        // A line break counts as many characters as the file has for it.
        const int lineBreakSize = owner_->Document.form.lineEnd == nbx::LineEnd::kCrLf ? 2 : 1;
        rows = nbx::ComputeStatistics(text, nbx::FileNameBytes(owner_->Document.fileName),
                                      QLocale().decimalPoint().toStdString(), lineBreakSize);
    } catch (const nbx::FileError& error) {
        // The window shows its captions without values.
        nbx::ShowError(this, QString::fromUtf8(error.what()));
        return;
    }
    for (const int row : nbx::kStatisticsValueRows) {
        const std::string& value = rows[static_cast<std::size_t>(row)];
        // Row 6 holds a word of the text; row 15 the folder as a file name.
        ui->ListView1->topLevelItem(row)->setText(1, row == 15  ? nbx::FileNameFromBytes(value)
                                                     : row == 6 ? nbx::AnsiToQString(value)
                                                                : QString::fromUtf8(value));
    }
}

void TStatFrm::Button1Click() {
    accept();
}
