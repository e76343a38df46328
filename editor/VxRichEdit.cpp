// The editor control's façade: the text, positions, lines, clipboard and undo
// steps in the document's bytes, over the input view (edit_view) and the line
// layout (line_layout) that only this file and they know.
#include "editor/VxRichEdit.h"

#include "codepage/view_encoding.h"
#include "editor/clipboard_answer.h"
#include "editor/document.h"
#include "editor/edit_view.h"
#include "editor/line_layout.h"
#include "editor/line_reformatting.h"
#include "editor/widget_text.h"
#include "platform/line_breaks.h"
#include "platform/log.h"
#include "platform/tick_count.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>
#include <functional>
#include <future>
#include <utility>

namespace {

// Text moves between the bytes and the widget in pieces of this many
// characters, so that no second whole copy of a large text is ever made.
constexpr int kChunk = 1 << 20;

}  // namespace

using nbx::AppendBytes;
using nbx::GroupLines;
using nbx::ToWidgetText;

TVxRichEdit::TVxRichEdit(QWidget* owner, nbx::Document* document)
    : QWidget(owner),
      view_(new nbx::detail::EditView(this)),
      ownDocument_(document != nullptr ? nullptr : std::make_unique<nbx::Document>()),
      document_(document != nullptr ? document : ownDocument_.get()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);

    view_->setFont(QFont(QStringLiteral("Courier New"), 10));
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setTabChangesFocus(false);
    // The selection stays as visible as with the focus.
    QPalette palette = view_->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    view_->setPalette(palette);
    // The history of snapshots is our own; the widget keeps none.
    view_->setUndoRedoEnabled(false);
    LoadText({});
}

TVxRichEdit::~TVxRichEdit() {
    // The widget and its documents outlive the history; their last signals
    // must not reach it.
    disconnect(Document(), nullptr, this, nullptr);
    Layout()->OnEdited({});
}

QTextDocument* TVxRichEdit::Document() const {
    return view_->document();
}

void TVxRichEdit::Watch(QTextDocument* document) {
    connect(document, &QTextDocument::contentsChanged, this, [this] {
        // Typed back to the saved text (a letter and Backspace), the document
        // is unchanged again; texts of another length cannot be the saved one.
        if (!restoring_ && Modified() && live_.size() == saved_.size() && ShowsSavedText()) {
            Document()->setModified(false);
        }
        if (!cuttingPieces_) {
            emit Change();
        }
    });
    Layout()->WatchFormatChanges(&changingFormats_);
    Layout()->OnEdited([this](int position, int removed, int added) {
        if (removed == 0 && added == 0) {
            return;
        }
        if (cuttingPieces_) {
            if (reformatter_) {
                reformatter_->Edited(position, added);
            }
            return;
        }
        if (keyStep_ && !restoring_ && !changingFormats_) {
            TakeKeyStep();
        }
        if (!restoring_ && !changingFormats_) {
            FollowEdit(position, added);
        }
        if (reformatter_ && !changingFormats_) {
            reformatter_->Edited(position, added);
        }
        TextEdited();
    });
}

void TVxRichEdit::FollowEdit(int position, int added) {
    // The counts may take in the paragraph end after the last character,
    // which is no character of the text; nor are the breaks between the
    // pieces of a long line.
    const nbx::LineMap& lines = Layout()->Lines();
    const int end = Document()->characterCount() - 1;
    added = std::clamp(added, 0, end - position);
    const auto start = static_cast<std::size_t>(
        position - lines.PieceBreaksBefore(lines.ParagraphOfPosition(position)));
    const QString text = WidgetText(position, position + added);
    const auto characters = static_cast<std::size_t>(end - lines.TotalPieceBreaks());
    const std::size_t before = live_.Characters();
    const std::size_t grown = before + static_cast<std::size_t>(text.size());
    const std::size_t gone =
        std::min(grown - std::min(characters, grown), before - std::min(start, before));
    std::string bytes;
    AppendBytes(text, bytes, Charset());
    live_.ReplaceCharacters(start, gone, bytes);
    if (live_.Characters() != characters) {
        // Never seen; but Undo must not put back a text that was not there.
        qCWarning(lcNorbix) << "the editor lost track of its text; it reads it again";
        live_.Load(Text(), true);
    }
}

