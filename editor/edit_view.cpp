/*
 * Turns Qt's input events into the editor's signals and edits, and keeps painting cheap where a
 * paragraph holds many lines. A key press is announced to the owner, bracketed by KeyDownBegins
 * and KeyDownEnds, moved off a piece break, and then handed to Qt as a command or as typed text.
 * Typed, composed and pasted text passes through the owner's TakeIn on its way to the document.
 * The mouse handlers share the double-click timer and lineSelected_, while painting and edits
 * share the span keptFrom_ to keptTo_. FollowDocument connects to document(), so the view must
 * already hold the new document when it is called.
 */
#include "editor/edit_view.h"

#include "editor/VxRichEdit.h"
#include "editor/line_layout.h"
#include "editor/rich_edit_keys.h"
#include "editor/widget_text.h"
#include "platform/ansi_codepage.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace nbx::detail {

EditView::EditView(TVxRichEdit* owner) : QPlainTextEdit(owner), owner_(owner) {}

int EditView::TopPosition() const {
    const int value = verticalScrollBar()->value();
    const QTextBlock block = document()->findBlockByLineNumber(value);
    const QTextLine line = block.layout()->lineAt(value - block.firstLineNumber());
    return block.position() + (line.isValid() ? line.textStart() : 0);
}

void EditView::ScrollToPosition(int position) {
    const QTextBlock block = document()->findBlock(position);
    // Called for its side effect: Qt lays the paragraph out to measure it, and without that the
    // layout would have no lines to search below.
    document()->documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    verticalScrollBar()->setValue(block.firstLineNumber() +
                                  (line.isValid() ? line.lineNumber() : 0));
}

void EditView::FollowDocument(LineLayout* layout) {
    // The widget's own receiver repaints the whole paragraph; this one
    // repaints what the edit changed, and the rest as it would.
    disconnect(layout, &QAbstractTextDocumentLayout::updateBlock, nullptr, nullptr);
    // Has to follow the disconnect, which drops every receiver of the signal and would take this
    // one with it.
    connect(layout, &QAbstractTextDocumentLayout::updateBlock, this, &EditView::RepaintBlock);
    // The paragraphs of the document before went with it.
    keptFrom_ = 0;
    keptTo_ = -1;
    connect(document(), &QTextDocument::contentsChange, this,
            &EditView::FollowEditOfKeptParagraphs);
}

void EditView::paintEvent(QPaintEvent* event) {
    // Comes before Qt paints, so that the glyphs shaped by this very paint are already kept.
    KeepGlyphsOfShownParagraphs();
    QPlainTextEdit::paintEvent(event);
}

void EditView::KeepGlyphsOfShownParagraphs() {
    QTextBlock block = firstVisibleBlock();
    if (!block.isValid()) {
        return;
    }
    const int shownFrom = block.position();
    int shownTo = shownFrom;
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    // Walks down from the first visible paragraph, in viewport coordinates, until one starts below
    // the bottom edge.
    for (; block.isValid() && top <= viewport()->height(); block = block.next()) {
        top += blockBoundingRect(block).height();
        block.layout()->setCacheEnabled(true);
        // The span includes the paragraph's closing break: one at 100 with length 20 ends at 119,
        // and the next begins at 120.
        shownTo = block.position() + block.length() - 1;
    }
    // Goes through the span of the last paint, still held in the members; they take the new span
    // only after this loop, or the paragraphs that left the view could not be found.
    for (QTextBlock kept = document()->findBlock(keptFrom_);
         kept.isValid() && kept.position() <= keptTo_; kept = kept.next()) {
        const bool shown =
            kept.position() <= shownTo && kept.position() + kept.length() - 1 >= shownFrom;
        QTextLayout* layout = kept.layout();
        if (!shown && layout->cacheEnabled()) {
            // An empty layout gives its glyphs up; the paragraph is laid out
            // again when it is next needed, as one never shown is.
            layout->setCacheEnabled(false);
            layout->beginLayout();
            layout->endLayout();
        }
    }
    keptFrom_ = shownFrom;
    keptTo_ = shownTo;
}

void EditView::FollowEditOfKeptParagraphs(int from, int removed, int added) {
    // An empty span has nothing to follow, and an edit that starts after the span moves neither
    // end of it.
    if (keptFrom_ > keptTo_ || from > keptTo_) {
        return;
    }
    // A position past the removed text shifts by the difference in length, one inside it falls
    // back to the edit's start, and one before it stays. With 10 characters replaced by 30 at 120,
    // a span of 100 to 150 becomes 100 to 170.
    const auto follow = [&](int at) {
        return at >= from + removed ? at + added - removed : std::min(at, from);
    };
    keptFrom_ = follow(keptFrom_);
    // Reaches at least to the end of the inserted text, so that paragraphs split off by the edit
    // stay in the span and can give up their glyphs later.
    keptTo_ = std::max(follow(keptTo_), from + added);
}

