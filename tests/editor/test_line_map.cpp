// Finding lines, widget positions and bytes in text held in paragraphs.
#include "editor/line_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using nbx::LineMap;

// "ab|cd" + paragraph break + "e" + paragraph break + "" : lines "ab", "cd",
// "e", "" (| a line separator). Widget positions: a0 b1 |2 c3 d4 break5 e6
// break7, end 8. Bytes: a0 b1 CR2 LF3 c4 d5 CR6 LF7 e8 CR9 LF10, end 11.
LineMap Sample() {
    LineMap map;
    map.AddParagraph(0, 2);
    map.AddParagraph(6, 1);
    map.AddParagraph(8, 1);
    return map;
}

TEST(LineMapTest, FindsTheParagraphOfLinesPositionsAndBytes) {
    const LineMap map = Sample();
    EXPECT_EQ(map.TotalLines(), 4);
    struct Case {
        std::int32_t value;
        std::int32_t ofLine;
        std::int32_t ofPosition;
        std::int32_t ofByte;
    };
    const Case cases[] = {
        {-1, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 1, 0, 0},  {3, 2, 0, 0},  {4, 2, 0, 0},
        {6, 2, 1, 0},  {7, 2, 1, 0}, {8, 2, 2, 1}, {10, 2, 2, 1}, {11, 2, 2, 2}, {99, 2, 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.ParagraphOfLine(c.value), c.ofLine) << c.value;
        EXPECT_EQ(map.ParagraphOfPosition(c.value), c.ofPosition) << c.value;
        EXPECT_EQ(map.ParagraphOfByte(c.value), c.ofByte) << c.value;
    }
    EXPECT_EQ(map.FirstLine(1), 2);
    EXPECT_EQ(map.FirstByte(1), 8);
    EXPECT_EQ(map.FirstByte(2), 11);
}

TEST(LineMapTest, ReadsInsideOneParagraph) {
    const std::u16string text = u"ab\u2028\u2028cd";  // "ab", "", "cd"
    EXPECT_EQ(nbx::SeparatorsBefore(text, 2), 0);
    EXPECT_EQ(nbx::SeparatorsBefore(text, 4), 2);
    EXPECT_EQ(nbx::SeparatorsBefore(text, 99), 2);
    EXPECT_EQ(nbx::LineOffset(text, 0), 0);
    EXPECT_EQ(nbx::LineOffset(text, 1), 3);
    EXPECT_EQ(nbx::LineOffset(text, 2), 4);
    EXPECT_EQ(nbx::LineOffset(text, 3), 6);  // no such line: the end
    EXPECT_EQ(nbx::LineEnd(text, 0), 2);
    EXPECT_EQ(nbx::LineEnd(text, 3), 3);
    EXPECT_EQ(nbx::LineEnd(text, 5), 6);

    // Bytes: a0 b1 CR2 LF3 CR4 LF5 c6 d7, end 8.
    const std::int32_t offsets[] = {0, 1, 2, 2, 3, 3, 4, 5, 6, 6};
    for (std::int32_t byte = 0; byte < 10; ++byte) {
        EXPECT_EQ(nbx::OffsetOfByte(text, byte), offsets[byte]) << byte;
    }
    EXPECT_EQ(nbx::OffsetOfByte(text, -3), 0);
}

// After an edit, the map that followed it reads as one made anew from the
// paragraphs as they now are: one entry for one, for more, for fewer, and at
// either end.
TEST(LineMapTest, ReplacingParagraphsReadsAsTheMapMadeAnew) {
    using Paragraph = LineMap::Paragraph;
    // Widget lengths of the paragraphs, their break included.
    struct Shape {
        std::int32_t length;
        std::int32_t lines;
        std::int32_t extra;
        bool continues;
    };
    const std::vector<Shape> before = {
        {5, 2, 1, false}, {4, 1, 0, true}, {7, 3, 2, false}, {3, 1, 0, false}, {1, 1, 0, false}};
    const struct {
        std::int32_t first;
        std::int32_t oldEnd;
        std::vector<Shape> by;
    } cases[] = {
        {1, 2, {{6, 1, 3, true}}},                     // one for one, longer
        {2, 3, {{2, 1, 0, false}}},                    // one for one, shorter
        {0, 1, {{5, 2, 1, false}, {9, 2, 0, false}}},  // one for two
        {1, 4, {{8, 2, 1, false}}},                    // three for one
        {4, 5, {{1, 1, 0, false}, {2, 1, 1, false}}},  // at the end
    };
    const auto build = [](const std::vector<Shape>& shapes) {
        LineMap map;
        std::int32_t at = 0;
        for (const Shape& shape : shapes) {
            map.AddParagraph(at, shape.lines, shape.extra, shape.continues);
            at += shape.length;
        }
        return map;
    };
    for (const auto& c : cases) {
        std::vector<Shape> after = before;
        after.erase(after.begin() + c.first, after.begin() + c.oldEnd);
        after.insert(after.begin() + c.first, c.by.begin(), c.by.end());
        const LineMap expected = build(after);

        LineMap map = build(before);
        std::int32_t at = c.first > 0 ? map.Position(c.first) : 0;
        std::int32_t oldLength = 0;
        for (std::int32_t k = c.first; k < c.oldEnd; ++k) {
            oldLength += before[static_cast<std::size_t>(k)].length;
        }
        std::vector<Paragraph> paragraphs;
        std::int32_t newLength = 0;
        for (const Shape& shape : c.by) {
            paragraphs.push_back({at, shape.lines, shape.extra, shape.continues});
            at += shape.length;
            newLength += shape.length;
        }
        map.Replace(c.first, c.oldEnd, paragraphs, newLength - oldLength);

        ASSERT_EQ(map.ParagraphCount(), expected.ParagraphCount()) << c.first;
        EXPECT_EQ(map.TotalLines(), expected.TotalLines()) << c.first;
        EXPECT_EQ(map.TotalExtraBytes(), expected.TotalExtraBytes()) << c.first;
        EXPECT_EQ(map.TotalPieceBreaks(), expected.TotalPieceBreaks()) << c.first;
        for (std::int32_t k = 0; k < map.ParagraphCount(); ++k) {
            EXPECT_EQ(map.Position(k), expected.Position(k)) << c.first << " " << k;
            EXPECT_EQ(map.FirstLine(k), expected.FirstLine(k)) << c.first << " " << k;
            EXPECT_EQ(map.FirstByte(k), expected.FirstByte(k)) << c.first << " " << k;
            EXPECT_EQ(map.PieceBreaksBefore(k), expected.PieceBreaksBefore(k))
                << c.first << " " << k;
            EXPECT_EQ(map.Continues(k), expected.Continues(k)) << c.first << " " << k;
        }
    }
}

}  // namespace