QString TVxRichEdit::WidgetText(int from, int to) const {
    // Unlike toPlainText, selectedText keeps no-break spaces as they are, and
    // paragraph breaks and line separators as U+2029 and U+2028.
    QTextCursor cursor(Document());
    QString text;
    for (const int pieceBreak : Layout()->PieceBreaksIn(from, to)) {
        cursor.setPosition(from);
        cursor.setPosition(pieceBreak, QTextCursor::KeepAnchor);
        text += cursor.selectedText();
        from = pieceBreak + 1;
    }
    if (from < to) {
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        text += cursor.selectedText();
    }
    return text;
}

QString TVxRichEdit::SelectedPlainText() const {
    const QTextCursor cursor = view_->textCursor();
    QString text = WidgetText(cursor.selectionStart(), cursor.selectionEnd());
    for (QChar& ch : text) {
        if (nbx::IsLineBreak(ch)) {
            ch = QLatin1Char('\n');
        } else if (ch == QChar::Nbsp) {
            ch = QLatin1Char(' ');
        }
    }
    return text;
}

void TVxRichEdit::InsertWidgetText(QTextCursor& cursor, const QString& text,
                                   std::vector<int>* laterBreaks) {
    qsizetype lineLength = 0;
    std::vector<qsizetype> breaks;
    const QString pieces = wholeLines_ ? text : nbx::CutLongLines(text, breaks, lineLength);
    std::vector<int> at;
    const int start = cursor.selectionStart();
    for (const qsizetype offset : breaks) {
        at.push_back(start + static_cast<int>(offset));
    }
    if (laterBreaks == nullptr) {
        Layout()->ExpectPieceBreaks(std::move(at));
        cursor.insertText(pieces);
        Layout()->ExpectPieceBreaks({});
        return;
    }
    // Inside an edit block the layout hears of the edits only at its end: the
    // breaks of the edits after this one move with it.
    const int shift = static_cast<int>(pieces.size()) - (cursor.selectionEnd() - start);
    for (int& later : *laterBreaks) {
        later += shift;
    }
    laterBreaks->insert(laterBreaks->begin(), at.begin(), at.end());
    cursor.insertText(pieces);
}

void TVxRichEdit::CutLongParagraph() {
    const QTextBlock block = view_->textCursor().block();
    if (wholeLines_ || block.length() <= 2 * nbx::kLongLine) {
        return;
    }
    qsizetype lineLength = 0;
    const std::vector<qsizetype> cuts = nbx::PieceCuts(block.text(), lineLength);
    if (cuts.empty()) {
        return;  // lines, not one long one
    }
    // Only the widget's paragraphs change, not the document's text.
    const bool modified = Modified();
    cuttingPieces_ = true;
    QTextCursor cursor(Document());
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
        const int at = block.position() + static_cast<int>(*cut);
        Layout()->ExpectPieceBreaks({at});
        cursor.setPosition(at);
        cursor.insertBlock();
    }
    Layout()->ExpectPieceBreaks({});
    cuttingPieces_ = false;
    Document()->setModified(modified);
}

// ---- Text --------------------------------------------------------------

std::string TVxRichEdit::Text() const {
    return *TextIn(Charset());
}

std::optional<std::string> TVxRichEdit::TextIn(nbx::TextCharset charset,
                                               std::int64_t* firstMissing) const {
    QTextDocument* document = Document();
    const int end = document->characterCount() - 1;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(Layout()->ByteLength()));
    for (int position = 0; position < end;) {
        int pieceEnd = std::min(end, position + kChunk);
        if (pieceEnd < end && document->characterAt(pieceEnd - 1).isHighSurrogate()) {
            ++pieceEnd;  // a surrogate pair stays one character
        }
        const QString piece = WidgetText(position, pieceEnd);
        if (charset != Charset()) {
            if (const qsizetype missing = nbx::FirstMissing(piece, charset); missing >= 0) {
                if (firstMissing) {
                    *firstMissing = position + missing;
                }
                return std::nullopt;
            }
        }
        AppendBytes(piece, bytes, charset);
        position = pieceEnd;
    }
    return bytes;
}

