// The texts of the status line's panels.
#include "editor/status_line.h"

#include <gtest/gtest.h>

namespace nbx {
namespace {

// Checks the functions that turn plain values into panel texts, with no window involved.
// CaretPanelText takes a column and line counted from 0 with the bytes of that line, and answers
// nullopt when the panel should keep its old text. The other functions map a number or flag to a
// fixed text or, for centring, to a left edge.
TEST(StatusTextTest, CaretPanelShowsPositionCharacterAndCode) {
    struct Case {
        std::int32_t column;
        std::int32_t line;
        std::string lineText;
        std::string panel;
    };
    // A line feed, carriage return or zero byte shows as a space but keeps its own code, while a
    // tab is passed through. The text with the zero byte is built with its length, since a plain
    // literal would end at that byte.
    const Case cases[] = {
        {0, 0, "Hello", "1: 1  ''H'' $48"},    {5, 0, "Hello", "1: 6  '' '' $00"},
        {0, 2, "", "3: 1  '' '' $00"},         {0, 0, "\tx", "1: 1  ''\t'' $09"},
        {1, 0, "a\xFF", "1: 2  ''\xFF'' $FF"},  // я
        {4, 11, "abcda", "12: 5  ''a'' $61"},  {1, 0, std::string("a\0b", 3), "1: 2  '' '' $00"},
        {0, 0, "\n", "1: 1  '' '' $0A"},       {0, 0, "\r", "1: 1  '' '' $0D"},
        {0, 0, " ", "1: 1  '' '' $20"},        {0, 0, "\x98", "1: 1  ''\x98'' $98"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaretPanelText(c.column, c.line, c.lineText), c.panel)
            << "column " << c.column << " of " << testing::PrintToString(c.lineText);
    }
}

// In UTF-8 text the character under the caret shows whole, with its code point.
TEST(StatusTextTest, CaretPanelOfUtf8TextShowsTheCodePoint) {
    // Columns are byte offsets: the characters take 1, 3, 2 and 4 bytes and so start at 0, 1, 4
    // and 6. The number shown is that offset plus one.
    const std::string line = "a✓ж😀";
    EXPECT_EQ(CaretPanelText(0, 0, line, TextCharset::kUtf8), "1: 1  ''a'' $61");
    EXPECT_EQ(CaretPanelText(1, 0, line, TextCharset::kUtf8), "1: 2  ''✓'' U+2713");
    EXPECT_EQ(CaretPanelText(4, 0, line, TextCharset::kUtf8), "1: 5  ''ж'' U+0436");
    EXPECT_EQ(CaretPanelText(6, 0, line, TextCharset::kUtf8), "1: 7  ''😀'' U+1F600");
}

TEST(StatusTextTest, CaretPastTheEndOfItsLineLeavesThePanelAlone) {
    // Column 5, just after the last letter, still gives a text with $00; column 6 is the first one
    // refused.
    EXPECT_EQ(CaretPanelText(6, 0, "Hello"), std::nullopt);
    // An empty line shows its numbers whatever the column.
    EXPECT_EQ(CaretPanelText(3, 0, ""), "1: 4  '' '' $00");
}

TEST(StatusTextTest, EncodingAndModifiedPanels) {
    const char* const names[] = {"WIN", "KOI", "DOS", "UNI", "RTF", "HTML", "UTF8"};
    for (int value = 0; value < 7; ++value) {
        EXPECT_STREQ(EncodingPanelText(static_cast<std::uint8_t>(value)), names[value]);
    }
    // The first value past the names gives an empty string, not null, unlike LockKeyPanelText
    // below for a panel without a lock key.
    EXPECT_STREQ(EncodingPanelText(7), "");
    EXPECT_STREQ(ModifiedPanelText(true), "*");
    EXPECT_STREQ(ModifiedPanelText(false), "");
}

TEST(StatusTextTest, LockKeyPanelsAndCentring) {
    EXPECT_STREQ(LockKeyPanelText(4), "NUM");
    EXPECT_STREQ(LockKeyPanelText(5), "CAPS");
    EXPECT_STREQ(LockKeyPanelText(6), "SCROLL");
    EXPECT_EQ(LockKeyPanelText(3), nullptr);
    EXPECT_EQ(CentredTextLeft(0, 35, 20), 7);   // 17 - 10
    EXPECT_EQ(CentredTextLeft(10, 31, 7), 17);  // 10 + 10 - 3
    // A text wider than its panel starts left of it and overhangs both sides alike: 100 + 10 - 15.
    EXPECT_EQ(CentredTextLeft(100, 120, 30), 95);
}

}  // namespace
}  // namespace nbx
