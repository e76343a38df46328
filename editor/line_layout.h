// The widget's layout of the editor's text, which also keeps the map of its
// lines (LineMap) and turns the widget's positions into lines and bytes.
#pragma once

#include "editor/document_form.h"
#include "editor/line_map.h"

#include <QPlainTextDocumentLayout>
#include <QTextBlock>

#include <cstdint>

namespace nbx::detail {

// Each paragraph holds the number of its line separators as its user state,
// and in UTF-8 text its extra bytes as its user data, counted again whenever
// its text changes.
class LineLayout : public QPlainTextDocumentLayout {
  public:
    LineLayout(QTextDocument* document, TextCharset charset)
        : QPlainTextDocumentLayout(document), charset_(charset) {}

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
    mutable LineMap map_;
    // The characters of the text when the map last agreed with it.
    mutable int characters_ = 0;
    mutable bool stale_ = true;
};

}  // namespace nbx::detail
