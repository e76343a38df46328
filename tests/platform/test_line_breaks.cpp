// CR LF, a lone CR and a lone LF each one line break.
#include "platform/line_breaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The breaks as "at+length", one after another.
std::string Breaks(std::string_view text) {
    nbx::LineBreakScan scan(text);
    std::string found;
    for (std::size_t at = 0; at <= text.size();) {
        const nbx::LineBreak next = scan.Next(at);
        if (next.length == 0) {
            EXPECT_EQ(next.at, text.size());
            break;
        }
        found += std::to_string(next.at) + "+" + std::to_string(next.length) + " ";
        at = next.at + next.length;
    }
    return found;
}

TEST(LineBreaks, EachKindIsOneBreak) {
    const struct {
        std::string text;
        std::string breaks;
    } cases[] = {
        {"", ""},
        {"abc", ""},
        {"a\r\nb", "1+2 "},
        {"a\rb", "1+1 "},
        {"a\nb", "1+1 "},
        {"\n\r", "0+1 1+1 "},          // LF CR is two breaks
        {"\r\r\n\n", "0+1 1+2 3+1 "},  // CR, CR LF, LF
        {"a\r", "1+1 "},               // a CR at the end: its LF may follow
        {"\r\n\r\n", "0+2 2+2 "},
        {"x\ry\rz\nw\n", "1+1 3+1 5+1 7+1 "},  // lone CRs before an LF, and after
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Breaks(c.text), c.breaks) << testing::PrintToString(c.text);
    }
}

TEST(LineBreaks, AllCrLfOnlyWithoutLoneBreaks) {
    const struct {
        std::string text;
        bool crLf;
    } cases[] = {
        {"", true},        {"no break", true}, {"a\r\nb\r\n", true}, {"\r\n", true},
        {"a\nb", false},   {"a\rb", false},    {"\n", false},        {"a\r", false},
        {"\n\r", false},   {"a\r\n\r", false}, {"\ra\r\n", false},   {"a\r\nb\n", false},
        {"\r\r\n", false},
    };
    // Each case also at every place of a longer text, across 16-byte steps.
    for (const auto& c : cases) {
        EXPECT_EQ(nbx::AllBreaksCrLf(c.text), c.crLf) << testing::PrintToString(c.text);
        for (std::size_t at = 0; at <= 40; ++at) {
            std::string text = std::string(at, 'x') + c.text + std::string(40 - at, 'y');
            EXPECT_EQ(nbx::AllBreaksCrLf(text), c.crLf) << testing::PrintToString(text);
            text = "\r\n" + text + "\r\n";  // CR LFs around it change nothing
            EXPECT_EQ(nbx::AllBreaksCrLf(text), c.crLf) << testing::PrintToString(text);
        }
    }
}

TEST(LineBreaks, TheLfOfACrLfAmongManyBytes) {
    const struct {
        std::string bytes;
        bool crBefore;
        std::string ends;  // "x" under each LF of a CR LF
    } cases[] = {
        {"a\r\nb", false, "  x "},
        {"\n\r", false, "  "},
        {"\r\r\n\n", false, "  x "},
        {"\nab", true, "x  "},  // a CR LF cut before its LF
        {"\nab", false, "   "},
        {"\r\n", true, " x"},
    };
    for (const auto& c : cases) {
        for (std::size_t at = 0; at < c.bytes.size(); ++at) {
            EXPECT_EQ(nbx::IsLfOfCrLf(c.bytes.data(), at, c.crBefore), c.ends[at] == 'x')
                << testing::PrintToString(c.bytes) << " " << c.crBefore << " at " << at;
        }
    }
}

TEST(LineBreaks, EveryBreakMadeCrLfInPlace) {
    const struct {
        std::string text;
        std::string crLf;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb\rc\r\n\n\r", "a\r\nb\r\nc\r\n\r\n\r\n"},
        {"\r\r\n\n", "\r\n\r\n\r\n"},
        {"\n\r", "\r\n\r\n"},  // LF CR is two breaks
        {"\n", "\r\n"},
        {"\r", "\r\n"},
        {"x\r\ny\r\nz\n", "x\r\ny\r\nz\r\n"},  // only the end moves
        {"\nlong line one\r\nline two\rend", "\r\nlong line one\r\nline two\r\nend"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        nbx::MakeBreaksCrLf(text);
        EXPECT_EQ(text, c.crLf) << testing::PrintToString(c.text);
        EXPECT_EQ(text, nbx::WithLineBreak(c.text, "\r\n"));
    }
}

TEST(LineBreaks, TheLengthOfTheBreakAtAPlace) {
    const struct {
        std::string_view text;
        std::size_t at;
        std::size_t length;
    } cases[] = {
        {"a\r\nb", 1, 2}, {"a\r\nb", 2, 1},  // the LF of a CR LF alone
        {"a\rb", 1, 1},   {"a\nb", 1, 1},   {"\n\r", 0, 1}, {"\n\r", 1, 1},  // LF CR is two breaks
        {"\r\r\n", 0, 1}, {"\r\r\n", 1, 2}, {"a\r", 1, 1},  // a CR at the end: its LF may follow
        {"ab", 0, 0},     {"a\r\n", 3, 0},                  // no break, and past the end
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nbx::LineBreakLengthAt(c.text, c.at), c.length)
            << testing::PrintToString(std::string(c.text)) << " at " << c.at;
    }
}

TEST(LineBreaks, EveryBreakWrittenAsAsked) {
    EXPECT_EQ(nbx::WithLineBreak("a\rb\nc\r\nd\n\r", "\r\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
    EXPECT_EQ(nbx::WithLineBreak("a\r\nb\r\n", "\n"), "a\nb\n");
    EXPECT_EQ(nbx::WithLineBreak("\r\n\r\n", "\r"), "\r\r");
    EXPECT_EQ(nbx::WithLineBreak("no break", "\n"), "no break");
    EXPECT_EQ(nbx::WithLineBreak("", "\n"), "");
}

}  // namespace
