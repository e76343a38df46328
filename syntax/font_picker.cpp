// The font picker of the main window: the font box drawn with samples, the
// size box, and the font dialog. Every choice is stored at once and never
// marks the document as changed.
#include "app/main.h"

#include "app/actions.h"

#include "editor/VxRichEdit.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"
#include "platform/log.h"
#include "settings/settings_records.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolBar>

#include <utility>

namespace {

// On Linux the toolkit names a combo box by the value it shows; a screen
// reader then reads "Liberation Mono" for the font box and "10" for the size
// box. These two are named by what they choose, their value read as a value.
class NamedComboBoxAccessible : public QAccessibleWidget {
  public:
    NamedComboBoxAccessible(QComboBox* box, const QString& name)
        : QAccessibleWidget(box, QAccessible::ComboBox, name) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return static_cast<const QComboBox*>(widget())->currentText();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* NamedComboBoxes(const QString&, QObject* object) {
    auto* box = qobject_cast<QComboBox*>(object);
    if (!box || box->accessibleName().isEmpty() || !box->property("namedForReaders").toBool()) {
        return nullptr;
    }
    return new NamedComboBoxAccessible(box, box->accessibleName());
}

void NameForReaders(QComboBox& box, const QString& name) {
    static const bool installed = [] {
        QAccessible::installFactory(NamedComboBoxes);
        return true;
    }();
    (void)installed;
    // Marked first: naming it makes the toolkit look for its interface.
    box.setProperty("namedForReaders", true);
    box.setAccessibleName(name);
}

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
        // The item's background only: the name is drawn below, once.
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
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

// The font as the font database lists it: the family really drawn and the
// style name of its face, so that the font dialog can find both.
QFont AsInstalled(const QFont& font) {
    QFont installed = font;
    const QFontInfo info(font);
    installed.setFamily(info.family());
    installed.setStyleName(info.styleName());
    // (The database's own italic() does not count an oblique face.)
    for (const QString& style : QFontDatabase::styles(info.family())) {
        const QFont face = QFontDatabase::font(info.family(), style, font.pointSize());
        if (face.italic() == font.italic() && face.weight() == font.weight()) {
            installed.setStyleName(style);
            break;
        }
    }
    return installed;
}

// The same font in everything the settings keep of it.
bool SameFont(const QFont& a, const QFont& b) {
    return a.family() == b.family() && a.pointSize() == b.pointSize() && a.bold() == b.bold() &&
           a.italic() == b.italic() && a.underline() == b.underline() &&
           a.strikeOut() == b.strikeOut();
}

// A size the editor can draw, or why the text is none.
enum class SizeText { kSize, kNoNumber, kOutOfRange };

SizeText ReadSize(const QString& text, int& size) {
    bool number = false;
    size = text.trimmed().toInt(&number);
    if (!number) {
        return SizeText::kNoNumber;
    }
    return size < nbx::kMinFontSize || size > nbx::kMaxFontSize ? SizeText::kOutOfRange
                                                                : SizeText::kSize;
}

}  // namespace

std::span<const TForm1::Command> TForm1::FontCommands() {
    static const Command rows[] = {
        {.member = &TForm1::N36,
         .look = {.name = "N36", .caption = "Шрифт..."},
         .execute = &TForm1::Ihban1Click},
    };
    return rows;
}

void TForm1::CreateFontBoxes() {
    cfonts = new QComboBox(ToolBar2);
    cfonts->setObjectName(QStringLiteral("cfonts"));
    NameForReaders(*cfonts, QStringLiteral("Шрифт"));
    cfonts->setFixedSize(193, 24);
    cfonts->setMaxVisibleItems(12);
    cfonts->setItemDelegate(new FontItemDelegate(&FontExample, cfonts));
    ToolBar2->addWidget(cfonts);
    csize = new QComboBox(ToolBar2);
    csize->setObjectName(QStringLiteral("csize"));
    NameForReaders(*csize, QStringLiteral("Размер шрифта"));
    csize->setEditable(true);
    // A typed size is applied, not added to the list, and not completed
    // to a longer one of the list ("3" stays 3, not 30).
    csize->setInsertPolicy(QComboBox::NoInsert);
    csize->setCompleter(nullptr);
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
        qCInfo(lcNorbix) << "the editor font" << font.family() << "is not installed; shown as"
                         << QFontInfo(font).family();
    }
    cfonts->setCurrentIndex(fontIndex);
    RtfFontName = nbx::QStringToAnsi(cfonts->currentText());
    // Only the user's choices count as changes.
    connect(cfonts, &QComboBox::activated, this, &TForm1::cfontsChange);
    connect(csize, &QComboBox::activated, this, [this] {
        SizeBeforeTyping = 0;
        csizeChange();
    });
    connect(csize->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (SizeBeforeTyping == 0) {
            SizeBeforeTyping = redit->EditorFont().pointSize();
        }
        csizeChange();
    });
    connect(csize->lineEdit(), &QLineEdit::editingFinished, this, &TForm1::csizeConfirmed);
}

void TForm1::cfontsChange() {
    const bool modified = redit->Modified();
    RtfFontName = nbx::QStringToAnsi(cfonts->currentText());
    QFont font = redit->EditorFont();
    font.setFamily(cfonts->currentText());
    redit->SetEditorFont(font, redit->FontColour());
    SaveFontParams();
    redit->SetModified(modified);
}

bool TForm1::ApplySizeBox() {
    int size = 0;
    if (ReadSize(csize->currentText(), size) != SizeText::kSize) {
        return false;
    }
    QFont font = redit->EditorFont();
    font.setPointSize(size);
    redit->SetEditorFont(font, redit->FontColour());
    return true;
}

// Every keystroke and every choice from the list; a text that is no size
// yet (an empty box while the user retypes) waits for the confirmation.
void TForm1::csizeChange() {
    const bool modified = redit->Modified();
    if (!ApplySizeBox()) {
        return;
    }
    SaveFontParams();
    redit->SetModified(modified);
}

// Enter, or the focus leaving the box: a text that is no size is said once,
// and the font goes back to the size it had before the typing began (the
// sizes typed on the way, 999 of 99999, say, were only a preview).
void TForm1::csizeConfirmed() {
    int size = 0;
    const QString text = csize->currentText();
    const SizeText read = ReadSize(text, size);
    const int before = std::exchange(SizeBeforeTyping, 0);
    if (read == SizeText::kSize) {
        return;
    }
    if (before != 0 && before != redit->EditorFont().pointSize()) {
        const bool modified = redit->Modified();
        QFont font = redit->EditorFont();
        font.setPointSize(before);
        redit->SetEditorFont(font, redit->FontColour());
        SaveFontParams();
        redit->SetModified(modified);
    }
    {
        const QSignalBlocker sizes(csize);
        csize->setEditText(QString::number(redit->EditorFont().pointSize()));
    }
    nbx::ShowError(this, read == SizeText::kNoNumber
                             ? QStringLiteral("\"%1\" не является целым числом").arg(text)
                             : QStringLiteral("Размер шрифта должен быть от %1 до %2.")
                                   .arg(nbx::kMinFontSize)
                                   .arg(nbx::kMaxFontSize));
}

void TForm1::Ihban1Click() {
    const QFont shown = AsInstalled(redit->EditorFont());
    const auto chosen = nbx::Dialogs().ChooseFont(this, shown);
    if (!chosen || SameFont(*chosen, shown)) {
        return;  // OK without a change changes nothing, not even the name stored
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