void EditView::RepaintBlock(const QTextBlock& block) {
    const QRectF area = blockBoundingGeometry(block).translated(contentOffset());
    qreal top = area.top();
    qreal bottom = area.bottom();
    // The cast relies on the document's layout being a LineLayout, so the view must not be used to
    // paint a document with another kind.
    const auto* layout = static_cast<const LineLayout*>(document()->documentLayout());
    // The narrow repaint needs both ends of the edit in this paragraph; otherwise the area stays
    // the whole paragraph.
    if (const auto& edit = layout->EditBeingLaidOut();
        edit && block.contains(edit->first) && block.contains(edit->second)) {
        const QTextLayout* lines = block.layout();
        const QTextLine first = lines->lineForTextPosition(edit->first - block.position());
        // Without wrapping, the lines below the edit keep their look, so the line of the edit's
        // end is the last one. With wrapping, the breaks after it may move, so the repaint runs to
        // the paragraph's last line.
        const QTextLine last = lineWrapMode() == NoWrap
                                   ? lines->lineForTextPosition(edit->second - block.position())
                                   : lines->lineAt(lines->lineCount() - 1);
        if (first.isValid() && last.isValid()) {
            top = area.top() + first.y();
            bottom = area.top() + last.y() + last.height();
        }
    }
    // Rounds outwards and adds a pixel on each side, so that no partly covered row is left stale:
    // 10.4 to 27.2 becomes 9 to 29.
    const int from = static_cast<int>(std::floor(top)) - 1;
    const int to = static_cast<int>(std::ceil(bottom)) + 1;
    const QRect shown(0, from, viewport()->width(), to - from);
    viewport()->update(shown.intersected(viewport()->rect()));
}

bool EditView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The window's shortcuts come before the widget's own keys, so
        // that Ctrl+V runs the paste command with its undo step; a key
        // that no shortcut takes still arrives here as a key press.
        event->ignore();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void EditView::keyPressEvent(QKeyEvent* event) {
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
    // Sent before the check below, so the owner hears of keys that the editor itself does not act
    // on as well.
    emit owner_->KeyDown(virtualKey);
    if (!EditorActsOnKey(*event)) {
        event->ignore();
        return;
    }
    // A step the key begins holds the text before the key acts, and is
    // taken only if the key changes the text.
    owner_->KeyDownBegins(virtualKey);
    // Moves the caret after KeyDownBegins, so that the step begun there precedes this move too.
    // From here on, both ways out must call KeyDownEnds.
    StepOverPieceBreak(*event);
    const QString text = event->text();
    // Delete can arrive with a control character as its text, yet it is a command and must not be
    // typed.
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

void EditView::keyReleaseEvent(QKeyEvent* event) {
    QPlainTextEdit::keyReleaseEvent(event);
    emit owner_->KeyUp(VirtualKeyOf(*event));
}

void EditView::inputMethodEvent(QInputMethodEvent* event) {
    const QString committed = owner_->TakeIn(event->commitString());
    // Text that TakeIn leaves alone goes on in the original event; otherwise a copy carries the
    // changed text with the same preedit, attributes and replacement range.
    if (committed == event->commitString()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent mapped(event->preeditString(), event->attributes());
    mapped.setCommitString(committed, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&mapped);
}

void EditView::resizeEvent(QResizeEvent* event) {
    // A new width has Qt lay the document out afresh and lose its place.
    const int top = TopPosition();
    QPlainTextEdit::resizeEvent(event);
    // Must come before the scroll back, which sets the scroll bar from the line counts of the
    // paragraphs above.
    owner_->Layout()->CountLinesNotLaidOut();
    ScrollToPosition(top);
}

void EditView::mouseDoubleClickEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        doubleClick_.start();
        doubleClickPoint_ = event->position().toPoint();
    }
}

void EditView::mousePressEvent(QMouseEvent* event) {
    // Qt handles the press first and places its own caret; the selection of the line then replaces
    // that.
    QPlainTextEdit::mousePressEvent(event);
    const bool thirdClick = event->button() == Qt::LeftButton && doubleClick_.isValid() &&
                            doubleClick_.elapsed() < QApplication::doubleClickInterval() &&
                            (event->position().toPoint() - doubleClickPoint_).manhattanLength() <
                                QApplication::startDragDistance();
    // Used up by any press, so a fourth click is not taken for another third one.
    doubleClick_.invalidate();
    lineSelected_ = thirdClick ? LineAt(event->position()) : -1;
    if (thirdClick) {
        owner_->SelectLines(lineSelected_, lineSelected_);
    }
}