nbx::TextCharset TVxRichEdit::Charset() const {
    return nbx::CharsetOf(document_->form.encoding);
}

QString TVxRichEdit::TakeIn(const QString& text) {
    bool refused = false;
    QString taken = nbx::ToDocumentCharacters(text, Charset(), &refused);
    if (refused) {
        emit CharactersRefused();
    }
    return taken;
}

std::string TVxRichEdit::KeptText() {
    return live_.Freeze().str();
}

namespace {

// The widget's text of a block of the document's bytes, and where its long
// lines were cut (offsets in it).
struct WidgetBlock {
    QString text;
    std::vector<qsizetype> pieceBreaks;
    // The line separators and the extra UTF-8 bytes of each of its
    // paragraphs, the open one at the end too.
    std::vector<std::pair<int, int>> paragraphCounts;
};

// A text is filled in blocks of about this many bytes, each ending after a
// line break that ends a paragraph too: so no line and no paragraph goes on
// from one block to the next, and each block converts on a thread of its own
// while the window's thread puts the ones before into the widget.
constexpr std::size_t kFillBlock = std::size_t{1} << 20;
// Blocks converted ahead of the widget, which bounds the memory they take.
constexpr std::size_t kBlocksAhead = 4;

WidgetBlock ToWidgetBlock(std::string_view bytes, nbx::TextCharset charset, bool wholeLines) {
    qsizetype paragraphLength = 0;
    QString text = ToWidgetText(bytes, paragraphLength, charset);
    // Only a line break is a line separator at the end (the document's own
    // U+2028 stands in as another character).
    if (!text.isEmpty() && text.back() == QChar::LineSeparator) {
        text.back() = QLatin1Char('\n');
    }
    WidgetBlock block;
    qsizetype lineLength = 0;
    block.text =
        wholeLines ? std::move(text) : nbx::CutLongLines(text, block.pieceBreaks, lineLength);
    const std::u16string_view units(reinterpret_cast<const char16_t*>(block.text.utf16()),
                                    static_cast<std::size_t>(block.text.size()));
    for (std::size_t at = 0;;) {
        const std::size_t end = std::min(units.find(u'\n', at), units.size());
        const QStringView paragraph =
            QStringView(block.text)
                .sliced(static_cast<qsizetype>(at), static_cast<qsizetype>(end - at));
        block.paragraphCounts.emplace_back(
            static_cast<int>(paragraph.count(QChar(QChar::LineSeparator))),
            charset == nbx::TextCharset::kUtf8
                ? nbx::ExtraBytes(units.substr(at, end - at), charset)
                : 0);
        if (end == units.size()) {
            break;
        }
        at = end + 1;
    }
    return block;
}

// Hands `insert` the widget's text of `bytes` block by block, in order.
void FillWidget(std::string_view bytes, nbx::TextCharset charset, bool wholeLines,
                const std::function<void(const WidgetBlock&)>& insert) {
    std::vector<std::string_view> blocks;
    nbx::LineBreakScan breaks(bytes);
    for (std::size_t start = 0; start < bytes.size();) {
        const nbx::LineBreak next = breaks.Next(std::min(bytes.size(), start + kFillBlock));
        const std::size_t end = next.at + next.length;
        blocks.push_back(bytes.substr(start, end - start));
        start = end;
    }
    if (blocks.size() == 1) {
        insert(ToWidgetBlock(blocks.front(), charset, wholeLines));
        return;
    }
    std::deque<std::future<WidgetBlock>> ahead;
    std::size_t converting = 0;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        while (converting < blocks.size() && ahead.size() < kBlocksAhead) {
            ahead.push_back(std::async(std::launch::async, ToWidgetBlock, blocks[converting++],
                                       charset, wholeLines));
        }
        insert(ahead.front().get());
        ahead.pop_front();
    }
}

}  // namespace

