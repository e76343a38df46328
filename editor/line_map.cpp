/*
 * Keeps, for each paragraph, running counts of what lies before it, so that a line, a widget
 * position or a byte position finds its paragraph by binary search. The lists run in parallel,
 * tied by one equation: first byte = first character + lines before + extra bytes before.
 * AddParagraph appends from the totals, Replace swaps a range and shifts what follows, and both
 * leave the totals describing the end of the text. The free functions after the class scan one
 * paragraph's text for what the lists do not hold.
 */
#include "editor/line_map.h"

#include <algorithm>

namespace nbx {

namespace {

// Index of the last entry not above `value` in an ascending list that starts
// with 0.
std::int32_t LastNotAbove(const std::vector<std::int32_t>& list, std::int32_t value) {
    if (list.empty()) {
        return 0;
    }
    const auto after = std::upper_bound(list.begin(), list.end(), value);
    // In {0, 5, 9} the value 5 gives 2 - 1 = 1; a value of -3 would give -1, which the max turns
    // into 0.
    return static_cast<std::int32_t>(std::max<std::ptrdiff_t>(after - list.begin() - 1, 0));
}

}  // namespace

void LineMap::Clear() {
    firstChar_.clear();
    firstLine_.clear();
    firstByte_.clear();
    firstPieceBreak_.clear();
    continues_.clear();
    totalLines_ = 0;
    totalExtra_ = 0;
    totalPieceBreaks_ = 0;
}

void LineMap::AddParagraph(std::int32_t position, std::int32_t lines, std::int32_t extraBytes,
                           bool continues) {
    // The entry is taken from the totals before they count this paragraph, so paragraphs have to
    // be added in the order of the text.
    firstChar_.push_back(position);
    firstLine_.push_back(totalLines_);
    firstByte_.push_back(position + totalLines_ + totalExtra_);
    firstPieceBreak_.push_back(totalPieceBreaks_);
    continues_.push_back(continues ? 1 : 0);
    // A piece's paragraph break is one character of the widget and no byte.
    totalLines_ += lines - (continues ? 1 : 0);
    // The break after a piece moves the next position on by one but adds no byte, hence the -1. A
    // one-line Windows-1251 piece of 10 characters at 0 leaves 0 lines and -1 extra, so the next
    // paragraph, at character 11, starts at byte 11 + 0 - 1 = 10.
    totalExtra_ += extraBytes - (continues ? 1 : 0);
    totalPieceBreaks_ += continues ? 1 : 0;
}

std::int32_t LineMap::ExtraBefore(std::int32_t paragraph) const {
    if (paragraph >= ParagraphCount()) {
        return totalExtra_;
    }
    const auto at = static_cast<std::size_t>(paragraph);
    // Solved from the equation the lists keep, so extra bytes need no list of their own. The
    // result can be negative, as each piece break before takes one off.
    return firstByte_[at] - firstChar_[at] - firstLine_[at];
}

void LineMap::Replace(std::int32_t first, std::int32_t oldEnd,
                      std::span<const Paragraph> paragraphs, std::int32_t characterShift) {
    first = std::clamp(first, 0, ParagraphCount());
    oldEnd = std::clamp(oldEnd, first, ParagraphCount());
    // The old counts are differences between entries, so all of them are read before the lists are
    // written over.
    const std::int32_t linesBefore = first < ParagraphCount() ? firstLine_[first] : totalLines_;
    const std::int32_t extraBefore = ExtraBefore(first);
    const std::int32_t oldLines =
        (oldEnd < ParagraphCount() ? firstLine_[oldEnd] : totalLines_) - linesBefore;
    const std::int32_t oldExtra = ExtraBefore(oldEnd) - extraBefore;
    const std::int32_t piecesBefore = PieceBreaksBefore(first);
    const std::int32_t oldPieces = PieceBreaksBefore(oldEnd) - piecesBefore;

    std::vector<std::int32_t> chars;
    std::vector<std::int32_t> lines;
    std::vector<std::int32_t> bytes;
    std::vector<std::int32_t> pieces;
    std::vector<char> continues;
    std::int32_t newLines = 0;
    std::int32_t newExtra = 0;
    std::int32_t newPieces = 0;
    for (const Paragraph& paragraph : paragraphs) {
        chars.push_back(paragraph.position);
        lines.push_back(linesBefore + newLines);
        // The new paragraphs bring their positions after the edit, so characterShift is not added
        // here, only to the entries behind them.
        bytes.push_back(paragraph.position + linesBefore + newLines + extraBefore + newExtra);
        pieces.push_back(piecesBefore + newPieces);
        continues.push_back(paragraph.continues ? 1 : 0);
        const std::int32_t piece = paragraph.continues ? 1 : 0;
        newLines += paragraph.lines - piece;
        newExtra += paragraph.extraBytes - piece;
        newPieces += piece;
    }
    // An edit inside a paragraph replaces one entry by one: written over in
    // place, the entries after it are not moved twice.
    const auto replace = [&](auto& list, const auto& by) {
        // With 3 old entries and 5 new, 3 are written over and 2 inserted; with 3 old and 1 new, 1
        // is written over and 2 erased.
        const auto kept = std::min(static_cast<std::size_t>(oldEnd - first), by.size());
        std::copy_n(by.begin(), kept, list.begin() + first);
        const auto after = list.begin() + first + static_cast<std::ptrdiff_t>(kept);
        if (by.size() > kept) {
            list.insert(after, by.begin() + static_cast<std::ptrdiff_t>(kept), by.end());
        } else {
            // With equal counts this range is empty and nothing moves.
            list.erase(after, list.begin() + oldEnd);
        }
    };
    replace(firstChar_, chars);
    replace(firstLine_, lines);
    replace(firstByte_, bytes);
    replace(firstPieceBreak_, pieces);
    replace(continues_, continues);
    const std::int32_t lineShift = newLines - oldLines;
    // A byte position moves by characters, line breaks and extra bytes together. One line
    // separator typed in gives 1 + 1 + 0 = 2, its CR LF; one Windows-1251 letter gives 1 + 0 + 0 =
    // 1.
    const std::int32_t byteShift = characterShift + lineShift + newExtra - oldExtra;
    const std::int32_t pieceShift = newPieces - oldPieces;
    // Starts behind the new entries, which already hold their final values.
    for (std::size_t k = static_cast<std::size_t>(first) + paragraphs.size(); k < firstChar_.size();
         ++k) {
        firstChar_[k] += characterShift;
        firstLine_[k] += lineShift;
        firstByte_[k] += byteShift;
        firstPieceBreak_[k] += pieceShift;
    }
    totalLines_ += lineShift;
    totalExtra_ += newExtra - oldExtra;
    totalPieceBreaks_ += pieceShift;
}

std::int32_t LineMap::ParagraphOfLine(std::int32_t line) const {
    // The first paragraph whose first character is on the line begins it,
    // unless the paragraph before continues into it: then the line begins
    // after a separator of that one.
    const auto at = std::lower_bound(firstLine_.begin(), firstLine_.end(), line);
    const auto paragraph = static_cast<std::int32_t>(at - firstLine_.begin());
    if (paragraph == 0) {
        return 0;
    }
    if (at == firstLine_.end() || *at > line || Continues(paragraph - 1)) {
        return paragraph - 1;
    }
    return paragraph;
}

std::int32_t LineMap::ParagraphOfPosition(std::int32_t position) const {
    // The paragraph break itself still belongs to the paragraph it ends, as the next one starts a
    // character later.
    return LastNotAbove(firstChar_, position);
}

std::int32_t LineMap::ParagraphOfByte(std::int32_t byte) const {
    // Both bytes of a line break fall to the paragraph before it: with "abc" first, the next
    // starts at byte 5, so bytes 3 and 4 give paragraph 0.
    return LastNotAbove(firstByte_, byte);
}

std::int32_t SeparatorsBefore(std::u16string_view text, std::int32_t offset) {
    // A separator standing at `offset` itself is not counted.
    const auto end = text.begin() + std::clamp<std::ptrdiff_t>(offset, 0, std::ssize(text));
    return static_cast<std::int32_t>(std::count(text.begin(), end, kLineSeparator));
}

std::int32_t LineOffset(std::u16string_view text, std::int32_t line) {
    std::size_t offset = 0;
    for (std::int32_t found = 0; found < line; ++found) {
        const std::size_t separator = text.find(kLineSeparator, offset);
        if (separator == std::u16string_view::npos) {
            return static_cast<std::int32_t>(text.size());
        }
        offset = separator + 1;
    }
    return static_cast<std::int32_t>(offset);
}

std::int32_t LineEnd(std::u16string_view text, std::int32_t offset) {
    const std::size_t separator =
        text.find(kLineSeparator, static_cast<std::size_t>(std::max(offset, 0)));
    // An offset on a separator gives that same offset, so an empty line ends where it starts.
    return static_cast<std::int32_t>(separator == std::u16string_view::npos ? text.size()
                                                                            : separator);
}

std::int32_t OffsetOfByte(std::u16string_view text, std::int32_t byte, TextCharset charset) {
    std::int32_t rest = std::max(byte, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::int32_t width = BytesOfUnit(text[i], charset);
        // A surrogate pair is measured as one character, so that a byte in its middle gives the
        // first unit and never an offset between the two.
        if ((text[i] & 0xFC00) == 0xD800 && i + 1 < text.size()) {
            width += BytesOfUnit(text[i + 1], charset);
            if (rest < width) {
                return static_cast<std::int32_t>(i);
            }
            rest -= width;
            ++i;
            continue;
        }
        // `rest` is what remains of the byte count at this character. In UTF-8 "aéb", bytes 1 and
        // 2 both give offset 1, and byte 3 gives 2.
        if (rest < width) {
            return static_cast<std::int32_t>(i);
        }
        rest -= width;
    }
    return static_cast<std::int32_t>(text.size());
}

std::int32_t BytesBefore(std::u16string_view text, std::int32_t offset, TextCharset charset) {
    const auto end = std::clamp<std::ptrdiff_t>(offset, 0, std::ssize(text));
    std::int32_t bytes = 0;
    for (std::ptrdiff_t i = 0; i < end; ++i) {
        bytes += BytesOfUnit(text[static_cast<std::size_t>(i)], charset);
    }
    return bytes;
}

std::int32_t ExtraBytes(std::u16string_view text, TextCharset charset) {
    if (charset != TextCharset::kUtf8) {
        return 0;
    }
    std::int32_t extra = 0;
    for (const char16_t unit : text) {
        if (unit != kLineSeparator) {
            // A separator's second byte already comes in through the line count in AddParagraph;
            // counted here too, it would push each later byte position one too far.
            extra += BytesOfUnit(unit, charset) - 1;
        }
    }
    return extra;
}

}  // namespace nbx
