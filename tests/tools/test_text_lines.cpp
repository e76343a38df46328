// The editor's lines of a text.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tools/text_lines.h"

namespace {

struct LinesCase {
    std::string text;
    std::vector<std::string_view> lines;
};

void PrintTo(const LinesCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.text);
}

class SplitLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(SplitLinesTest, SplitsAsTheEditorHoldsTheText) {
    EXPECT_EQ(nbx::SplitLines(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitLinesTest,
    ::testing::Values(LinesCase{"", {}}, LinesCase{"a", {"a"}}, LinesCase{"a\r\n", {"a"}},
                      LinesCase{"\r\n", {""}}, LinesCase{"a\r\n\r\n", {"a", ""}},
                      LinesCase{"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
                      // LF then CR is two breaks; CR CR LF a lone CR and a pair.
                      LinesCase{"a\n\rb", {"a", "", "b"}}, LinesCase{"\r\r\nx", {"", "", "x"}},
                      LinesCase{std::string("a\0b\r\n", 5), {std::string_view("a\0b", 3)}}));

TEST(SplitLinesLongTest, LoneBreaksOnALongTextStayLinear) {
    // Quadratic rescanning would make this take minutes.
    for (const char brk : {'\r', '\n'}) {
        const std::string text(2'000'000, brk);
        EXPECT_EQ(nbx::SplitLines(text).size(), text.size());
    }
}

}  // namespace
