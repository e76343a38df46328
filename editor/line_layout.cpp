/*
 * Keeps line and byte counts on the paragraphs of a document and uses them to convert between
 * widget positions, lines and bytes. Lines() builds the map from those counts when it is stale,
 * and the conversions start from that map, reading a paragraph's text where the counts alone do
 * not settle the answer. After an edit, documentChanged lets Qt lay it out, recounts the touched
 * paragraphs, has FollowEdit patch the map, corrects the scroll bar's line counts and then calls
 * the edit callback. That order matters, as each step reads what the one before it wrote.
 */
#include "editor/line_layout.h"

#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <limits>
#include <vector>

namespace nbx::detail {
namespace {

// The extra bytes of a paragraph of UTF-8 text (see LineMap).
struct ParagraphBytes : QTextBlockUserData {
    explicit ParagraphBytes(int bytes) : extra(bytes) {}
    int extra;
};

// Bit 30 leaves the sign bit alone, so a marked state stays positive; the bits below hold the
// number of separators.
constexpr int kContinuesBit = 1 << 30;

int StateOf(const QTextBlock& block) {
    // Qt gives -1 for a paragraph whose state was never set. Read as bits, that would mean a
    // continued paragraph with a huge count, so it is taken as 0.
    return std::max(block.userState(), 0);
}

int LinesOf(const QTextBlock& block) {
    // Three separators make four lines, whether or not the paragraph is marked as continued.
    return (StateOf(block) & ~kContinuesBit) + 1;
}

int ExtraBytesOf(const QTextBlock& block) {
    const auto* bytes = static_cast<const ParagraphBytes*>(block.userData());
    return bytes ? bytes->extra : 0;
}

std::u16string_view Utf16(const QString& text) {
    // The view borrows the string's memory, so callers keep the QString in a local variable for as
    // long as they use it.
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

const LineMap& LineLayout::Lines() const {
    if (stale_) {
        map_.Clear();
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            map_.AddParagraph(block.position(), LinesOf(block), ExtraBytesOf(block),
                              Continues(block));
        }
        // Qt counts a paragraph end after the last character as well, which is not part of the
        // text.
        characters_ = document()->characterCount() - 1;
        stale_ = false;
    }
    return map_;
}

std::int32_t LineLayout::ByteLength() const {
    const LineMap& lines = Lines();
    return document()->characterCount() - 1 + lines.TotalLines() - 1 + lines.TotalExtraBytes();
}

bool LineLayout::Continues(const QTextBlock& block) {
    return (StateOf(block) & kContinuesBit) != 0;
}

void LineLayout::SetContinues(QTextBlock block, bool continues) {
    block.setUserState((StateOf(block) & ~kContinuesBit) | (continues ? kContinuesBit : 0));
}

void LineLayout::SetCounts(QTextBlock block, TextCharset charset, int separators, int extraBytes) {
    // Keeps the continuation bit, so a recount after an edit does not turn a piece of a long line
    // into a line of its own.
    block.setUserState((StateOf(block) & kContinuesBit) | separators);
    if (charset == TextCharset::kUtf8) {
        // The block takes ownership and deletes the data it held before.
        block.setUserData(new ParagraphBytes(extraBytes));
    }
}

std::vector<int> LineLayout::PieceBreaksIn(int from, int to) const {
    const LineMap& lines = Lines();
    std::vector<int> breaks;
    if (lines.TotalPieceBreaks() == 0) {
        return breaks;
    }
    for (std::int32_t paragraph = lines.ParagraphOfPosition(from);
         paragraph + 1 < lines.ParagraphCount() && lines.Position(paragraph + 1) <= to;
         ++paragraph) {
        // A paragraph's break sits just before the next one's start. With starts at 0, 11 and 21,
        // the range 5 to 21 covers the breaks at 10 and 20; `from` is included and `to` is not.
        const int at = lines.Position(paragraph + 1) - 1;
        if (lines.Continues(paragraph) && at >= from && at < to) {
            breaks.push_back(at);
        }
    }
    return breaks;
}

int LineLayout::LineOf(int widgetPosition) const {
    const LineMap& lines = Lines();
    const std::int32_t paragraph = lines.ParagraphOfPosition(widgetPosition);
    if (lines.SeparatorsIn(paragraph) == 0) {
        return lines.FirstLine(paragraph);  // no need to read a long line
    }
    const QString text = document()->findBlockByNumber(paragraph).text();
    return lines.FirstLine(paragraph) +
           SeparatorsBefore(Utf16(text), widgetPosition - lines.Position(paragraph));
}

int LineLayout::LineStart(std::int32_t line) const {
    const LineMap& lines = Lines();
    const std::int32_t paragraph = lines.ParagraphOfLine(line);
    if (line == lines.FirstLine(paragraph)) {
        return lines.Position(paragraph);
    }
    const QString text = document()->findBlockByNumber(paragraph).text();
    return lines.Position(paragraph) + LineOffset(Utf16(text), line - lines.FirstLine(paragraph));
}

QString LineLayout::LineText(std::int32_t line) const {
    const LineMap& lines = Lines();
    if (line < 0 || line >= lines.TotalLines()) {
        return {};
    }
    // The loop below only goes forward, so this has to be the paragraph in which the line begins.
    std::int32_t paragraph = lines.ParagraphOfLine(line);
    QTextBlock block = document()->findBlockByNumber(paragraph);
    QString text = block.text();
    const std::int32_t start = LineOffset(Utf16(text), line - lines.FirstLine(paragraph));
    const std::int32_t end = LineEnd(Utf16(text), start);
    QString result = text.sliced(start, end - start);
    // A line that runs to the end of its paragraph goes on in the pieces after.
    bool toTheEnd = end == text.size();
    // Adds each following piece up to its first separator, and stops at the piece that has one or
    // that nothing continues. A last line "de" followed by the pieces "fg" and "h", with a
    // separator after the "h", gives "defgh".
    while (toTheEnd && Continues(block)) {
        block = block.next();
        text = block.text();
        const std::int32_t lineEnd = LineEnd(Utf16(text), 0);
        result += QStringView(text).first(lineEnd);
        toTheEnd = lineEnd == text.size();
    }
    return result;
}

int LineLayout::ToByte(int widgetPosition) const {
    const LineMap& lines = Lines();
    if (charset_ != TextCharset::kUtf8) {
        return widgetPosition + LineOf(widgetPosition) -
               lines.PieceBreaksBefore(lines.ParagraphOfPosition(widgetPosition));
    }
    const std::int32_t paragraph = lines.ParagraphOfPosition(widgetPosition);
    const QString text = document()->findBlockByNumber(paragraph).text();
    return lines.FirstByte(paragraph) +
           BytesBefore(Utf16(text), widgetPosition - lines.Position(paragraph), charset_);
}

int LineLayout::ToWidget(std::int32_t bytePosition) const {
    if (bytePosition <= 0) {
        return 0;
    }
    const LineMap& lines = Lines();
    const std::int32_t paragraph = lines.ParagraphOfByte(bytePosition);
    const QTextBlock block = document()->findBlockByNumber(paragraph);
    if (lines.SeparatorsIn(paragraph) == 0 && charset_ != TextCharset::kUtf8) {
        // The limit is the paragraph's end, which catches the second byte of a line break. For
        // "abc" at position 50 and byte 60, byte 62 gives 52, and byte 64 gives 53 instead of 54.
        return lines.Position(paragraph) +
               std::min(bytePosition - lines.FirstByte(paragraph), block.length() - 1);
    }
    const QString text = block.text();
    return lines.Position(paragraph) +
           OffsetOfByte(Utf16(text), bytePosition - lines.FirstByte(paragraph), charset_);
}

void LineLayout::CountLinesNotLaidOut() {
    CountLines(document()->begin(), std::numeric_limits<int>::max());
}

void LineLayout::documentChanged(int from, int removed, int added) {
    // Set just around Qt's own handling, during which the repaint signal is emitted and its
    // receiver reads these positions.
    editBeingLaidOut_.emplace(from, from + added);
    QPlainTextDocumentLayout::documentChanged(from, removed, added);
    editBeingLaidOut_.reset();
    const int end = from + added;
    // Recounts before the map follows, since FollowEdit copies these counts into it. When the
    // paragraphs came with their counts, the first notice skips this loop.
    for (QTextBlock block = document()->findBlock(from);
         !counted_ && block.isValid() && block.position() <= end; block = block.next()) {
        const QString text = block.text();
        SetCounts(block, charset_, static_cast<int>(text.count(QChar(QChar::LineSeparator))),
                  charset_ == TextCharset::kUtf8 ? ExtraBytes(Utf16(text), charset_) : 0);
    }
    counted_ = false;  // the edits from now on are counted here
    // A stale map is left alone; the next call of Lines() builds it from the paragraphs.
    if (!stale_) {
        FollowEdit(from, removed, added);
    }
    CountLines(document()->findBlock(from), end);
    // Called last, so that the receiver can already convert positions with the updated map.
    if (edited_) {
        edited_(from, removed, added);
    }
}

void LineLayout::FollowEdit(int from, int removed, int added) {
    const int characters = document()->characterCount() - 1;
    // The counts may take in the paragraph end after the last character.
    const int oldEnd = std::clamp(from + removed, from, characters_);
    const int newEnd = std::clamp(from + added, from, characters);
    // The document has changed but the map still describes the text before, so the old end is
    // looked up in the map and the new end in the document.
    const std::int32_t first = map_.ParagraphOfPosition(from);
    const std::int32_t oldLast = map_.ParagraphOfPosition(oldEnd);
    QTextBlock block = document()->findBlock(from);
    const QTextBlock last = document()->findBlock(newEnd);
    if (block.blockNumber() != first) {
        stale_ = true;  // never seen; the map is made anew
        return;
    }
    // The edit's last paragraph ends where the last one it touched ended;
    // every paragraph break before is one the edit inserted.
    // A change of formats keeps every paragraph.
    const bool lastContinues = map_.Continues(oldLast);
    const bool formatsOnly = changingFormats_ != nullptr && *changingFormats_;
    std::vector<LineMap::Paragraph> paragraphs;
    for (; block.isValid(); block = block.next()) {
        const int breakAt = block.position() + block.length() - 1;
        const auto kept = first + static_cast<std::int32_t>(paragraphs.size());
        // Set before the paragraph is recorded, as the entry reads the mark back. If an insertion
        // into one paragraph puts breaks at 4 and 8 and 4 is expected, the first part is
        // continued, the second ends a line, and the last takes over the old paragraph's mark.
        SetContinues(block, formatsOnly && kept <= oldLast ? map_.Continues(kept)
                            : block == last
                                ? lastContinues
                                : std::ranges::find(pieceBreaks_, breakAt) != pieceBreaks_.end());
        paragraphs.push_back(
            {block.position(), LinesOf(block), ExtraBytesOf(block), Continues(block)});
        if (block == last) {
            break;
        }
    }
    // Swaps the old paragraphs for the new ones and shifts those after by the change in length:
    // typing one letter replaces one entry and moves the rest by 1.
    map_.Replace(first, oldLast + 1, paragraphs, characters - characters_);
    characters_ = characters;
    // A differing number of paragraphs shows that the map lost step, and has it built anew at its
    // next use.
    stale_ = map_.ParagraphCount() != document()->blockCount();
}

void LineLayout::CountLines(QTextBlock block, int end) {
    bool changed = false;
    for (; block.isValid() && block.position() <= end; block = block.next()) {
        const int lines = LinesOf(block);
        // A paragraph that is laid out keeps the count Qt gave it, which with word wrap may be
        // higher than its number of lines.
        if (block.layout()->lineCount() == 0 && block.lineCount() != lines) {
            block.setLineCount(lines);
            changed = true;
        }
    }
    if (changed) {
        // Announced once after the loop rather than for each paragraph, so the scroll bar's range
        // is worked out a single time.
        emit documentSizeChanged(documentSize());
    }
}

}  // namespace nbx::detail
