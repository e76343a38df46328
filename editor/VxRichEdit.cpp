#include "editor/VxRichEdit.h"

#include "codepage/view_encoding.h"
#include "editor/line_map.h"
#include "editor/line_reformatting.h"
#include "editor/step_keys.h"
#include "editor/widget_text.h"
#include "platform/ansi_codepage.h"
#include "platform/log.h"
#include "platform/tick_count.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace nbx::detail {
namespace {

// Text moves between the bytes and the widget in pieces of this many
// characters, so that no second whole copy of a large text is ever made.
constexpr int kChunk = 1 << 20;

// The virtual-key number of a Qt key, for the keys the undo rule and the
// handlers tell apart; 0 for the others (punctuation among them, whose Qt
// numbers would otherwise read as arrow and paging keys).
int VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        return key;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return 112 + (key - Qt::Key_F1);
    }
    switch (key) {
        case Qt::Key_Cancel:
            return 3;
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return 18;
        case Qt::Key_Pause:
            return 19;
        case Qt::Key_CapsLock:
            return 20;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return kVkSpace;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
            return 91;
        case Qt::Key_Super_R:
            return 92;
        case Qt::Key_Menu:
            return 93;
        case Qt::Key_NumLock:
            return 144;
        case Qt::Key_ScrollLock:
            return 145;
        default:
            return 0;
    }
}

// Whether the editor itself acts on a key that reached it, no shortcut of
// the window having taken it: typing, the cursor and selection keys, Enter,
// Tab, Delete and Backspace, Insert, Ctrl+Backspace, Copy and Select All. The
// toolkit's other bindings (Ctrl+K deleting to the end of the paragraph,
// Ctrl+D, ...) would change the text by keys that no menu shows; cutting and
// pasting go through the window's commands, which begin their undo steps.
bool EditorActsOnKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool control = modifiers & Qt::ControlModifier;
    if (control && (modifiers & Qt::AltModifier)) {
        // Where a layout puts characters on Ctrl+Alt.
        const QString text = event.text();
        return !text.isEmpty() && text.front().isPrint();
    }
    if (event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Paste) ||
        event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo)) {
        return false;
    }
    if (!control) {
        return true;
    }
    switch (event.key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Control:
        case Qt::Key_Shift:
            return true;
        default:
            return event.matches(QKeySequence::Copy) || event.matches(QKeySequence::SelectAll) ||
                   event.matches(QKeySequence::DeleteStartOfWord);
    }
}

}  // namespace

// The extra bytes of a paragraph of UTF-8 text (see LineMap).
struct ParagraphBytes : QTextBlockUserData {
    explicit ParagraphBytes(int bytes) : extra(bytes) {}
    int extra;
};

// The document's layout, which also keeps the map of its lines. Each
// paragraph holds the number of its line separators as its user state, and
// in UTF-8 text its extra bytes as its user data, counted again whenever its
// text changes.
class LineLayout : public QPlainTextDocumentLayout {
  public:
    LineLayout(QTextDocument* document, TextCharset charset)
        : QPlainTextDocumentLayout(document), charset_(charset) {}

    TextCharset Charset() const { return charset_; }

