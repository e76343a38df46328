#include "editor/VxRichEdit.h"

#include "platform/ansi_codepage.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The document's text as the widget takes it: each byte its Windows-1251
// character, each line break one '\n'.
QString ToWidgetText(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r') {
            *out++ = QLatin1Char('\n');
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            *out++ = QChar(nbx::ansi::ToUnicode(byte));
        }
    }
    text.truncate(out - text.data());
    return text;
}

}  // namespace

TVxRichEdit::TVxRichEdit(QWidget* owner) : QWidget(owner), view_(new QPlainTextEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);

    view_->setFont(QFont(QStringLiteral("Courier New"), 10));
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setTabChangesFocus(false);
    // The history of snapshots is our own; the widget keeps none.
    view_->setUndoRedoEnabled(false);
}

std::string TVxRichEdit::Text() const {
    // Raw text: unlike toPlainText it keeps no-break spaces as they are; blocks
    // are separated by U+2029, which no Windows-1251 byte stands for.
    const QString raw = view_->document()->toRawText();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(raw.size()) +
                  static_cast<std::size_t>(view_->document()->blockCount()));
    for (const QChar ch : raw) {
        if (ch == QChar::ParagraphSeparator) {
            bytes += "\r\n";
        } else {
            bytes += static_cast<char>(nbx::ansi::FromUnicode(ch.unicode()));
        }
    }
    return bytes;
}

void TVxRichEdit::SetText(std::string_view bytes) {
    // Built detached and handed over whole, so the widget lays it out once;
    // as a child of the widget, the document it replaces is deleted by it.
    auto* document = new QTextDocument(view_);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setDefaultFont(view_->font());
    document->setUndoRedoEnabled(false);
    document->setPlainText(ToWidgetText(bytes));
    document->setModified(false);
    view_->setDocument(document);
}

void TVxRichEdit::Clear() {
    SetText({});
}

bool TVxRichEdit::Modified() const {
    return view_->document()->isModified();
}

void TVxRichEdit::SetModified(bool modified) {
    view_->document()->setModified(modified);
}

QFont TVxRichEdit::EditorFont() const { return view_->font(); }

QColor TVxRichEdit::FontColour() const { return view_->palette().color(QPalette::Text); }

void TVxRichEdit::SetEditorFont(const QFont& font, const QColor& colour) {
    view_->setFont(font);
    view_->document()->setDefaultFont(font);
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Text, colour);
    view_->setPalette(palette);
}

void TVxRichEdit::SetBackgroundColour(const QColor& colour) {
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Base, colour);
    view_->setPalette(palette);
}
