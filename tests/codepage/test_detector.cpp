#include "codepage/detector.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace nbx {
void PrintTo(const CodePageCounts& c, std::ostream* os) {
    *os << "{dos " << c.dos << ", win " << c.win << ", koi " << c.koi << "}";
}
}  // namespace nbx

namespace {

using nbx::CodePageCounts;
using nbx::CountCodePageBytes;
using nbx::DecideCodePage;
using nbx::DetectCodePage;
using nbx::ExaminedText;

constexpr std::int32_t kStep = 50;     // the defaults: 15000 div 300
constexpr std::int32_t kLength = 300;  // and 300

// The sampling and counting rules written out literally, one examination at a time.
CodePageCounts ReferenceCounts(const std::string& text, std::int32_t step, std::int32_t length) {
    CodePageCounts counts;
    const auto l = static_cast<std::int64_t>(text.size());
    for (std::int64_t part = 0; part < step; ++part) {
        for (std::int64_t i = 1; i <= length; ++i) {
            const std::int64_t pos = part * step + i;
            if (pos > l) {
                return counts;
            }
            const auto c = static_cast<unsigned char>(text[pos - 1]);
            const bool blank = pos > 1 && text[pos - 2] == ' ';
            if ((c >= 0xA0 && c <= 0xAF) || (blank && c >= 0x80 && c <= 0x8F)) {
                ++counts.dos;
            }
            if (c == 0xE0 || c == 0xE5 || c == 0xEE || c >= 0xF0 ||
                (blank && c >= 0xC0 && c <= 0xCF)) {
                ++counts.win;
            }
            const std::string koiCapitals =
                "\xE1\xE2\xE4\xE5\xE7\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF6\xF7\xFA";
            if ((c >= 0xC1 && c <= 0xD7) ||
                (blank && koiCapitals.find(static_cast<char>(c)) != std::string::npos)) {
                ++counts.koi;
            }
        }
    }
    return counts;
}

TEST(ExaminedText, LinesAreRejoinedWithCrLf) {
    struct Case {
        std::string content;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"a", "a\r\n"},
        {std::string("\x61\x0A\x62"), std::string("\x61\x0D\x0A\x62\x0D\x0A")},
        {"a\rb", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\n\rb", "a\r\n\r\nb\r\n"},  // LF CR: two breaks, an empty line between
        {"a\r\n", "a\r\n"},            // a final CR LF is kept once
        {"a\n", "a\r\n"},
        {"a\r", "a\r\n"},
        {"a\r\n\r\n", "a\r\n\r\n"},
        {"a\n\n\n", "a\r\n\r\n\r\n"},
        {"\r\n", "\r\n"},  // one empty line
        {"\n", "\r\n"},
        {"\r", "\r\n"},
        {"\n\r", "\r\n\r\n"},
        {"\r\r\n", "\r\n\r\n"},
        {std::string("ab\0cd\nef", 8), "ab\r\n"},  // ends at the first zero byte
        {std::string("ab\r\0\n", 5), "ab\r\n"},
        {std::string("\0abc", 4), ""},
        {std::string("ab\n\0", 4), "ab\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExaminedText(c.content), c.expected)
            << "content: " << testing::PrintToString(c.content);
    }
}

TEST(DecideCodePage, RuleTable) {
    struct Case {
        bool utf16;
        CodePageCounts counts;
        nbx::CodePageId expected;
    };
    const std::vector<Case> cases = {
        {false, {0, 0, 0}, nbx::kWin1251},  // nothing counted
        {false, {0, 4, 4}, nbx::kWin1251},  // win - dos - koi == 0 comes first
        {false, {1, 4, 4}, nbx::kKoi8r},    // KOI wins a tie with Windows
        {false, {3, 3, 0}, nbx::kWin1251},  // rule 2 again
        {false, {5, 2, 5}, nbx::kKoi8r},    // KOI wins a tie with DOS
        {false, {5, 5, 2}, nbx::kCp866},    // DOS wins a tie with Windows
        {false, {2, 1, 0}, nbx::kCp866},    // a negative difference is not 0
        {false, {0, 9, 3}, nbx::kWin1251},
        {false, {0, 3, 14}, nbx::kKoi8r},
        {false, {10, 0, 1}, nbx::kCp866},
        {false, {INT_MAX, INT_MAX, INT_MAX}, nbx::kKoi8r},  // no overflow in the difference
        {true, {0, 0, 0}, nbx::kUnicode},
        {true, {0, 3, 14}, nbx::kUnicode},  // the UTF-16 verdict overrides the counts
        {true, {10, 0, 1}, nbx::kUnicode},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecideCodePage(c.utf16, c.counts), c.expected)
            << "utf16 " << c.utf16 << " " << testing::PrintToString(c.counts);
    }
}

TEST(CountCodePageBytes, SingleExaminations) {
    struct Case {
        std::string examined;
        std::int32_t step;
        std::int32_t length;
        CodePageCounts expected;
    };
    const std::vector<Case> cases = {
        // The first byte has no byte before it, so it is never after a blank.
        {"\xC0", kStep, kLength, {0, 0, 0}},
        {"\x8F", kStep, kLength, {0, 0, 0}},
        {"\xE1", kStep, kLength, {0, 0, 0}},
        {" \xC0", kStep, kLength, {0, 1, 0}},
        {" \x8F", kStep, kLength, {1, 0, 0}},
        {" \xE1", kStep, kLength, {0, 0, 1}},
        // Only a space makes a blank.
        {"\t\xC0", kStep, kLength, {0, 0, 0}},
        {"\r\n\xC0", kStep, kLength, {0, 0, 0}},
        {"\xA0\xC0", kStep, kLength, {1, 0, 0}},
        // One byte may count for two code pages.
        {" \xE5", kStep, kLength, {0, 1, 1}},
        {"\xE5", kStep, kLength, {0, 1, 0}},
        {"\xEE", kStep, kLength, {0, 1, 0}},
        {"\xCF", kStep, kLength, {0, 0, 1}},
        {" \xCF", kStep, kLength, {0, 1, 1}},
        {"\xAF\xFF\xD7", kStep, kLength, {1, 1, 1}},
        {"abc ABC 123", kStep, kLength, {0, 0, 0}},
        // No sampling at all.
        {"\xE0\xE0\xE0", 0, kLength, {0, 0, 0}},
        {"\xE0\xE0\xE0", -1, kLength, {0, 0, 0}},
        {"\xE0\xE0\xE0", INT32_MIN, kLength, {0, 0, 0}},
        {"\xE0\xE0\xE0", kStep, 0, {0, 0, 0}},
        {"\xE0\xE0\xE0", kStep, -7, {0, 0, 0}},
        {"", kStep, kLength, {0, 0, 0}},
        // Settings far beyond the dialog's range: part 1 starts past the end.
        {"\xE0\xE0\xE0", INT32_MAX, INT32_MAX, {0, 3, 0}},
        {"\xE0\xE0\xE0", INT32_MAX, 1, {0, 1, 0}},
        {"\xE0\xE0\xE0", 1, INT32_MAX, {0, 3, 0}},
        // Step 1 is one part.
        {"\xE0\xE0\xE0", 1, 2, {0, 2, 0}},
        // Step 2, length 3: part 0 takes 1-3, part 1 takes 3 and 4 and stops at 5.
        {"\xE0\xE0\xE0\xE0", 2, 3, {0, 5, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountCodePageBytes(c.examined, c.step, c.length), c.expected)
            << testing::PrintToString(c.examined) << " step " << c.step << " length " << c.length;
    }
}

TEST(CountCodePageBytes, DefaultsExaminePositionsUpTo2750WithOverlaps) {
    struct Case {
        std::size_t position;  // 1-based
        int times;
    };
    const std::vector<Case> cases = {
        {1, 1},    {50, 1},   {51, 2},   {100, 2},  {101, 3},  {250, 5},
        {251, 6},  {1000, 6}, {2500, 6}, {2501, 5}, {2700, 2}, {2701, 1},
        {2750, 1}, {2751, 0}, {2800, 0}, {5000, 0}, {9999, 0},
    };
    for (const Case& c : cases) {
        std::string text(10000, 'a');
        text[c.position - 1] = '\xE0';
        EXPECT_EQ(CountCodePageBytes(text, kStep, kLength), (CodePageCounts{0, c.times, 0}))
            << "position " << c.position;
    }
}

TEST(CountCodePageBytes, NeverMoreThanStepTimesLengthExaminations) {
    EXPECT_EQ(CountCodePageBytes(std::string(20000, '\xE0'), kStep, kLength),
              (CodePageCounts{0, 15000, 0}));
    EXPECT_EQ(CountCodePageBytes(std::string(2750, '\xE0'), kStep, kLength),
              (CodePageCounts{0, 15000, 0}));
    // The first part that runs past the end stops the sampling altogether: parts 0 to 14 are
    // whole, part 15 covers 751 to 1000, and the later parts that would still fit are not taken.
    EXPECT_EQ(CountCodePageBytes(std::string(1000, '\xE0'), kStep, kLength),
              (CodePageCounts{0, 15 * 300 + 250, 0}));
    // Sizes of the options dialog at their largest: 50000 div 1 and 1.
    EXPECT_EQ(CountCodePageBytes(std::string(200000, '\xE0'), 50000, 1), (CodePageCounts{0, 4, 0}));
}

TEST(CountCodePageBytes, CountsStopAtIntMax) {
    // Hand-edited settings: 1414 whole parts of 2000000 bytes are 2.8e9 examinations of E0h.
    const CodePageCounts counts = CountCodePageBytes(std::string(4000000, '\xE0'), 1415, 2000000);
    EXPECT_EQ(counts, (CodePageCounts{0, INT_MAX, 0}));
    EXPECT_EQ(DecideCodePage(false, counts), nbx::kWin1251);
}

TEST(CountCodePageBytes, MatchesTheLiteralRuleOnRandomTexts) {
    std::mt19937 random(20240611);
    const std::string alphabet = " a\r\n\t\xE0\xE5\xC0\xCF\xC1\xE1\xF0\xA0\x8F\xD7\xFA";
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 160, ' ');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        const auto step = static_cast<std::int32_t>(random() % 16) - 2;
        const auto length = static_cast<std::int32_t>(random() % 40) - 2;
        ASSERT_EQ(CountCodePageBytes(text, step, length), ReferenceCounts(text, step, length))
            << testing::PrintToString(text) << " step " << step << " length " << length;
    }
}