void TVxRichEdit::LoadDocument(std::string_view bytes) {
    // The old document goes first, so that a large text is never held twice.
    // (The widget itself deletes only the document it was created with.)
    // What formatted its lines goes with it: the new text is plain.
    reformatter_.reset();
    const QPointer<QTextDocument> old = Document();
    auto* placeholder = new QTextDocument(view_);
    placeholder->setDocumentLayout(new nbx::detail::LineLayout(placeholder, Charset()));
    view_->setDocument(placeholder);
    if (old && old->parent() == view_) {
        delete old;
    }

    // Filled detached and handed over whole, so the widget lays it out once;
    // without a layout yet, filling it costs no layout work at all.
    auto* document = new QTextDocument(view_);
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(view_->font());
    // The widget's options from the start, or taking the document would
    // count its lines once more.
    document->setDefaultTextOption(placeholder->defaultTextOption());
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    std::vector<qsizetype> pieceBreaks;
    // Counted beside the conversion, so that the layout need not read the
    // text again; the open paragraph's counts are those of the last block.
    std::vector<std::pair<int, int>> paragraphCounts;
    FillWidget(bytes, Charset(), wholeLines_, [&](const WidgetBlock& block) {
        for (const qsizetype at : block.pieceBreaks) {
            pieceBreaks.push_back(cursor.position() + at);
        }
        if (!paragraphCounts.empty()) {
            paragraphCounts.pop_back();  // every block but the last ends its paragraph
        }
        paragraphCounts.insert(paragraphCounts.end(), block.paragraphCounts.begin(),
                               block.paragraphCounts.end());
        cursor.insertText(block.text);
    });
    cursor.endEditBlock();
    for (const qsizetype at : pieceBreaks) {
        nbx::detail::LineLayout::SetContinues(document->findBlock(static_cast<int>(at)), true);
    }
    const bool counted = std::cmp_equal(paragraphCounts.size(), document->blockCount());
    if (counted) {
        QTextBlock block = document->begin();
        for (const auto& [separators, extraBytes] : paragraphCounts) {
            nbx::detail::LineLayout::SetCounts(block, Charset(), separators, extraBytes);
            block = block.next();
        }
    }
    document->setDocumentLayout(new nbx::detail::LineLayout(document, Charset(), counted));
    document->setModified(false);
    view_->setDocument(document);
    view_->FollowDocument(Layout());
    Layout()->CountLinesNotLaidOut();
    delete placeholder;
    Watch(document);
}

void TVxRichEdit::LoadText(std::string bytes) {
    live_.SetCharset(Charset());
    // The kept text breaks lines with CR LF. With the bytes so from the
    // start, it is made on another thread while the widget fills from the
    // same bytes, and neither changes them.
    nbx::MakeBreaksCrLf(bytes);
    const auto store = std::make_shared<std::string>(std::move(bytes));
    // Where there are snapshots, the new text is held so as to share with
    // them, and the newest is packed against it now, with the command that
    // loads it rather than with the next key. The widget's filling touches
    // neither the kept text nor the snapshots.
    const nbx::TUndoItem* newest = history_.Records().Head();
    std::future<void> kept = std::async(std::launch::async, [this, store, newest] {
        live_.Load(store, newest != nullptr);
        if (newest != nullptr) {
            newest->Text.ShareWith(live_.Freeze());
        }
    });
    LoadDocument(*store);
    kept.get();
}

void TVxRichEdit::SetText(std::string_view bytes) {
    SetText(std::string(bytes));
}

void TVxRichEdit::SetText(std::string&& bytes) {
    wholeLines_ = false;
    LoadText(std::move(bytes));
    saved_ = live_.Freeze();
    TextEdited();
    emit Change();
}

void TVxRichEdit::SetText(std::string&& bytes, const nbx::DocumentForm& form) {
    document_->form = form;
    SetText(std::move(bytes));
}

void TVxRichEdit::ReplaceText(std::string_view bytes) {
    ReplaceText(std::string(bytes));
}

void TVxRichEdit::ReplaceText(std::string&& bytes) {
    wholeLines_ = false;
    LoadText(std::move(bytes));
    SetModified(true);
    TextEdited();
    emit Change();
}

