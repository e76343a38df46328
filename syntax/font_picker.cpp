// The font picker of the main window: the font box drawn with samples, the
// size box, and the font dialog. Every choice is stored at once and never
// marks the document as changed.
#include "app/main.h"

#include "editor/VxRichEdit.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"
#include "syntax/qevSyntax.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolBar>

namespace {

// Sizes in points, as the size box offers them (74, not 72).
const char* const kFontSizes[] = {"1",  "2",  "4",  "5",  "6",   "7",   "8",  "10", "11",
                                  "12", "14", "16", "18", "20",  "22",  "24", "28", "30",
                                  "35", "40", "42", "74", "128", "256", "512"};

// Each font's name in Arial and, 100 pixels to the right, the sample text
// in the font itself.
class FontItemDelegate : public QStyledItemDelegate {
  public:
    FontItemDelegate(const QString* sample, QObject* parent)
        : QStyledItemDelegate(parent), sample_(sample) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        QStyledItemDelegate::paint(painter, background, index);
        const QString name = index.data().toString();
        painter->save();
        painter->setPen(option.palette.color(
            (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        QFont nameFont = option.font;
        nameFont.setFamily(QStringLiteral("Arial"));
        painter->setFont(nameFont);
        const QRect rect = option.rect.adjusted(1, 1, 0, 0);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop, name);
        QFont sampleFont(name);
        sampleFont.setPointSize(9);
        painter->setFont(sampleFont);
        painter->drawText(rect.adjusted(99, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, *sample_);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width() + 100, 18};
    }

  private:
    const QString* sample_;
};

}  // namespace

void TForm1::CreateFontBoxes() {
    cfonts = new QComboBox(ToolBar2);
    cfonts->setObjectName(QStringLiteral("cfonts"));
    cfonts->setFixedSize(193, 24);
    cfonts->setMaxVisibleItems(12);
    cfonts->setItemDelegate(new FontItemDelegate(&FontExample, cfonts));
    ToolBar2->addWidget(cfonts);
    csize = new QComboBox(ToolBar2);
    csize->setObjectName(QStringLiteral("csize"));
    csize->setEditable(true);
    csize->setFixedSize(52, 24);
    csize->setMaxVisibleItems(12);
    for (const char* size : kFontSizes) {
        csize->addItem(QString::fromLatin1(size));
    }
    ToolBar2->addWidget(csize);
}

void TForm1::FillFontBoxes() {
    // Every font of the screen, then the editor font's size and name; a name
    // the desktop only has a stand-in for shows as that stand-in.
    const QSignalBlocker fonts(cfonts);
    const QSignalBlocker sizes(csize);
    cfonts->addItems(QFontDatabase::families());
    const QFont font = redit->EditorFont();
    csize->setCurrentIndex(csize->findText(QString::number(font.pointSize())));
    int fontIndex = cfonts->findText(font.family());
    if (fontIndex < 0) {
        fontIndex = cfonts->findText(QFontInfo(font).family());
    }
    cfonts->setCurrentIndex(fontIndex);
    nbx::RtfFontName = nbx::QStringToAnsi(cfonts->currentText());
    // Only the user's choices count as changes.
    connect(cfonts, &QComboBox::activated, this, &TForm1::cfontsChange);
    connect(csize, &QComboBox::activated, this, &TForm1::csizeChange);
    connect(csize->lineEdit(), &QLineEdit::textEdited, this, &TForm1::csizeChange);
}

void TForm1::cfontsChange() {
    const bool modified = redit->Modified();
    nbx::RtfFontName = nbx::QStringToAnsi(cfonts->currentText());
    QFont font = redit->EditorFont();
    font.setFamily(cfonts->currentText());
    redit->SetEditorFont(font, redit->FontColour());
    SaveFontParams();
    redit->SetModified(modified);
}

bool TForm1::ApplySizeBox() {
    bool number = false;
    const int size = csize->currentText().trimmed().toInt(&number);
    if (!number || size <= 0) {
        return false;
    }
    QFont font = redit->EditorFont();
    font.setPointSize(size);
    redit->SetEditorFont(font, redit->FontColour());
    return true;
}

void TForm1::csizeChange() {
    const bool modified = redit->Modified();
    if (!ApplySizeBox()) {
        nbx::ShowError(this,
                       QStringLiteral("\"%1\" не является целым числом").arg(csize->currentText()));
        return;
    }
    SaveFontParams();
    redit->SetModified(modified);
}

void TForm1::Ihban1Click() {
    const auto chosen = nbx::Dialogs().chooseFont(this, redit->EditorFont());
    if (!chosen) {
        return;
    }
    redit->SetEditorFont(*chosen, redit->FontColour());
    {
        const QSignalBlocker fonts(cfonts);
        const QSignalBlocker sizes(csize);
        csize->setCurrentIndex(csize->findText(QString::number(chosen->pointSize())));
        cfonts->setCurrentIndex(cfonts->findText(chosen->family()));
    }
    cfontsChange();
}
