/*
 * Fills a 16 by 16 grid with the characters of codes 1 to 255 and an empty cell for 0, and puts
 * the chosen one into the editor. The constructor sets up the window, then calls FormCreate to
 * fill the cells. Mouse events of the grid's viewport come through eventFilter, which moves the
 * preview panel or switches it on and off; moves that reach the window itself park the panel out
 * of sight. Inserting leaves the window open; Button2Click closes it.
 */
#include "tools/isymb.h"

#include "app/main.h"
#include "codepage/document_bytes.h"
#include "editor/VxRichEdit.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"
#include "ui_isymb.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QTableWidgetItem>

#include <string>

namespace {

constexpr int kGridSide = 16;
// The preview sits this far right of and below the pointer.
constexpr int kPreviewOffset = 16;
// Left of the preview when parked outside the 397-pixel client area.
constexpr int kPreviewParked = 400;
constexpr int kPreviewPointSize = 22;

}  // namespace

TInsSmb::TInsSmb(TForm1* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::TInsSmb>()),
      owner_(owner) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("InsSmb"));
    // Mouse moves over the cells arrive at the viewport, not at the grid.
    ui->StringGrid1->viewport()->setMouseTracking(true);
    ui->StringGrid1->viewport()->installEventFilter(this);
    // The preview is moved about over the grid, so it has to lie above it.
    ui->Panel1->raise();
    connect(ui->Button1, &QPushButton::clicked, this, &TInsSmb::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TInsSmb::Button2Click);
    // The row and column of the signal are dropped; Button1Click reads the current item.
    connect(ui->StringGrid1, &QTableWidget::cellDoubleClicked, this, &TInsSmb::Button1Click);
    FormCreate();
}

TInsSmb::~TInsSmb() = default;

QString TInsSmb::CellName(const QString& character, int code) {
    const QString number = QStringLiteral(", код %1").arg(code);
    // Must come first: the text of code 0 is empty and has no character at 0.
    if (code == 0) {
        return QStringLiteral("Пусто") + number;
    }
    const QChar c = character.at(0);
    if (c == QLatin1Char(' ')) {
        return QStringLiteral("Пробел") + number;
    }
    if (c == QChar(0xA0)) {
        return QStringLiteral("Неразрывный пробел") + number;
    }
    // Code 9, the tab, ends up here and reads "Управляющий символ, код 9".
    if (!c.isPrint() || c.category() == QChar::Other_Format) {
        return QStringLiteral("Управляющий символ") + number;
    }
    return character + number;
}

void TInsSmb::FormCreate() {
    QFont font = ui->StringGrid1->font();
    const QString family = owner_->cfonts->currentText();
    // With no font named in the main window's box, the editor's own family is used.
    font.setFamily(family.isEmpty() ? owner_->redit->EditorFont().family() : family);
    ui->StringGrid1->setFont(font);
    for (int row = 0; row < kGridSide; ++row) {
        for (int column = 0; column < kGridSide; ++column) {
            // The cells start at code 1: row 2, column 0 holds 33, and the last cell, row 15,
            // column 15, gives 256 % 256 = 0.
            const int code = (kGridSide * row + column + 1) % 256;
            // Code 0 ends a string: its cell is empty and inserts nothing.
            const QString text =
                code == 0 ? QString() : nbx::AnsiToQString(std::string(1, static_cast<char>(code)));
            // setItem below hands the item over to the grid, which then owns it.
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignCenter);
            item->setData(Qt::AccessibleTextRole, CellName(text, code));
            ui->StringGrid1->setItem(row, column, item);
        }
    }
    ui->StringGrid1->setCurrentCell(0, 0);
    QFont preview = font;
    preview.setPointSize(kPreviewPointSize);
    ui->Panel1->setFont(preview);
}

void TInsSmb::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    nbx::CentreOnOwner(*this, owner_);
}

bool TInsSmb::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->StringGrid1->viewport()) {
        switch (event->type()) {
            case QEvent::MouseMove:
                StringGrid1MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
                break;
            // The second press of a double click arrives as a double click.
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                StringGrid1MouseDown();
                break;
            default:
                break;
        }
    }
    // The base filter lets the event through, so the grid still selects the pressed cell.
    return QDialog::eventFilter(watched, event);
}

void TInsSmb::mouseMoveEvent(QMouseEvent* event) {
    FormMouseMove();
    QDialog::mouseMoveEvent(event);
}

void TInsSmb::StringGrid1MouseMove(const QPoint& pos) {
    // The grid has no frame and no headers: its viewport's points are its own.
    const QTableWidgetItem* item = ui->StringGrid1->itemAt(pos);
    ui->Panel1->setText(item != nullptr ? item->text() : QString());
    const QPoint grid = ui->StringGrid1->pos();
    // `pos` counts from the grid's corner and the panel's place from the window's, so the grid's
    // own position is added: x 50 in a grid at x 8 puts the panel at 50 + 8 + 16 = 74.
    ui->Panel1->move(pos.x() + grid.x() + kPreviewOffset, pos.y() + grid.y() + kPreviewOffset);
}

void TInsSmb::FormMouseMove() {
    // Only x changes; the next move over the grid sets both again.
    ui->Panel1->move(kPreviewParked, ui->Panel1->y());
}

void TInsSmb::StringGrid1MouseDown() {
    // Each press toggles the preview, so a double click toggles it twice and leaves it as it was.
    ui->Panel1->setVisible(ui->Panel1->isHidden());
}

void TInsSmb::Button1Click() {
    const QTableWidgetItem* item = ui->StringGrid1->currentItem();
    // The cell of code 0 and a grid with no current item both give an empty text here.
    const QString text = item != nullptr ? item->text().left(1) : QString();
    // A character the document's code page lacks is not inserted.
    if (const std::optional<std::string> bytes = nbx::TextInCharset(
            text.toStdString(), nbx::TextCharset::kUtf8, owner_->redit->Charset())) {
        owner_->redit->SetSelText(*bytes);
    }
}

void TInsSmb::Button2Click() {
    reject();
}