void TVxRichEdit::ReplaceText(std::string&& bytes, const nbx::DocumentForm& form) {
    document_->form = form;
    ReplaceText(std::move(bytes));
}

const nbx::DocumentForm& TVxRichEdit::Form() const {
    return document_->form;
}

void TVxRichEdit::SetForm(const nbx::DocumentForm& form) {
    const bool sameCharset = nbx::CharsetOf(form.encoding) == Charset();
    if (sameCharset) {
        document_->form = form;
        return;
    }
    // The characters on show stay; only their bytes change (in Windows-1251
    // a character it lacks becomes "?": callers check first).
    document_->form = form;
    const QTextCursor cursor = view_->textCursor();
    const int anchor = cursor.anchor();
    const int position = cursor.position();
    const bool modified = Modified();
    LoadText(Text());
    QTextCursor restored(Document());
    restored.setPosition(std::min(anchor, Document()->characterCount() - 1));
    restored.setPosition(std::min(position, Document()->characterCount() - 1),
                         QTextCursor::KeepAnchor);
    view_->setTextCursor(restored);
    SetModified(modified);
    emit Change();
}

void TVxRichEdit::SetFormattedText(const nbx::RtfDocument& formatted) {
    // The formats of the syntax view follow its lines: they stay whole.
    wholeLines_ = true;
    LoadText(formatted.text);
    changingFormats_ = true;
    QTextCursor cursor(Document());
    cursor.beginEditBlock();
    for (const nbx::RtfRun& run : formatted.runs) {
        const QTextCharFormat format = nbx::detail::CharFormatOf(run);
        cursor.setPosition(Layout()->ToWidget(static_cast<std::int32_t>(run.start)));
        cursor.setPosition(Layout()->ToWidget(static_cast<std::int32_t>(run.start + run.length)),
                           QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
    cursor.endEditBlock();
    changingFormats_ = false;
    SetModified(false);
    TextEdited();
    emit Change();
}

void TVxRichEdit::Clear() {
    SetText(std::string());
}

bool TVxRichEdit::Modified() const {
    return Document()->isModified();
}

void TVxRichEdit::SetModified(bool modified) {
    if (!modified) {
        saved_ = live_.Freeze();
    }
    Document()->setModified(modified);
}

QFont TVxRichEdit::EditorFont() const {
    return view_->font();
}

QColor TVxRichEdit::FontColour() const {
    return view_->palette().color(QPalette::Text);
}

void TVxRichEdit::SetEditorFont(const QFont& font, const QColor& colour) {
    view_->setFont(font);
    Document()->setDefaultFont(font);
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Text, colour);
    view_->setPalette(palette);
}

void TVxRichEdit::SetBackgroundColour(const QColor& colour) {
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Base, colour);
    view_->setPalette(palette);
}

// ---- Positions ---------------------------------------------------------

nbx::detail::LineLayout* TVxRichEdit::Layout() const {
    return static_cast<nbx::detail::LineLayout*>(Document()->documentLayout());
}

std::int32_t TVxRichEdit::TextLength() const {
    return Layout()->ByteLength();
}

std::int32_t TVxRichEdit::SelStart() const {
    return Layout()->ToByte(view_->textCursor().selectionStart());
}

std::int32_t TVxRichEdit::SelLength() const {
    const QTextCursor cursor = view_->textCursor();
    return Layout()->ToByte(cursor.selectionEnd()) - Layout()->ToByte(cursor.selectionStart());
}

bool TVxRichEdit::HasSelection() const {
    return view_->textCursor().hasSelection() && SelLength() > 0;
}

void TVxRichEdit::SetSelStart(std::int32_t start) {
    QTextCursor cursor = view_->textCursor();
    cursor.setPosition(Layout()->ToWidget(std::min(start, Layout()->ByteLength())));
    view_->setTextCursor(cursor);
}

void TVxRichEdit::SetSelLength(std::int32_t length) {
    QTextCursor cursor = view_->textCursor();
    const int start = cursor.selectionStart();
    const std::int64_t end =
        static_cast<std::int64_t>(Layout()->ToByte(start)) + std::max(length, 0);
    cursor.setPosition(start);
    cursor.setPosition(Layout()->ToWidget(static_cast<std::int32_t>(
                           std::min<std::int64_t>(end, Layout()->ByteLength()))),
                       QTextCursor::KeepAnchor);
    view_->setTextCursor(cursor);
}