    const LineMap& Lines() const {
        if (stale_) {
            map_.Clear();
            for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
                map_.AddParagraph(block.position(), LinesOf(block), ExtraBytesOf(block));
            }
            characters_ = document()->characterCount() - 1;
            stale_ = false;
        }
        return map_;
    }

    // Qt counts a paragraph it has not laid out as one line of the scroll
    // bar; it is given its lines instead, which without word wrap is exact.
    void CountLinesNotLaidOut() {
        CountLines(document()->begin(), std::numeric_limits<int>::max());
    }

  protected:
    void documentChanged(int from, int removed, int added) override {
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
        const int end = from + added;
        for (QTextBlock block = document()->findBlock(from);
             block.isValid() && block.position() <= end; block = block.next()) {
            const QString text = block.text();
            block.setUserState(static_cast<int>(text.count(QChar(QChar::LineSeparator))));
            if (charset_ == TextCharset::kUtf8) {
                block.setUserData(
                    new ParagraphBytes(ExtraBytes({reinterpret_cast<const char16_t*>(text.utf16()),
                                                   static_cast<std::size_t>(text.size())},
                                                  charset_)));
            }
        }
        if (!stale_) {
            FollowEdit(from, removed, added);
        }
        CountLines(document()->findBlock(from), end);
    }

  private:
    static int LinesOf(const QTextBlock& block) { return std::max(block.userState(), 0) + 1; }
    static int ExtraBytesOf(const QTextBlock& block) {
        const auto* bytes = static_cast<const ParagraphBytes*>(block.userData());
        return bytes ? bytes->extra : 0;
    }

    // The map follows an edit in the paragraphs it touched, so that a key
    // costs the same in a text of any size.
    void FollowEdit(int from, int removed, int added) {
        const int characters = document()->characterCount() - 1;
        // The counts may take in the paragraph end after the last character.
        const int oldEnd = std::clamp(from + removed, from, characters_);
        const int newEnd = std::clamp(from + added, from, characters);
        const std::int32_t first = map_.ParagraphOfPosition(from);
        const std::int32_t oldLast = map_.ParagraphOfPosition(oldEnd);
        QTextBlock block = document()->findBlock(from);
        const QTextBlock last = document()->findBlock(newEnd);
        if (block.blockNumber() != first) {
            stale_ = true;  // never seen; the map is made anew
            return;
        }
        std::vector<LineMap::Paragraph> paragraphs;
        for (; block.isValid(); block = block.next()) {
            paragraphs.push_back({block.position(), LinesOf(block), ExtraBytesOf(block)});
            if (block == last) {
                break;
            }
        }
        map_.Replace(first, oldLast + 1, paragraphs, characters - characters_);
        characters_ = characters;
        stale_ = map_.ParagraphCount() != document()->blockCount();
    }

    void CountLines(QTextBlock block, int end) {
        bool changed = false;
        for (; block.isValid() && block.position() <= end; block = block.next()) {
            const int lines = std::max(block.userState(), 0) + 1;
            if (block.layout()->lineCount() == 0 && block.lineCount() != lines) {
                block.setLineCount(lines);
                changed = true;
            }
        }
        if (changed) {
            emit documentSizeChanged(documentSize());
        }
    }

    TextCharset charset_;
    mutable LineMap map_;
    // The characters of the text when the map last agreed with it.
    mutable int characters_ = 0;
    mutable bool stale_ = true;
};

// The Qt widget underneath. It keeps every character it takes in within
// Windows-1251, reports keys, mouse and wheel to its owner, and leaves the
// window's shortcuts to the window.
class EditView : public QPlainTextEdit {
  public:
    explicit EditView(TVxRichEdit* owner) : QPlainTextEdit(owner), owner_(owner) {}

    // The first character on show, and scrolling its line to the top. The
    // scroll bar counts the lines of the paragraphs before, and the one
    // holding the character is laid out to find its line.
    int TopPosition() const {
        const int value = verticalScrollBar()->value();
        const QTextBlock block = document()->findBlockByLineNumber(value);
        const QTextLine line = block.layout()->lineAt(value - block.firstLineNumber());
        return block.position() + (line.isValid() ? line.textStart() : 0);
    }

    void ScrollToPosition(int position) {
        const QTextBlock block = document()->findBlock(position);
        document()->documentLayout()->blockBoundingRect(block);
        const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
        verticalScrollBar()->setValue(block.firstLineNumber() +
                                      (line.isValid() ? line.lineNumber() : 0));
    }

  protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            // The window's shortcuts come before the widget's own keys, so
            // that Ctrl+V runs the paste command with its undo step; a key
            // that no shortcut takes still arrives here as a key press.
            event->ignore();
            return true;
        }
        return QPlainTextEdit::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Alt with a key is a system key, for the menus and the shortcuts: it
        // never types. (AltGr comes without Alt; Ctrl+Alt types where a
        // layout puts characters there.)
        const Qt::KeyboardModifiers pressed = event->modifiers();
        if ((pressed & Qt::AltModifier) && !(pressed & Qt::ControlModifier)) {
            event->ignore();
            return;
        }
        if (event->key() == Qt::Key_F10 && pressed == Qt::ShiftModifier) {
            emit owner_->ContextMenuKey(CaretPoint());
            event->accept();
            return;
        }
        const int virtualKey = VirtualKeyOf(*event);
        emit owner_->KeyDown(virtualKey);
        if (!EditorActsOnKey(*event)) {
            event->ignore();
            return;
        }
        // A step the key begins holds the text before the key acts, and is
        // taken only if the key changes the text.
        owner_->KeyDownBegins(virtualKey);
        const QString text = event->text();
        const bool typesCharacter = !text.isEmpty() && event->key() != Qt::Key_Delete;
        if (!typesCharacter) {
            if (!MoveByWordWithinLines(event)) {
                QPlainTextEdit::keyPressEvent(event);
            }
            owner_->KeyDownEnds();
            return;
        }
        TypeCharacter(event, text);
        owner_->KeyDownEnds();
    }

    void keyReleaseEvent(QKeyEvent* event) override {
        QPlainTextEdit::keyReleaseEvent(event);
        emit owner_->KeyUp(VirtualKeyOf(*event));
    }

    void inputMethodEvent(QInputMethodEvent* event) override {
        const QString committed = owner_->TakeIn(event->commitString());
        if (committed == event->commitString()) {
            QPlainTextEdit::inputMethodEvent(event);
            return;
        }
        QInputMethodEvent mapped(event->preeditString(), event->attributes());
        mapped.setCommitString(committed, event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&mapped);
    }

    void resizeEvent(QResizeEvent* event) override {
        // A new width has Qt lay the document out afresh and lose its place.
        const int top = TopPosition();
        QPlainTextEdit::resizeEvent(event);
        owner_->Layout()->CountLinesNotLaidOut();
        ScrollToPosition(top);
    }

    // A third click selects the line under the mouse, and dragging on
    // selects whole lines; Qt's own would take the whole paragraph, which
    // here holds many lines.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton) {
            doubleClick_.start();
            doubleClickPoint_ = event->position().toPoint();
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        QPlainTextEdit::mousePressEvent(event);
        const bool thirdClick =
            event->button() == Qt::LeftButton && doubleClick_.isValid() &&
            doubleClick_.elapsed() < QApplication::doubleClickInterval() &&
            (event->position().toPoint() - doubleClickPoint_).manhattanLength() <
                QApplication::startDragDistance();
        doubleClick_.invalidate();
        lineSelected_ = thirdClick ? LineAt(event->position()) : -1;
        if (thirdClick) {
            owner_->SelectLines(lineSelected_, lineSelected_);
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        QPlainTextEdit::mouseMoveEvent(event);
        if (lineSelected_ >= 0 && (event->buttons() & Qt::LeftButton)) {
            owner_->SelectLines(lineSelected_, LineAt(event->position()));
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        QPlainTextEdit::mouseReleaseEvent(event);
        lineSelected_ = -1;
        emit owner_->MouseUp(event->button(), event->globalPosition().toPoint());
    }

    void wheelEvent(QWheelEvent* event) override {
        // A step is 120 units; a fine-grained wheel sends parts of one.
        wheelRest_ += event->angleDelta().y();
        while (wheelRest_ >= 120) {
            wheelRest_ -= 120;
            emit owner_->MouseWheelUp();
        }
        while (wheelRest_ <= -120) {
            wheelRest_ += 120;
            emit owner_->MouseWheelDown();
        }
        QPlainTextEdit::wheelEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        // The editor's menu opens on the release of the right button, by the
        // window's handler; from the keyboard, at the caret.
        if (event->reason() == QContextMenuEvent::Keyboard) {
            emit owner_->ContextMenuKey(CaretPoint());
        }
        event->accept();
    }

    // Just below the caret, on the screen.
    QPoint CaretPoint() const { return viewport()->mapToGlobal(cursorRect().bottomLeft()); }

    bool canInsertFromMimeData(const QMimeData* source) const override { return source->hasText(); }

    void insertFromMimeData(const QMimeData* source) override {
        if (source->hasText()) {
            textCursor().insertText(GroupLines(owner_->TakeIn(source->text())));
            ensureCursorVisible();
        }
    }

    QMimeData* createMimeDataFromSelection() const override {
        auto* data = new QMimeData;
        data->setText(textCursor().selection().toPlainText());
        return data;
    }

  private:
    // Types the key's character, as the document can hold it.
    void TypeCharacter(QKeyEvent* event, const QString& text) {
        const QString typed = owner_->TakeIn(text);
        emit owner_->KeyPress(
            static_cast<char>(typed.isEmpty() ? 0 : ansi::FromUnicode(typed[0].unicode())));
        Qt::KeyboardModifiers modifiers = event->modifiers();
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Shift+Enter would put a line separator; a typed break ends the
            // paragraph, as Enter does.
            modifiers &= ~Qt::ShiftModifier;
        }
        if (typed == text && modifiers == event->modifiers()) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        QKeyEvent mapped(event->type(), event->key(), modifiers, event->nativeScanCode(),
                         event->nativeVirtualKey(), event->nativeModifiers(), typed,
                         event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&mapped);
        event->setAccepted(mapped.isAccepted());
    }

    // Ctrl+Right and Ctrl+Left stop at the end of a line, as Qt's own do at
    // the end of a paragraph; they would pass a line separator as a space.
    bool MoveByWordWithinLines(QKeyEvent* event) {
        const bool forward = event->matches(QKeySequence::MoveToNextWord) ||
                             event->matches(QKeySequence::SelectNextWord);
        const bool backward = event->matches(QKeySequence::MoveToPreviousWord) ||
                              event->matches(QKeySequence::SelectPreviousWord);
        if (!forward && !backward) {
            return false;
        }
        const int from = textCursor().position();
        QPlainTextEdit::keyPressEvent(event);
        QTextCursor cursor = textCursor();
        const int to = cursor.position();
        const QTextDocument* text = document();
        const auto isSeparator = [text](int at) {
            return text->characterAt(at) == QChar(QChar::LineSeparator);
        };
        int stop = to;
        if (forward) {
            for (int at = from; at < to; ++at) {
                if (isSeparator(at)) {
                    stop = at == from ? at + 1 : at;
                    break;
                }
            }
        } else {
            for (int at = from - 1; at >= to; --at) {
                if (isSeparator(at)) {
                    stop = at == from - 1 ? at : at + 1;
                    break;
                }
            }
        }
        if (stop != to) {
            const bool selecting = event->matches(QKeySequence::SelectNextWord) ||
                                   event->matches(QKeySequence::SelectPreviousWord);
            cursor.setPosition(stop, selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
            setTextCursor(cursor);
        }
        return true;
    }

    int LineAt(QPointF point) const {
        return owner_->LineOfWidget(cursorForPosition(point.toPoint()).position());
    }

    TVxRichEdit* owner_;
    int wheelRest_ = 0;
    QElapsedTimer doubleClick_;
    QPoint doubleClickPoint_;
    // The line of a third click while its button is held, else -1.
    int lineSelected_ = -1;
};

}  // namespace nbx::detail