TEST(CountCodePageBytes, LfOnlyLinesMoveTheSampledPositions) {
    // An 0xE0 at position 2741 of the file, after ten lines: each LF becomes CR LF in the
    // examined text, which pushes the byte to 2751, past the last sample.
    std::string lfLines;
    for (int line = 0; line < 10; ++line) {
        lfLines += std::string(99, 'a') + "\n";
    }
    lfLines += std::string(1740, 'a') + "\xE0";
    ASSERT_EQ(lfLines.find('\xE0'), 2740u);
    std::string crLfLines = lfLines;
    for (std::size_t at = crLfLines.find('\n'); at != std::string::npos;
         at = crLfLines.find('\n', at + 2)) {
        crLfLines.insert(at, "\r");
    }
    std::string oneLine = lfLines;
    for (char& c : oneLine) {
        c = c == '\n' ? ' ' : c;
    }

    EXPECT_EQ(CountCodePageBytes(ExaminedText(lfLines), kStep, kLength), (CodePageCounts{}));
    EXPECT_EQ(CountCodePageBytes(ExaminedText(crLfLines), kStep, kLength), (CodePageCounts{}));
    EXPECT_EQ(CountCodePageBytes(ExaminedText(oneLine), kStep, kLength), (CodePageCounts{0, 1, 0}));
}