void TVxRichEdit::Print(QPrinter& printer) const {
    view_->print(&printer);
}

QRect TVxRichEdit::SelectionScreenRect() const {
    const QTextCursor selection = view_->textCursor();
    QTextCursor start = selection;
    start.setPosition(selection.selectionStart());
    QTextCursor end = selection;
    end.setPosition(selection.selectionEnd());
    QRect rect = view_->cursorRect(start);
    const QRect endRect = view_->cursorRect(end);
    if (endRect.top() == rect.top()) {
        rect = rect.united(endRect);
    } else {
        rect.setRight(view_->viewport()->width());
    }
    return QRect(view_->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

std::string TVxRichEdit::SelText() const {
    const QTextCursor cursor = view_->textCursor();
    std::string bytes;
    AppendBytes(WidgetText(cursor.selectionStart(), cursor.selectionEnd()), bytes, Charset());
    return bytes;
}

void TVxRichEdit::SetSelText(std::string_view bytes) {
    QTextCursor cursor = view_->textCursor();
    InsertWidgetText(cursor, ToWidgetText(bytes, Charset()));
    view_->setTextCursor(cursor);
}

void TVxRichEdit::SelectLines(std::int32_t line, std::int32_t otherLine) {
    const std::int32_t first = std::min(line, otherLine);
    const std::int32_t after = std::max(line, otherLine) + 1;
    QTextCursor cursor = view_->textCursor();
    cursor.setPosition(Layout()->LineStart(first));
    cursor.setPosition(after < Layout()->Lines().TotalLines() ? Layout()->LineStart(after)
                                                              : Document()->characterCount() - 1,
                       QTextCursor::KeepAnchor);
    view_->setTextCursor(cursor);
}

void TVxRichEdit::SelectAll() {
    view_->selectAll();
}

// ---- Lines -------------------------------------------------------------

std::int32_t TVxRichEdit::LineCount() const {
    const QTextDocument* document = Document();
    const int length = document->characterCount() - 1;
    const std::int32_t lines = Layout()->Lines().TotalLines();
    const bool endsEmpty = Layout()->LineStart(lines - 1) == length;
    return lines - (endsEmpty ? 1 : 0);
}

std::string TVxRichEdit::Line(std::int32_t line) const {
    std::string bytes;
    AppendBytes(Layout()->LineText(line), bytes, Charset());
    return bytes;
}

std::int32_t TVxRichEdit::LineLength(std::int32_t line) const {
    const std::int32_t start = LineIndex(line);
    if (start < 0) {
        return 0;
    }
    const std::int32_t next = LineIndex(line + 1);
    return (next < 0 ? Layout()->ByteLength() : next - 2) - start;
}

std::string TVxRichEdit::TextRange(std::int32_t start, std::int32_t length) const {
    const std::int32_t end = static_cast<std::int32_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(start) + std::max(length, 0), Layout()->ByteLength()));
    std::string bytes;
    AppendBytes(WidgetText(Layout()->ToWidget(std::max(start, 0)), Layout()->ToWidget(end)), bytes,
                Charset());
    return bytes;
}

std::int32_t TVxRichEdit::LineIndex(std::int32_t line) const {
    if (line < 0 || line >= Layout()->Lines().TotalLines()) {
        return -1;
    }
    return Layout()->ToByte(Layout()->LineStart(line));
}

std::int32_t TVxRichEdit::LineFromPosition(std::int32_t position) const {
    return Layout()->LineOf(Layout()->ToWidget(std::min(position, Layout()->ByteLength())));
}

nbx::CaretPoint TVxRichEdit::CaretPos() const {
    const int end = view_->textCursor().selectionEnd();
    const int line = Layout()->LineOf(end);
    const int start = Layout()->LineStart(line);
    return {Layout()->ToByte(end) - Layout()->ToByte(start), line};
}