using nbx::AppendBytes;
using nbx::GroupLines;
using nbx::ToWidgetText;
using nbx::detail::kChunk;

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
}

QTextDocument* TVxRichEdit::Document() const {
    return view_->document();
}

void TVxRichEdit::Watch(QTextDocument* document) {
    // Typed back to the saved text (a letter and Backspace), the document is
    // unchanged again; texts of another length cannot be the saved one.
    connect(document, &QTextDocument::contentsChanged, this, [this] {
        if (!restoring_ && Modified() && live_.size() == saved_.size() && ShowsSavedText()) {
            Document()->setModified(false);
        }
    });
    connect(document, &QTextDocument::contentsChanged, this, &TVxRichEdit::Change);
    connect(document, &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                if (removed == 0 && added == 0) {
                    return;
                }
                if (keyStep_ && !restoring_ && !changingFormats_) {
                    TakeKeyStep();
                }
                if (!restoring_ && !changingFormats_) {
                    FollowEdit(position, removed, added);
                }
                if (reformatter_ && !changingFormats_) {
                    reformatter_->Edited(position, added);
                }
                TextEdited();
            });
}

void TVxRichEdit::FollowEdit(int position, int removed, int added) {
    // The counts may take in the paragraph end after the last character,
    // which is no character of the text.
    const auto start = static_cast<std::size_t>(position);
    const int end = Document()->characterCount() - 1;
    added = std::clamp(added, 0, end - position);
    const std::size_t gone = std::min(static_cast<std::size_t>(removed),
                                      live_.Characters() - std::min(start, live_.Characters()));
    std::string bytes;
    if (added > 0) {
        QTextCursor cursor(Document());
        cursor.setPosition(position);
        cursor.setPosition(position + added, QTextCursor::KeepAnchor);
        AppendBytes(cursor.selectedText(), bytes, Charset());
    }
    live_.ReplaceCharacters(start, gone, bytes);
    if (live_.Characters() != static_cast<std::size_t>(end)) {
        // Never seen; but Undo must not put back a text that was not there.
        qCWarning(lcNorbix) << "the editor lost track of its text; it reads it again";
        live_.Load(Text(), true);
    }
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
    bytes.reserve(static_cast<std::size_t>(ByteLength()));
    // Read in pieces: unlike toPlainText, selectedText keeps no-break spaces
    // as they are, and paragraph breaks and line separators as U+2029 and
    // U+2028, which no byte stands for.
    QTextCursor cursor(document);
    for (int position = 0; position < end;) {
        int pieceEnd = std::min(end, position + kChunk);
        if (pieceEnd < end && document->characterAt(pieceEnd - 1).isHighSurrogate()) {
            ++pieceEnd;  // a surrogate pair stays one character
        }
        cursor.setPosition(position);
        cursor.setPosition(pieceEnd, QTextCursor::KeepAnchor);
        const QString piece = cursor.selectedText();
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
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = std::min(bytes.size(), start + static_cast<std::size_t>(kChunk));
        if (end < bytes.size() && bytes[end - 1] == '\r' && bytes[end] == '\n') {
            ++end;  // a CR LF stays one line break
        }
        while (Charset() == nbx::TextCharset::kUtf8 && end < bytes.size() &&
               (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) {
            ++end;  // and a UTF-8 character one character
        }
        cursor.insertText(ToWidgetText(bytes.substr(start, end - start), Charset()));
        start = end;
    }
    cursor.endEditBlock();
    document->setDocumentLayout(new nbx::detail::LineLayout(document, Charset()));
    document->setModified(false);
    view_->setDocument(document);
    Layout()->CountLinesNotLaidOut();
    delete placeholder;
    Watch(document);
}

void TVxRichEdit::LoadText(std::string bytes) {
    live_.SetCharset(Charset());
    LoadDocument(bytes);
    // Where there are snapshots, the new text is held so as to share with
    // them, and the newest is packed against it now, with the command that
    // loads it rather than with the next key.
    const nbx::TUndoItem* newest = history_.Records().Head();
    live_.Load(std::move(bytes), newest != nullptr);
    if (newest != nullptr) {
        newest->Text.ShareWith(live_.Freeze());
    }
}

void TVxRichEdit::SetText(std::string_view bytes) {
    SetText(std::string(bytes));
}

void TVxRichEdit::SetText(std::string&& bytes) {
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
    LoadText(std::move(bytes));
    SetModified(true);
    TextEdited();
    emit Change();
}

void TVxRichEdit::ReplaceText(std::string_view bytes, const nbx::DocumentForm& form) {
    document_->form = form;
    ReplaceText(bytes);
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
    LoadText(formatted.text);
    changingFormats_ = true;
    QTextCursor cursor(Document());
    cursor.beginEditBlock();
    for (const nbx::RtfRun& run : formatted.runs) {
        const QTextCharFormat format = nbx::detail::CharFormatOf(run);
        cursor.setPosition(ToWidget(static_cast<std::int32_t>(run.start)));
        cursor.setPosition(ToWidget(static_cast<std::int32_t>(run.start + run.length)),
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

namespace {

std::u16string_view Utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

nbx::detail::LineLayout* TVxRichEdit::Layout() const {
    return static_cast<nbx::detail::LineLayout*>(Document()->documentLayout());
}

std::int32_t TVxRichEdit::ByteLength() const {
    const nbx::LineMap& lines = Layout()->Lines();
    return Document()->characterCount() - 1 + lines.TotalLines() - 1 + lines.TotalExtraBytes();
}

int TVxRichEdit::LineOfWidget(int widgetPosition) const {
    const nbx::LineMap& lines = Layout()->Lines();
    const std::int32_t paragraph = lines.ParagraphOfPosition(widgetPosition);
    if (lines.LinesIn(paragraph) == 1) {
        return lines.FirstLine(paragraph);  // no need to read a long line
    }
    const QString text = Document()->findBlockByNumber(paragraph).text();
    return lines.FirstLine(paragraph) +
           nbx::SeparatorsBefore(Utf16(text), widgetPosition - lines.Position(paragraph));
}

int TVxRichEdit::LineStartOfWidget(std::int32_t line) const {
    const nbx::LineMap& lines = Layout()->Lines();
    const std::int32_t paragraph = lines.ParagraphOfLine(line);
    if (line == lines.FirstLine(paragraph)) {
        return lines.Position(paragraph);
    }
    const QString text = Document()->findBlockByNumber(paragraph).text();
    return lines.Position(paragraph) +
           nbx::LineOffset(Utf16(text), line - lines.FirstLine(paragraph));
}

int TVxRichEdit::ToByte(int widgetPosition) const {
    if (Charset() != nbx::TextCharset::kUtf8) {
        return widgetPosition + LineOfWidget(widgetPosition);
    }
    const nbx::LineMap& lines = Layout()->Lines();
    const std::int32_t paragraph = lines.ParagraphOfPosition(widgetPosition);
    const QString text = Document()->findBlockByNumber(paragraph).text();
    return lines.FirstByte(paragraph) +
           nbx::BytesBefore(Utf16(text), widgetPosition - lines.Position(paragraph), Charset());
}

int TVxRichEdit::ToWidget(std::int32_t bytePosition) const {
    if (bytePosition <= 0) {
        return 0;
    }
    const nbx::LineMap& lines = Layout()->Lines();
    const std::int32_t paragraph = lines.ParagraphOfByte(bytePosition);
    const QTextBlock block = Document()->findBlockByNumber(paragraph);
    if (lines.LinesIn(paragraph) == 1 && Charset() != nbx::TextCharset::kUtf8) {
        return lines.Position(paragraph) +
               std::min(bytePosition - lines.FirstByte(paragraph), block.length() - 1);
    }
    const QString text = block.text();
    return lines.Position(paragraph) +
           nbx::OffsetOfByte(Utf16(text), bytePosition - lines.FirstByte(paragraph), Charset());
}

std::int32_t TVxRichEdit::SelStart() const {
    return ToByte(view_->textCursor().selectionStart());
}

std::int32_t TVxRichEdit::SelLength() const {
    const QTextCursor cursor = view_->textCursor();
    return ToByte(cursor.selectionEnd()) - ToByte(cursor.selectionStart());
}

void TVxRichEdit::SetSelStart(std::int32_t start) {
    QTextCursor cursor = view_->textCursor();
    cursor.setPosition(ToWidget(std::min(start, ByteLength())));
    view_->setTextCursor(cursor);
}

void TVxRichEdit::SetSelLength(std::int32_t length) {
    QTextCursor cursor = view_->textCursor();
    const int start = cursor.selectionStart();
    const std::int64_t end = static_cast<std::int64_t>(ToByte(start)) + std::max(length, 0);
    cursor.setPosition(start);
    cursor.setPosition(
        ToWidget(static_cast<std::int32_t>(std::min<std::int64_t>(end, ByteLength()))),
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
    std::string bytes;
    AppendBytes(view_->textCursor().selectedText(), bytes, Charset());
    return bytes;
}

void TVxRichEdit::SetSelText(std::string_view bytes) {
    QTextCursor cursor = view_->textCursor();
    cursor.insertText(ToWidgetText(bytes, Charset()));
    view_->setTextCursor(cursor);
}

void TVxRichEdit::SelectLines(std::int32_t line, std::int32_t otherLine) {
    const std::int32_t first = std::min(line, otherLine);
    const std::int32_t after = std::max(line, otherLine) + 1;
    QTextCursor cursor = view_->textCursor();
    cursor.setPosition(LineStartOfWidget(first));
    cursor.setPosition(after < Layout()->Lines().TotalLines() ? LineStartOfWidget(after)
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
    const bool endsEmpty = length == 0 || nbx::IsLineBreak(document->characterAt(length - 1));
    return Layout()->Lines().TotalLines() - (endsEmpty ? 1 : 0);
}

std::string TVxRichEdit::Line(std::int32_t line) const {
    std::string bytes;
    const nbx::LineMap& lines = Layout()->Lines();
    if (line < 0 || line >= lines.TotalLines()) {
        return bytes;
    }
    const std::int32_t paragraph = lines.ParagraphOfLine(line);
    const QString text = Document()->findBlockByNumber(paragraph).text();
    const std::int32_t start = nbx::LineOffset(Utf16(text), line - lines.FirstLine(paragraph));
    AppendBytes(QStringView(text).sliced(start, nbx::LineEnd(Utf16(text), start) - start), bytes,
                Charset());
    return bytes;
}

std::int32_t TVxRichEdit::LineIndex(std::int32_t line) const {
    if (line < 0 || line >= Layout()->Lines().TotalLines()) {
        return -1;
    }
    if (Charset() != nbx::TextCharset::kUtf8) {
        return LineStartOfWidget(line) + line;
    }
    return ToByte(LineStartOfWidget(line));
}

std::int32_t TVxRichEdit::LineFromPosition(std::int32_t position) const {
    return LineOfWidget(ToWidget(std::min(position, ByteLength())));
}

nbx::CaretPoint TVxRichEdit::CaretPos() const {
    const int end = view_->textCursor().selectionEnd();
    const int line = LineOfWidget(end);
    const int start = LineStartOfWidget(line);
    if (Charset() != nbx::TextCharset::kUtf8) {
        return {end - start, line};
    }
    return {ToByte(end) - ToByte(start), line};
}

void TVxRichEdit::SetCaretPos(nbx::CaretPoint caret) {
    std::int64_t position = 0;
    if (caret.Line >= Layout()->Lines().TotalLines()) {
        position = ByteLength();
    } else if (caret.Line >= 0) {
        position = static_cast<std::int64_t>(LineIndex(caret.Line)) + caret.Column;
    }
    position = std::clamp<std::int64_t>(position, 0, ByteLength());
    QTextCursor cursor = view_->textCursor();
    cursor.setPosition(ToWidget(static_cast<std::int32_t>(position)));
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
        QGuiApplication::clipboard()->setText(cursor.selection().toPlainText());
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
    cursor.insertText(GroupLines(TakeIn(text)));
    view_->setTextCursor(cursor);
}

bool TVxRichEdit::ClipboardHasText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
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
    // one edit, so that the widget lays out and reports it once.
    QTextCursor cursor(Document());
    cursor.beginEditBlock();
    for (std::size_t k = changes.size(); k-- > 0;) {
        cursor.setPosition(static_cast<int>((*characters)[2 * k]));
        cursor.setPosition(static_cast<int>((*characters)[2 * k + 1]), QTextCursor::KeepAnchor);
        cursor.insertText(ToWidgetText(changes[k].added, Charset()));
    }
    cursor.endEditBlock();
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