void EditView::mouseMoveEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseMoveEvent(event);
    if (lineSelected_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        // Runs after Qt has extended its own selection, and replaces it with the lines from the
        // one first clicked to the one under the mouse, in either direction.
        owner_->SelectLines(lineSelected_, LineAt(event->position()));
    }
}

void EditView::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    lineSelected_ = -1;
    emit owner_->MouseUp(event->button(), event->globalPosition().toPoint());
}

void EditView::wheelEvent(QWheelEvent* event) {
    // A step is 120 units; a fine-grained wheel sends parts of one.
    wheelRest_ += event->angleDelta().y();
    // The remainder carries over between events: three turns of 50 add up to 150, which gives one
    // step and leaves 30. One event of 240 gives two steps.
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

void EditView::contextMenuEvent(QContextMenuEvent* event) {
    // The editor's menu opens on the release of the right button, by the
    // window's handler; from the keyboard, at the caret.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        emit owner_->ContextMenuKey(CaretPoint());
    }
    event->accept();
}

bool EditView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void EditView::insertFromMimeData(const QMimeData* source) {
    if (source->hasText()) {
        QTextCursor cursor = textCursor();
        owner_->InsertWidgetText(cursor, GroupLines(owner_->TakeIn(source->text())));
        // textCursor() hands out a copy, so the widget's caret moves to the end of the insertion
        // only when the copy is set back.
        setTextCursor(cursor);
        ensureCursorVisible();
    }
}

QMimeData* EditView::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(owner_->SelectedPlainText());
    return data;
}

void EditView::TypeCharacter(QKeyEvent* event, const QString& text) {
    const QString typed = owner_->TakeIn(text);
    // Reports the first character in the ANSI code page, or 0 when TakeIn leaves nothing, before
    // the text is inserted.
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
    // Qt looks at the original event to decide whether the key was handled, so the copy's answer
    // is passed back.
    event->setAccepted(mapped.isAccepted());
}

bool EditView::MoveByWordWithinLines(QKeyEvent* event) {
    const bool forward = event->matches(QKeySequence::MoveToNextWord) ||
                         event->matches(QKeySequence::SelectNextWord);
    const bool backward = event->matches(QKeySequence::MoveToPreviousWord) ||
                          event->matches(QKeySequence::SelectPreviousWord);
    if (!forward && !backward) {
        return false;
    }
    const int from = textCursor().position();
    // Lets Qt make its move first, then looks for a line separator in the stretch it crossed and
    // pulls the caret back to it.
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
                // Stops before the separator, unless the caret already stood there; then it steps
                // over that one, or the key would never leave the line. With a separator at 2, a
                // move from 0 stops at 2, and one from 2 stops at 3.
                stop = at == from ? at + 1 : at;
                break;
            }
        }
    } else {
        for (int at = from - 1; at >= to; --at) {
            if (isSeparator(at)) {
                // The mirror image: with the separator at 2, a move from 5 that would pass it
                // stops at 3, and one from 3 stops at 2.
                stop = at == from - 1 ? at : at + 1;
                break;
            }
        }
    }
    if (stop != to) {
        const bool selecting = event->matches(QKeySequence::SelectNextWord) ||
                               event->matches(QKeySequence::SelectPreviousWord);
        // The cursor was fetched after Qt's move, so its anchor is that of the selection and
        // KeepAnchor only shortens or lengthens it.
        cursor.setPosition(stop, selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(cursor);
    }
    return true;
}

void EditView::StepOverPieceBreak(const QKeyEvent& event) {
    const int key = event.key();
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Delete;
    const bool backward = key == Qt::Key_Left || key == Qt::Key_Backspace;
    QTextCursor cursor = textCursor();
    const bool selecting = event.modifiers() & Qt::ShiftModifier;
    // Without Shift, a selection is what the key collapses or deletes, so there is no single
    // character to reach.
    if ((!forward && !backward) || (cursor.hasSelection() && !selecting)) {
        return;
    }
    const QTextBlock block = cursor.block();
    const int at = cursor.position();
    const bool atBreak =
        forward ? at == block.position() + block.length() - 1 && LineLayout::Continues(block)
                : at == block.position() && block.previous().isValid() &&
                      LineLayout::Continues(block.previous());
    if (atBreak) {
        // With a piece break at 10, Right from 10 first goes to 11, and Qt's own move then passes
        // a real character to 12. Left from 11 goes to 10 first, and then to 9.
        cursor.setPosition(forward ? at + 1 : at - 1,
                           selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(cursor);
    }
}

int EditView::LineAt(QPointF point) const {
    // A line of the text, not a row on the screen: a wrapped line gives the same number on each of
    // its rows.
    return owner_->Layout()->LineOf(cursorForPosition(point.toPoint()).position());
}

}  // namespace nbx::detail