void TVxRichEdit::SetCaretPos(nbx::CaretPoint caret) {
    std::int64_t position = 0;
    if (caret.Line >= Layout()->Lines().TotalLines()) {
        position = Layout()->ByteLength();
    } else if (caret.Line >= 0) {
        position = static_cast<std::int64_t>(LineIndex(caret.Line)) + caret.Column;
    }
    position = std::clamp<std::int64_t>(position, 0, Layout()->ByteLength());
    QTextCursor cursor = view_->textCursor();
    cursor.setPosition(Layout()->ToWidget(static_cast<std::int32_t>(position)));
    view_->setTextCursor(cursor);
}

std::int32_t TVxRichEdit::FirstVisibleLine() const {
    // The scroll bar counts lines, each wrapped piece of a line with word wrap.
    return view_->verticalScrollBar()->value();
}

void TVxRichEdit::ScrollLines(std::int32_t lines) {
    QScrollBar* bar = view_->verticalScrollBar();
    bar->setValue(static_cast<int>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(bar->value()) + lines, bar->minimum(), bar->maximum())));
}

bool TVxRichEdit::WordWrap() const {
    return view_->lineWrapMode() != QPlainTextEdit::NoWrap;
}

void TVxRichEdit::SetWordWrap(bool wrap) {
    const int top = view_->TopPosition();
    view_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    Layout()->CountLinesNotLaidOut();
    view_->ScrollToPosition(top);
}

// ---- Clipboard ---------------------------------------------------------

void TVxRichEdit::CopyToClipboard() {
    const QTextCursor cursor = view_->textCursor();
    if (cursor.hasSelection()) {
        QGuiApplication::clipboard()->setText(SelectedPlainText());
    }
}

void TVxRichEdit::CutToClipboard() {
    if (view_->textCursor().hasSelection()) {
        CopyToClipboard();
        SetSelText({});
    }
}

void TVxRichEdit::PasteFromClipboard() {
    const QString text = QGuiApplication::clipboard()->text();
    QTextCursor cursor = view_->textCursor();
    InsertWidgetText(cursor, GroupLines(TakeIn(text)));
    view_->setTextCursor(cursor);
}

bool TVxRichEdit::ClipboardHasText() {
    static QPointer<QClipboard> watched;
    static nbx::ClipboardAnswer answer;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (watched != clipboard) {
        watched = clipboard;
        answer.Forget();
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { answer.Forget(); });
    }
    const std::uint32_t now = nbx::GetTickCount();
    if (const std::optional<bool> kept = answer.Kept(now)) {
        return *kept;
    }
    const QMimeData* data = clipboard->mimeData();
    const bool hasText = data != nullptr && data->hasText();
    answer.Keep(hasText, now);
    return hasText;
}

// ---- Undo history ------------------------------------------------------

nbx::TUndoItem TVxRichEdit::Snapshot() {
    nbx::TUndoItem item = SnapshotWithoutText();
    item.Text = live_.Freeze();
    return item;
}

nbx::TUndoItem TVxRichEdit::SnapshotWithoutText() const {
    nbx::TUndoItem item;
    item.SelStart = SelStart();
    item.SelLength = SelLength();
    item.Encoding = document_->viewEncoding;
    item.Form = document_->form;
    return item;
}

void TVxRichEdit::Restore(const nbx::TUndoItem& record) {
    restoring_ = true;
    const bool sameCharset = nbx::CharsetOf(record.Form.encoding) == Charset();
    document_->form = record.Form;
    live_.SetCharset(Charset());
    std::optional<std::vector<nbx::TextChange>> changes;
    if (sameCharset) {
        // Many small changes still cost less than the whole text anew.
        changes = live_.ChangesTo(record.Text, std::max<std::size_t>(kChunk, live_.size() / 16));
    }
    if (!changes || !EditWidget(*changes)) {
        LoadDocument(record.Text.str());
    }
    live_.Assign(record.Text);
    SetSelStart(record.SelStart);
    SetSelLength(record.SelLength);
    restoring_ = false;
    document_->viewEncoding = record.Encoding;
    Document()->setModified(!ShowsSavedText());
    emit Change();
}

