// Where the lines of the editor's text lie. The widget keeps the text in
// paragraphs of one or more lines: inside a paragraph a line separator ends a
// line, and a paragraph break ends the last line of each paragraph but the
// last. Both are one character of the widget's text and two bytes (CR LF) of
// the document's text. In Windows-1251 text every other character is one
// byte, so a byte position is the widget position plus the line breaks
// before it; in UTF-8 text a character takes one to three bytes (a surrogate
// pair four), which each paragraph counts as its extra bytes.
//
// A line longer than a paragraph may hold is cut into pieces, each a
// paragraph that the one before continues: the paragraph break between them
// is no line break and no byte of the text.
//
// The map knows each paragraph's first character, how many lines it holds,
// its extra bytes and whether the next paragraph continues its last line;
// what lies inside one paragraph is read from its text.
#pragma once

#include "editor/document_form.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nbx {

inline constexpr char16_t kLineSeparator = 0x2028;

class LineMap {
  public:
    struct Paragraph {
        std::int32_t position;  // of its first character
        std::int32_t lines;     // its line separators and one
        std::int32_t extraBytes;
        bool continues = false;  // its last line goes on in the next paragraph
    };

    // Starts again with no paragraphs; then each is added in order.
    void Clear();
    // `extraBytes`: the bytes of its characters beyond one each, its line
    // separators left out.
    void AddParagraph(std::int32_t position, std::int32_t lines, std::int32_t extraBytes = 0,
                      bool continues = false);

    // After an edit: paragraphs `first` up to `oldEnd` are now `paragraphs`,
    // and the characters of those after moved by `characterShift`. Costs a
    // pass over plain numbers, not over the widget's paragraphs.
    void Replace(std::int32_t first, std::int32_t oldEnd, std::span<const Paragraph> paragraphs,
                 std::int32_t characterShift);

    std::int32_t ParagraphCount() const { return static_cast<std::int32_t>(firstChar_.size()); }
    // Lines of the whole text, an empty last line included.
    std::int32_t TotalLines() const { return totalLines_; }
    std::int32_t TotalExtraBytes() const { return totalExtra_; }
    std::int32_t TotalPieceBreaks() const { return totalPieceBreaks_; }
    std::int32_t Position(std::int32_t paragraph) const { return firstChar_[paragraph]; }
    std::int32_t FirstLine(std::int32_t paragraph) const { return firstLine_[paragraph]; }
    // The line breaks in a paragraph: its separators, and its end unless the
    // next paragraph continues it (the last paragraph counts its last line).
    std::int32_t LinesIn(std::int32_t paragraph) const {
        return (paragraph + 1 < ParagraphCount() ? firstLine_[paragraph + 1] : totalLines_) -
               firstLine_[paragraph];
    }
    // Its line separators.
    std::int32_t SeparatorsIn(std::int32_t paragraph) const {
        return LinesIn(paragraph) - (Continues(paragraph) ? 0 : 1);
    }
    bool Continues(std::int32_t paragraph) const { return continues_[paragraph] != 0; }
    // The pieces' paragraph breaks before the paragraph, which are no bytes.
    std::int32_t PieceBreaksBefore(std::int32_t paragraph) const {
        return paragraph < ParagraphCount() ? firstPieceBreak_[paragraph] : totalPieceBreaks_;
    }
    // The byte position of the paragraph's first character.
    std::int32_t FirstByte(std::int32_t paragraph) const { return firstByte_[paragraph]; }

    // The paragraph where a line begins, and the paragraph holding a widget
    // position or a byte position (the later piece where two meet); values
    // past the end give the last paragraph, below 0 the first.
    std::int32_t ParagraphOfLine(std::int32_t line) const;
    std::int32_t ParagraphOfPosition(std::int32_t position) const;
    std::int32_t ParagraphOfByte(std::int32_t byte) const;

  private:
    // The extra bytes of the paragraphs before `paragraph`.
    std::int32_t ExtraBefore(std::int32_t paragraph) const;

    std::vector<std::int32_t> firstChar_;
    std::vector<std::int32_t> firstLine_;
    std::vector<std::int32_t> firstByte_;
    std::vector<std::int32_t> firstPieceBreak_;
    std::vector<char> continues_;
    std::int32_t totalLines_ = 0;
    std::int32_t totalExtra_ = 0;
    std::int32_t totalPieceBreaks_ = 0;
};

// Reading inside the text of one paragraph.

// Line separators among the first `offset` characters.
std::int32_t SeparatorsBefore(std::u16string_view text, std::int32_t offset);
// Offset of the first character of line number `line` (0 is the first); the
// text's length when the paragraph has fewer lines.
std::int32_t LineOffset(std::u16string_view text, std::int32_t line);
// Offset of the end of the line holding `offset`: its separator, or the
// text's end.
std::int32_t LineEnd(std::u16string_view text, std::int32_t offset);
// Offset of the character at byte `byte` counted from the paragraph's start;
// a byte inside a line break (its LF) or a character, or past the end, is
// taken as the end of that line or the start of that character.
std::int32_t OffsetOfByte(std::u16string_view text, std::int32_t byte,
                          TextCharset charset = TextCharset::kAnsi);
// Bytes of the first `offset` characters of the paragraph.
std::int32_t BytesBefore(std::u16string_view text, std::int32_t offset, TextCharset charset);
// The bytes of the paragraph's characters beyond one each, its line
// separators left out; 0 for Windows-1251 text.
std::int32_t ExtraBytes(std::u16string_view text, TextCharset charset);

}  // namespace nbx
