// Removal of superfluous line breaks, byte for byte.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/cp1251.h"
#include "tools/del_ret.h"
#include "tools/text_lines.h"

namespace {

using nbx::test::Cp1251;

std::string Unwrap(const std::vector<std::string>& lines) {
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    const nbx::DelRetResult result = nbx::RemoveLineBreaks(views);
    EXPECT_FALSE(result.cancelled);
    return result.text;
}

TEST(DelRetTest, JoinsAParagraphAndKeepsTheBreakBetweenParagraphs) {
    const std::vector<std::string> lines = {Cp1251("Длинная первая строка абзаца"),
                                            Cp1251("продолжение абзаца"), "",
                                            Cp1251("Второй абзац")};
    ASSERT_EQ(lines[0].size(), 28u);
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    const nbx::DelRetResult result = nbx::RemoveLineBreaks(views);
    EXPECT_EQ(result.shortLineLimit, 7u);  // 58 div 4 div 2
    EXPECT_EQ(result.text,
              Cp1251("Длинная первая строка абзаца продолжение абзаца \r\n\r\nВторой абзац "));
}

struct DelRetCase {
    const char* name;
    std::vector<std::string> lines;
    std::string expected;
};

void PrintTo(const DelRetCase& c, std::ostream* out) {
    *out << c.name;
}

class DelRetRulesTest : public ::testing::TestWithParam<DelRetCase> {};

TEST_P(DelRetRulesTest, AppendsWhatTheFirstMatchingRuleSays) {
    EXPECT_EQ(Unwrap(GetParam().lines), GetParam().expected);
}

// The long lines are 30 bytes; with a short line among four the limit is
// about 11 or 12, so lines of up to 11 bytes count as short.
const std::string kLong = "Long line of text, thirty b.  ";
const std::string kLong2 = "Another long line, thirty b.  ";

INSTANTIATE_TEST_SUITE_P(
    Cases, DelRetRulesTest,
    ::testing::Values(
        // A kept break, then an empty line: the empty line's own CR LF adds one.
        DelRetCase{"EmptyLineAfterAKeptBreak",
                   {kLong, "End.", "", kLong2},
                   kLong + " End.\r\n\r\n\r\n" + kLong2 + " "},
        DelRetCase{"OneBlankLineIsAParagraphBreak",
                   {kLong, " ", kLong2},
                   kLong + " \r\n \r\n" + kLong2 + " "},
        DelRetCase{"FourBlanksKeepTheBreakThreeDoNot",
                   {"    " + kLong, "   " + kLong, kLong2},
                   "    " + kLong + "\r\n   " + kLong + " " + kLong2 + " "},
        DelRetCase{
            "ATabKeepsTheBreak", {"\t" + kLong, kLong2}, "\t" + kLong + "\r\n" + kLong2 + " "},
        // A short line keeps its break unless it starts with a small letter.
        DelRetCase{"ShortLines",
                   {kLong, "Short end.", kLong2, "short end.", kLong},
                   kLong + " Short end.\r\n" + kLong2 + " short end. " + kLong + " "},
        // Lengths 30, 12, 30, 30: the limit is 102 / 4 / 2 = 12, and a line
        // of exactly 12 bytes is short; one of 13 (limit 103 / 4 / 2 = 12)
        // is not.
        DelRetCase{"ALineAtTheLimitIsShort",
                   {kLong, "Twelve byte.", kLong2, kLong},
                   kLong + " Twelve byte.\r\n" + kLong2 + " " + kLong + " "},
        DelRetCase{"ALineOneAboveTheLimitIsLong",
                   {kLong, "Thirteen byte", kLong2, kLong},
                   kLong + " Thirteen byte " + kLong2 + " " + kLong + " "},
        // ё, Ё and capitals are not small letters; а..я and a..z are.
        DelRetCase{"SmallLetters",
                   {kLong, Cp1251("ёж"), Cp1251("Ёж"), Cp1251("Яж"), Cp1251("яж"), "zz", "Zz"},
                   kLong + " " + Cp1251("ёж\r\nЁж\r\nЯж\r\nяж ") + "zz Zz\r\n"},
        DelRetCase{"EmptyDocument", {}, ""}, DelRetCase{"OnlyAnEmptyLine", {""}, "\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Records the hooks' calls in order: "p<percent>", "c" (flag read), "e".
struct HookLog {
    std::string log;
    bool cancel = false;
    int cancelAtEvent = -1;  // the event processing during which cancel is pressed
    int events = 0;

    nbx::DelRetHooks Hooks() {
        return {[this](int percent) { log += "p" + std::to_string(percent) + " "; },
                [this] {
                    log += "c ";
                    return cancel;
                },
                [this] {
                    log += "e ";
                    if (events++ == cancelAtEvent) {
                        cancel = true;
                    }
                }};
    }
};

std::vector<std::string_view> Views(const std::vector<std::string>& lines) {
    return {lines.begin(), lines.end()};
}

TEST(DelRetHooksTest, OnlyJoinedLinesOfTheLastRuleReportAndLetEventsThrough) {
    const std::vector<std::string> lines = {kLong, "", "small letter line here is long", kLong2};
    HookLog hooks;
    const nbx::DelRetResult result = nbx::RemoveLineBreaks(Views(lines), hooks.Hooks());
    EXPECT_FALSE(result.cancelled);
    // First pass: every line. Second: lines 0 and 3 only (rules 1 and 2
    // take lines 1 and 2). Then the flag once more for the verdict.
    EXPECT_EQ(hooks.log,
              "p0 c e p25 c e p50 c e p75 c e "
              "p0 c e p75 c e c ");
}

TEST(DelRetHooksTest, CancelDuringTheFirstPassLeavesBothPassesAndKeepsTheText) {
    const std::vector<std::string> lines = {"ab", kLong, kLong, kLong, kLong2};
    HookLog hooks;
    hooks.cancelAtEvent = 0;  // pressed while the first line's events run
    const nbx::DelRetResult result = nbx::RemoveLineBreaks(Views(lines), hooks.Hooks());
    EXPECT_TRUE(result.cancelled);
    // Two lines read, still divided by all five: (2 + 30) div 5 div 2.
    EXPECT_EQ(result.shortLineLimit, 3u);
    // The second pass ends at the first joined long line.
    EXPECT_EQ(hooks.log, "p0 c e p20 c p20 c c ");
}

TEST(DelRetHooksTest, CancelPressedAtTheLastMomentStillKeepsTheText) {
    // The last joined line lets events through; a cancel pressed then is
    // seen only by the final check.
    const std::vector<std::string> lines = {kLong, kLong2};
    HookLog hooks;
    hooks.cancelAtEvent = 3;
    EXPECT_TRUE(nbx::RemoveLineBreaks(Views(lines), hooks.Hooks()).cancelled);
}

TEST(DelRetHooksTest, TheAverageComesFromTheFirst20000LinesOnly) {
    std::vector<std::string> lines(20000, "Abcdefghij");
    lines.push_back(std::string(2'000'000, 'B'));
    const nbx::DelRetResult result = nbx::RemoveLineBreaks(Views(lines));
    EXPECT_EQ(result.shortLineLimit, 5u);
    // Limit 5: the ten-byte lines are long and joined.
    EXPECT_EQ(result.text.substr(0, 22), "Abcdefghij Abcdefghij ");
}

TEST(DelRetTextTest, UnwrapSplitsLikeTheEditor) {
    // CR, LF and CR LF breaks; the final break adds no line.
    EXPECT_EQ(nbx::UnwrapText("Long line number one here\rcontinued\nEnd\r\n"),
              "Long line number one here continued End\r\n");
    EXPECT_EQ(nbx::UnwrapText(""), "");
}

}  // namespace
