// The Qt widget underneath the editor control: the input view. It keeps every
// character it takes in within the document's code page, reports keys, mouse
// and wheel to its owner, and leaves the window's shortcuts to the window.
#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPoint>

class QTextBlock;
class TVxRichEdit;

namespace nbx::detail {

class LineLayout;

class EditView : public QPlainTextEdit {
  public:
    explicit EditView(TVxRichEdit* owner);

    // The first character on show, and scrolling its line to the top. The
    // scroll bar counts the lines of the paragraphs before, and the one
    // holding the character is laid out to find its line.
    int TopPosition() const;

    void ScrollToPosition(int position);

    // Follows a new document: takes over the repaints of the paragraphs that
    // its `layout` lays out anew, and keeps the glyphs of those on show.
    void FollowDocument(LineLayout* layout);

  protected:
    bool event(QEvent* event) override;

    void keyPressEvent(QKeyEvent* event) override;

    void keyReleaseEvent(QKeyEvent* event) override;

    void inputMethodEvent(QInputMethodEvent* event) override;

    void resizeEvent(QResizeEvent* event) override;

    void paintEvent(QPaintEvent* event) override;

    // A third click selects the line under the mouse, and dragging on
    // selects whole lines; Qt's own would take the whole paragraph, which
    // here holds many lines.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    void mousePressEvent(QMouseEvent* event) override;

    void mouseMoveEvent(QMouseEvent* event) override;

    void mouseReleaseEvent(QMouseEvent* event) override;

    void wheelEvent(QWheelEvent* event) override;

    void contextMenuEvent(QContextMenuEvent* event) override;

    // Just below the caret, on the screen.
    QPoint CaretPoint() const { return viewport()->mapToGlobal(cursorRect().bottomLeft()); }

    bool canInsertFromMimeData(const QMimeData* source) const override;

    void insertFromMimeData(const QMimeData* source) override;

    QMimeData* createMimeDataFromSelection() const override;

  private:
    // Types the key's character, as the document can hold it.
    void TypeCharacter(QKeyEvent* event, const QString& text);

    // Ctrl+Right and Ctrl+Left stop at the end of a line, as Qt's own do at
    // the end of a paragraph; they would pass a line separator as a space.
    bool MoveByWordWithinLines(QKeyEvent* event);

    // The end of a piece of a long line and the start of the next are one
    // place of the text: a key that moves or deletes by a character steps
    // over the break between them first, so that it acts on a character.
    void StepOverPieceBreak(const QKeyEvent& event);

    int LineAt(QPointF point) const;

    // A paragraph holds many lines, and Qt repaints the whole of one that an
    // edit touched, shaping every line again; an edit inside it repaints the
    // lines it changed (with word wrap, and those after them).
    void RepaintBlock(const QTextBlock& block);

    // Qt shapes the text of each line it draws again and forgets it at once;
    // a scroll or the repaint after a paste redraws every line on show. The
    // paragraphs on show keep their glyphs, and those that leave the view
    // give them up, so the memory is that of one screen.
    void KeepGlyphsOfShownParagraphs();
    // An edit moves the widget positions of the paragraphs keeping glyphs.
    void FollowEditOfKeptParagraphs(int from, int removed, int added);

    TVxRichEdit* owner_;
    int wheelRest_ = 0;
    QElapsedTimer doubleClick_;
    QPoint doubleClickPoint_;
    // The line of a third click while its button is held, else -1.
    int lineSelected_ = -1;
    // The widget positions that the paragraphs keeping their glyphs span;
    // none when the first lies after the last.
    int keptFrom_ = 0;
    int keptTo_ = -1;
};

}  // namespace nbx::detail