bool TVxRichEdit::EditWidget(const std::vector<nbx::TextChange>& changes) {
    std::vector<std::size_t> bytes;
    bytes.reserve(2 * changes.size());
    for (const nbx::TextChange& change : changes) {
        bytes.push_back(change.at);
        bytes.push_back(change.at + change.removed);
    }
    const std::optional<std::vector<std::size_t>> characters = live_.CharactersOfBytes(bytes);
    if (!characters) {
        return false;
    }
    // From the last, so that the places of the others stay as they are; in
    // one edit, so that the widget lays out and reports it once. Without
    // pieces of long lines, a character of the text is one of the widget.
    const bool pieces = Layout()->Lines().TotalPieceBreaks() > 0;
    const auto widget = [&](std::size_t index) {
        return pieces ? Layout()->ToWidget(static_cast<std::int32_t>(bytes[index]))
                      : static_cast<int>((*characters)[index]);
    };
    QTextCursor cursor(Document());
    std::vector<int> pieceBreaks;
    cursor.beginEditBlock();
    for (std::size_t k = changes.size(); k-- > 0;) {
        cursor.setPosition(widget(2 * k));
        cursor.setPosition(widget(2 * k + 1), QTextCursor::KeepAnchor);
        InsertWidgetText(cursor, ToWidgetText(changes[k].added, Charset()), &pieceBreaks);
    }
    Layout()->ExpectPieceBreaks(std::move(pieceBreaks));
    cursor.endEditBlock();
    Layout()->ExpectPieceBreaks({});
    return true;
}

void TVxRichEdit::ReplaceRanges(const std::vector<nbx::TextChange>& changes) {
    if (changes.empty()) {
        return;
    }
    restoring_ = true;
    const bool edited = EditWidget(changes);
    restoring_ = false;
    if (!edited) {
        // A range that cuts a line break: the text made anew.
        nbx::LiveText changed;
        changed.SetCharset(Charset());
        changed.Assign(live_.Freeze());
        changed.ApplyChanges(changes);
        ReplaceText(changed.Freeze().str());
        return;
    }
    live_.ApplyChanges(changes);
    Document()->setModified(true);
    TextEdited();
}

bool TVxRichEdit::ShowsSavedText() const {
    // Texts that differ anywhere are unequal; a limit of 0 bytes of changes
    // says so without reading further. Too much to compare counts as changed.
    const auto changes = live_.ChangesTo(saved_, 0);
    return changes && changes->empty();
}

void TVxRichEdit::BeginUndoStep() {
    history_.BeginStep([this] { return Snapshot(); }, nbx::GetTickCount());
}

void TVxRichEdit::Undo() {
    if (const auto record = history_.Undo([this] { return Snapshot(); })) {
        Restore(*record);
    }
}

void TVxRichEdit::Redo() {
    if (const auto record = history_.Redo()) {
        Restore(*record);
    }
}

bool TVxRichEdit::CanUndo() const {
    return history_.CanUndo();
}

bool TVxRichEdit::CanRedo() const {
    return history_.CanRedo();
}

void TVxRichEdit::ClearHistory() {
    history_.Clear();
}

void TVxRichEdit::TextEdited() {
    if (!restoring_) {
        history_.NoteEdit();
    }
}

void TVxRichEdit::KeyDownBegins(int virtualKey) {
    if (view_->isReadOnly() || !history_.KeyBeginsStep(virtualKey, nbx::GetTickCount())) {
        return;
    }
    keyStep_ = SnapshotWithoutText();
}

void TVxRichEdit::KeyDownEnds() {
    keyStep_.reset();
    CutLongParagraph();
}

void TVxRichEdit::TakeKeyStep() {
    // Called as the key's edit arrives, before the text kept here follows
    // it: that text is still the one before the key.
    nbx::TUndoItem step = std::move(*keyStep_);
    keyStep_.reset();
    history_.BeginStep(
        [&] {
            step.Text = live_.Freeze();
            return step;
        },
        nbx::GetTickCount());
}

void TVxRichEdit::SetReadOnly(bool readOnly) {
    view_->setReadOnly(readOnly);
}
