#include "platform/utf16_text.h"

#include <gtest/gtest.h>

#include "tests/support/iconv_text.h"
#include "tests/support/russian_sample.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using nbx::LooksLikeUtf16Text;
using nbx::Utf16LeToAnsi;

std::string Utf16Le(std::u16string_view text, bool mark) {
    std::string bytes = mark ? "\xFF\xFE" : "";
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

TEST(LooksLikeUtf16Text, EmptyIsNot) {
    EXPECT_FALSE(LooksLikeUtf16Text(""));
    EXPECT_FALSE(LooksLikeUtf16Text("\xFF\xFE"));
    EXPECT_FALSE(LooksLikeUtf16Text(std::string("\xFF\xFE\0\0", 4)));
    EXPECT_FALSE(LooksLikeUtf16Text(std::string("\0\0", 2)));
}

TEST(LooksLikeUtf16Text, Utf16LeText) {
    const std::vector<std::u16string> texts = {
        u"Он дома, а Петя спит.",
        u"Съешь же ещё этих мягких французских булок, да выпей чаю.\r\n",
        u"«Ёлка» — 2024 г., № 5…\r\n\tПункт 1.\r\n",
        u"The quick brown fox jumps over the lazy dog.\r\n",
        u"Naïve café, 100 € — ok?\n",
        u"Mixed: Москва and London, 12:30.\r\n",
        u"Я",
        u"Hi",
        u"Emoji 😀 in text\r\n",
    };
    for (const std::u16string& text : texts) {
        EXPECT_TRUE(LooksLikeUtf16Text(Utf16Le(text, true))) << "with mark";
        EXPECT_TRUE(LooksLikeUtf16Text(Utf16Le(text, false))) << "without mark";
        // A terminating NUL character is tolerated.
        EXPECT_TRUE(LooksLikeUtf16Text(Utf16Le(text + u'\0', false)));
    }
}

TEST(LooksLikeUtf16Text, RussianParagraph) {
    const std::string utf16 = nbx::test::Iconv("UTF-8", "UTF-16LE", nbx::test::kRussianParagraph);
    EXPECT_TRUE(LooksLikeUtf16Text(utf16));
    EXPECT_TRUE(LooksLikeUtf16Text("\xFF\xFE" + utf16));
    for (const char* encoding : {"CP1251//TRANSLIT", "KOI8-R//TRANSLIT", "CP866//TRANSLIT"}) {
        const std::string text = nbx::test::Iconv("UTF-8", encoding, nbx::test::kRussianParagraph);
        for (std::size_t n = 1; n <= text.size(); ++n) {
            ASSERT_FALSE(LooksLikeUtf16Text(text.substr(0, n))) << encoding << " prefix " << n;
        }
    }
}

TEST(LooksLikeUtf16Text, NotUtf16LeText) {
    const std::vector<std::string> buffers = {
        Utf16Le(u"Он дома", true) + "x",  // odd length
        Utf16Le(std::u16string(u"Он\0дома", 7), false),
        Utf16Le(u"Ab\x0001 cd", false),
        Utf16Le(u"Ab\x001B[0mcd", false),
        Utf16Le(u"ab\xD800xy", false),  // unpaired surrogates
        Utf16Le(u"ab\xDC00xy", false),
        Utf16Le(u"abc\xD83D", false),
        Utf16Le(u"ab\xFFFFxy", false),
        "\xFE\xFF\x04\x1E\x04\x3D",  // UTF-16BE with its mark
        "\x04\x1E\x04\x3D\x00\x20",  // UTF-16BE without
        Utf16Le(u"中文文本，不是拉丁文。", false),
        Utf16Le(u"Ελληνικό κείμενο εδώ", false),
    };
    for (const std::string& bytes : buffers) {
        EXPECT_FALSE(LooksLikeUtf16Text(bytes)) << testing::PrintToString(bytes);
    }
}

TEST(LooksLikeUtf16Text, PlainEightBitTextIsNever) {
    const std::vector<std::string> texts = {
        "The quick brown fox jumps over the lazy dog.\r\n\tIndented line, 42.\r\n",
        "Hi",
        // Windows-1251, KOI8-R, code page 866: "Он дома, а Петя спит."
        "\xCE\xED\x20\xE4\xEE\xEC\xE0\x2C\x20\xE0\x20\xCF\xE5\xF2\xFF\x20\xF1\xEF\xE8\xF2\x2E\r\n",
        "\xEF\xCE\x20\xC4\xCF\xCD\xC1\x2C\x20\xC1\x20\xF0\xC5\xD4\xD1\x20\xD3\xD0\xC9\xD4\x2E\r\n",
        "\x8E\xAD\x20\xA4\xAE\xAC\xA0\x2C\x20\xA0\x20\x8F\xA5\xE2\xEF\x20\xE1\xAF\xA8\xE2\x2E\r\n",
        // Windows-1251 "яю" is the byte-order mark.
        "\xFF\xFE\xF2\xE5\xEA\xF1\xF2\r\n",
        "\xFF\xFE",
        "\t\t\r\n\r\n  \t",
    };
    // Every prefix, so the short lengths of 1 to 4 bytes are covered too.
    for (const std::string& text : texts) {
        for (std::size_t n = 1; n <= text.size(); ++n) {
            EXPECT_FALSE(LooksLikeUtf16Text(text.substr(0, n)))
                << testing::PrintToString(text.substr(0, n));
        }
    }
}

TEST(LooksLikeUtf16Text, RandomPlainEightBitTextIsNever) {
    // Tab, LF, CR, printable ASCII and the upper halves of the three code pages (all printable
    // in code page 866 and KOI8-R; Windows-1251 only lacks 98h).
    std::string alphabet = "\t\n\r";
    for (int c = 0x20; c <= 0xFF; ++c) {
        if (c != 0x7F) {
            alphabet += static_cast<char>(c);
        }
    }
    std::mt19937 random(1251);
    for (int round = 0; round < 20000; ++round) {
        std::string text(1 + random() % (round % 10 == 0 ? 2000 : 12), ' ');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        // With and without a leading FF FE, which plain text may start with.
        if (round % 3 == 0) {
            text.insert(0, "\xFF\xFE");
        }
        ASSERT_FALSE(LooksLikeUtf16Text(text)) << testing::PrintToString(text);
    }
}

// Units counted eight at once give the answers of units judged one by one,
// which blocks of two bytes force.
TEST(Utf16TextCheck, EightUnitsAtOnceJudgeAsOneByOne) {
    // Russian UTF-16, 8-bit text read as UTF-16, and the units that end it.
    const std::vector<unsigned> units = {0x0430, 0x0410, 0x044F, 0x0020, 0x000A, 0xE0F2, 0x20E0,
                                         0xD83D, 0xDE00, 0xDC00, 0xFFFE, 0x0000, 0x0001, 0xFEFF};
    std::mt19937 random(16);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t count = random() % 80;
        for (std::size_t i = 0; i < count; ++i) {
            // Mostly the first, ordinary units, so that runs of eight come.
            const unsigned unit = units[random() % 4 != 0 ? random() % 3 : random() % units.size()];
            text += static_cast<char>(unit & 0xFF);
            text += static_cast<char>(unit >> 8);
        }
        for (const std::optional<std::uint64_t> size :
             {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(text.size())}) {
            nbx::Utf16TextCheck whole(size);
            whole.Feed(text);
            nbx::Utf16TextCheck byUnit(size);
            for (std::size_t at = 0; at < text.size(); at += 2) {
                byUnit.Feed(std::string_view(text).substr(at, 2));
            }
            ASSERT_EQ(whole.Failed(), byUnit.Failed()) << testing::PrintToString(text);
            ASSERT_EQ(whole.Finish(), byUnit.Finish()) << testing::PrintToString(text);
            ASSERT_EQ(whole.MarkedAndPlausible(), byUnit.MarkedAndPlausible());
        }
    }
}

TEST(Utf16LeToAnsi, OnlyALeadingByteOrderMarkIsSkipped) {
    using namespace std::string_literals;
    // "Да" in UTF-16LE; U+FEFF anywhere but at the start has no byte: "?".
    const std::string da = "\x14\x04\x30\x04"s;
    EXPECT_EQ(Utf16LeToAnsi("\xFF\xFE"s + da), "\xC4\xE0");
    EXPECT_EQ(Utf16LeToAnsi(da), "\xC4\xE0");
    EXPECT_EQ(Utf16LeToAnsi(da + "\xFF\xFE"s), "\xC4\xE0?");
    EXPECT_EQ(Utf16LeToAnsi("\xFF\xFE"s), "");
    EXPECT_EQ(Utf16LeToAnsi("\xFF\xFE\xFF\xFE"s), "?");
}

}  // namespace