TEST(DetectCodePage, SameVerdictAsTheWholeExaminedText) {
    // DetectCodePage builds only the part of the examined text the samples reach.
    std::mt19937 random(77);
    const std::string alphabet = std::string(" a\r\n\xE0\xC0\xC1\xE1\xA0\x8F\xCF\xD7", 12) + '\0';
    for (int round = 0; round < 3000; ++round) {
        std::string content(random() % 300, ' ');
        for (char& c : content) {
            c = alphabet[random() % (round % 2 ? alphabet.size() : alphabet.size() - 1)];
        }
        const auto step = static_cast<std::int32_t>(random() % 14) - 1;
        const auto length = static_cast<std::int32_t>(random() % 50) - 1;
        const CodePageCounts whole = CountCodePageBytes(ExaminedText(content), step, length);
        ASSERT_EQ(DetectCodePage(content, false, step, length), DecideCodePage(false, whole))
            << testing::PrintToString(content) << " step " << step << " length " << length;
    }
}

TEST(DetectCodePage, Utf16TestOnlyWhenAsked) {
    const std::u16string text = u"Привет, мир!\r\n";
    std::string bytes;
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    EXPECT_EQ(DetectCodePage(bytes, true, kStep, kLength), nbx::kUnicode);
    EXPECT_EQ(DetectCodePage(bytes, false, kStep, kLength), nbx::kWin1251);
    // Nothing is counted with step 0, but the UTF-16 test still runs.
    EXPECT_EQ(DetectCodePage(bytes, true, 0, kLength), nbx::kUnicode);
    EXPECT_EQ(DetectCodePage("", true, kStep, kLength), nbx::kWin1251);
}

// Valid UTF-8 overrules the counts, which would call this KOI8-R; plain ASCII
// and text that is no valid UTF-8 are counted as before.
TEST(DetectCodePage, Utf8TestOverrulesTheCounts) {
    const std::string russian = "Привет, мир! Съешь же ещё этих мягких французских булок.\r\n";
    EXPECT_EQ(DetectCodePage(russian, true, kStep, kLength), nbx::kUtf8);
    EXPECT_EQ(DetectCodePage("\xEF\xBB\xBF" + russian, true, kStep, kLength), nbx::kUtf8);
    EXPECT_NE(DetectCodePage(russian, false, kStep, kLength), nbx::kUtf8);
    EXPECT_EQ(DetectCodePage("plain ASCII\r\n", true, kStep, kLength), nbx::kWin1251);
    EXPECT_NE(DetectCodePage(russian + "\xD0", true, kStep, kLength), nbx::kUtf8);
}

}  // namespace
