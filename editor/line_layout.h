// The widget's layout of the editor's text, which also keeps the map of its
// lines (LineMap) and turns the widget's positions into lines and bytes.
#pragma once

#include "editor/document_form.h"
#include "editor/line_map.h"

#include <QPlainTextDocumentLayout>
#include <QTextBlock>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace nbx::detail {

// Each paragraph holds the number of its line separators as its user state,
// with a bit for a paragraph that the next one continues (a piece of a long
// line, widget_text.h), and in UTF-8 text its extra bytes as its user data,
// counted again whenever its text changes.
class LineLayout : public QPlainTextDocumentLayout {
  public:
    // With `counted`, every paragraph already holds its counts (SetCounts),
    // and taking the document does not read it again.
    LineLayout(QTextDocument* document, TextCharset charset, bool counted = false)
        : QPlainTextDocumentLayout(document), charset_(charset), counted_(counted) {}

    TextCharset Charset() const { return charset_; }
    const LineMap& Lines() const;

    // Length of the text in bytes.
    std::int32_t ByteLength() const;
    // The line holding a widget position, and the widget position where a
    // line begins.
    int LineOf(int widgetPosition) const;
    int LineStart(std::int32_t line) const;
    // The widget's text of a line without its break; empty for a line that
    // does not exist.
    QString LineText(std::int32_t line) const;
    int ToByte(int widgetPosition) const;
    // A byte inside a line break or a character is taken as the end of that
    // line or the start of that character.
    int ToWidget(std::int32_t bytePosition) const;

    // Whether the next paragraph continues this one's last line.
    static bool Continues(const QTextBlock& block);
    // Marks it so; only for a document that has no layout yet, as the rest
    // follows from the edits.
    static void SetContinues(QTextBlock block, bool continues);
    // The counts of a paragraph of text in `charset`: its line separators and,
    // in UTF-8, its extra bytes; only for a document that has no layout yet.
    static void SetCounts(QTextBlock block, TextCharset charset, int separators, int extraBytes);
    // The pieces' paragraph breaks among the widget positions from `from` up
    // to `to`, in order.
    std::vector<int> PieceBreaksIn(int from, int to) const;
    // Until called again, the paragraph breaks that edits insert at these
    // widget positions are breaks between pieces; any other ends a line.
    void ExpectPieceBreaks(std::vector<int> positions) { pieceBreaks_ = std::move(positions); }

    // While `*changingFormats` holds, edits change formats only, and every
    // paragraph keeps whether the next continues it.
    void WatchFormatChanges(const bool* changingFormats) { changingFormats_ = changingFormats; }

    // Called after each edit, once the map follows it: Qt tells the
    // document's watchers of an edit before its layout.
    void OnEdited(std::function<void(int from, int removed, int added)> edited) {
        edited_ = std::move(edited);
    }

    // While Qt lays out an edit and asks for its repaint, the widget positions
    // where the edit begins and ends; nothing otherwise.
    const std::optional<std::pair<int, int>>& EditBeingLaidOut() const { return editBeingLaidOut_; }

    // Qt counts a paragraph it has not laid out as one line of the scroll
    // bar; it is given its lines instead, which without word wrap is exact.
    void CountLinesNotLaidOut();

  protected:
    void documentChanged(int from, int removed, int added) override;

  private:
    // The map follows an edit in the paragraphs it touched, so that a key
    // costs the same in a text of any size.
    void FollowEdit(int from, int removed, int added);
    void CountLines(QTextBlock block, int end);

    TextCharset charset_;
    std::vector<int> pieceBreaks_;
    std::function<void(int, int, int)> edited_;
    const bool* changingFormats_ = nullptr;
    std::optional<std::pair<int, int>> editBeingLaidOut_;
    bool counted_;
    mutable LineMap map_;
    // The characters of the text when the map last agreed with it.
    mutable int characters_ = 0;
    mutable bool stale_ = true;
};

}  // namespace nbx::detail
