// The thorough detector: the same answer however the text is cut into blocks, the UTF-16 and
// UTF-8 tests as the whole-buffer ones, short and upper-case texts, and the corpus.
#include "codepage/thorough_detector.h"

#include "codepage/detect_for_open.h"
#include "platform/file_io.h"
#include "platform/utf16_text.h"
#include "platform/utf8_text.h"
#include "tests/codepage/detection_corpus.h"
#include "tests/support/iconv_text.h"
#include "tests/support/russian_sample.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using nbx::CodePageId;
using nbx::ThoroughDetector;

// Feeds the text in pieces of `size` bytes, the last one shorter where needed: 20 bytes in blocks
// of 17 go in as 17 and 3. `size` must not be 0, or the loop would never advance. For an empty
// text Feed is not called at all.
CodePageId InBlocksOf(std::string_view text, std::size_t size) {
    ThoroughDetector detector;
    for (std::size_t at = 0; at < text.size(); at += size) {
        detector.Feed(text.substr(at, size));
    }
    return detector.Result();
}

// The reference for the block tests; here Feed is called even when the text is empty.
CodePageId InOneBlock(std::string_view text) {
    ThoroughDetector detector;
    detector.Feed(text);
    return detector.Result();
}

// `utf8` in an iconv encoding.
std::string In(const char* encoding, const std::string& utf8) {
    return nbx::test::Iconv("UTF-8", encoding, utf8);
}

TEST(ThoroughDetectorTest, AnyBlockSizeGivesTheAnswerOfOneBlock) {
    const std::string paragraph = nbx::test::kRussianParagraph;
    // No answer: any 8-bit code page will do.
    const std::pair<std::string, std::optional<CodePageId>> texts[] = {
        {In("CP1251", paragraph), nbx::kWin1251},
        {In("KOI8-R", paragraph), nbx::kKoi8r},
        {In("CP866", paragraph), nbx::kCp866},
        {In("CP866", "╔══════╗\r\n║ Итог ║\r\n╚══════╝\r\n"), nbx::kCp866},
        {"\xEF\xBB\xBF" + paragraph, nbx::kUtf8},
        {paragraph, nbx::kUtf8},
        {In("UTF-16LE", "\uFEFF" + paragraph), nbx::kUnicode},
        {In("UTF-16LE", paragraph), nbx::kUnicode},
        {In("UTF-16LE", "\uFEFF\u4E2D\u6587 \U0001F600 ok"), nbx::kUnicode},  // a surrogate pair
        {In("UTF-16LE", "Привет") + '\0' + '\0', nbx::kUnicode},  // a final NUL character
        {paragraph + "\xD0", std::nullopt},                       // UTF-8 cut short
    };
    for (const auto& [text, expected] : texts) {
        const CodePageId whole = InOneBlock(text);
        if (expected) {
            EXPECT_EQ(whole, *expected) << text;
        } else {
            // Relies on the order of the ids: the 8-bit code pages come up to kKoi8r, the Unicode
            // ones after it.
            EXPECT_LE(whole, nbx::kKoi8r) << text;
        }
        // Small and odd sizes cut through the mark, UTF-16 units and UTF-8 characters, so the
        // detector has to carry a half-read character over to the next Feed.
        for (std::size_t size = 1; size <= 17; ++size) {
            EXPECT_EQ(InBlocksOf(text, size), whole) << "blocks of " << size << ": " << text;
        }
    }
}

// An empty block may come first, in between or last; it must neither disturb what is carried over
// nor count as the end of the text.
TEST(ThoroughDetectorTest, EmptyFeedsChangeNothing) {
    const std::string text = In("KOI8-R", "ОН ДОМА, А ПЕТЯ СПИТ");
    ThoroughDetector detector;
    detector.Feed("");
    detector.Feed(text.substr(0, 7));
    detector.Feed("");
    detector.Feed(text.substr(7));
    detector.Feed("");
    EXPECT_EQ(detector.Result(), nbx::kKoi8r);
}

// Random texts made of units that sit on each rule of the UTF-16 test, cut into random blocks.
TEST(ThoroughDetectorTest, Utf16TestAgreesWithTheWholeBufferOne) {
    // 0430 and 0451 belong to the 04xx share, 0041, 0020 and 00A0 to the 00xx one, 2014 and 4E2D
    // to neither. 0000, 0001 and 0085 are control characters, D83D and DE00 a surrogate pair that
    // the random order often breaks, FFFE and FFFF noncharacters.
    const std::vector<unsigned> units = {0x0041, 0x0020, 0x000D, 0x0430, 0x0451,
                                         0x2014, 0x4E2D, 0x0000, 0x0001, 0x0085,
                                         0xD83D, 0xDE00, 0xFFFE, 0xFFFF, 0x00A0};
    // A fixed seed: mt19937 gives the same numbers everywhere, so a failing round can be run
    // again.
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        const int count = static_cast<int>(random() % 10);
        for (int i = 0; i < count; ++i) {
            // Mostly letters, so that the share of 00xxh and 04xxh is often met.
            const unsigned u = random() % 3 == 0 ? units[random() % units.size()] : 0x0430;
            bytes += static_cast<char>(u & 0xFF);
            bytes += static_cast<char>(u >> 8);
        }
        if (random() % 8 == 0) {
            bytes += 'x';  // an odd length
        }
        if (bytes.starts_with("\xFF\xFE")) {
            continue;  // the mark has its own rule, below
        }
        // The whole-buffer function is the yardstick. It says only whether the text is UTF-16, so
        // the detector's answer is reduced to the same yes or no.
        const bool expected = nbx::LooksLikeUtf16Text(bytes);
        const std::size_t block = 1 + random() % 5;
        EXPECT_EQ(InBlocksOf(bytes, block) == nbx::kUnicode, expected)
            << "round " << round << ", blocks of " << block;
    }
}

TEST(ThoroughDetectorTest, Utf16EdgeCases) {
    struct Case {
        const char* what;
        std::string bytes;
        bool utf16;
    };
    const std::string cyrillic = In("UTF-16LE", "Привет, мир");
    // All four characters lie outside 00xx and 04xx, so without the mark nothing speaks for
    // UTF-16.
    const std::string chinese = In("UTF-16LE", "\u4E2D\u6587\u6587\u672C");
    // Bytes stand low first: 01 00 is the control U+0001, and 3D D8 the high surrogate D83D. Zero
    // bytes are added with a length or as a char, since a plain literal would stop at the first of
    // them.
    const Case cases[] = {
        {"Cyrillic without the mark", cyrillic, true},
        {"Chinese with the mark", "\xFF\xFE" + chinese, true},
        {"Chinese without the mark: no share of Latin and Cyrillic", chinese, false},
        {"the mark alone", "\xFF\xFE", false},
        {"the mark and a NUL character", std::string("\xFF\xFE\0\0", 4), false},
        {"a final NUL character", cyrillic + std::string(2, '\0'), true},
        {"a NUL character inside", cyrillic + std::string(2, '\0') + cyrillic, false},
        {"a control inside, with the mark", "\xFF\xFE" + cyrillic + "\x01" + '\0', false},
        {"an odd byte at the end", cyrillic + "a", false},
        {"a high surrogate at the end", "\xFF\xFE" + chinese + "\x3D\xD8", false},
        {"a byte-swapped mark", "\xFE\xFF" + In("UTF-16BE", "Привет"), false},
    };
    for (const Case& c : cases) {
        // Blocks of 3 end in the middle of a unit every other time.
        EXPECT_EQ(InBlocksOf(c.bytes, 3) == nbx::kUnicode, c.utf16) << c.what;
    }
}

TEST(ThoroughDetectorTest, Utf8TestAgreesWithTheWholeBufferOne) {
    // D0, D1 and C2 start two-byte characters and E2 a three-byte one; 80, 90, A0 and BF continue
    // them. The others sit on limits: C0 and F5 are never valid, E0 needs A0 or more after it, ED
    // less than A0, F0 90 or more, and F4 less than 90.
    const std::vector<unsigned char> bytes = {'a',  ' ',  0xD0, 0xD1, 0x80, 0xBF, 0xC0, 0xC2,
                                              0xE0, 0xE2, 0xED, 0xA0, 0xF0, 0xF4, 0x90, 0xF5};
    std::mt19937 random(11);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 9);
        for (int i = 0; i < count; ++i) {
            text += static_cast<char>(bytes[random() % bytes.size()]);
        }
        // UTF-16 is ruled on first, so a text that passes both tests is not expected to be named
        // UTF-8.
        const bool expected = nbx::LooksLikeUtf8Text(text) && !nbx::LooksLikeUtf16Text(text);
        const std::size_t block = 1 + random() % 4;
        EXPECT_EQ(InBlocksOf(text, block) == nbx::kUtf8, expected)
            << "round " << round << ", blocks of " << block;
    }
}

TEST(ThoroughDetectorTest, Utf8EdgeCases) {
    EXPECT_EQ(InOneBlock("\xEF\xBB\xBF"), nbx::kUtf8) << "the mark counts as a character";
    EXPECT_EQ(InOneBlock("\xEF\xBB\xBFplain"), nbx::kUtf8);
    // The 7 bytes go in as 2, 2, 2 and 1, so the lone D0 comes in a block of its own and shows as
    // unfinished only when Result is asked for.
    EXPECT_NE(InBlocksOf("дом\xD0", 2), nbx::kUtf8) << "cut short at the end";
    // C0 AF is "/" (2F) spread over two bytes; below, ED A0 80 stands for U+D800 and F4 90 80 80
    // for U+110000.
    EXPECT_NE(InOneBlock("\xC0\xAF"), nbx::kUtf8) << "overlong";
    EXPECT_NE(InOneBlock("\xED\xA0\x80"), nbx::kUtf8) << "a surrogate";
    EXPECT_NE(InOneBlock("\xF4\x90\x80\x80"), nbx::kUtf8) << "past U+10FFFF";
}

TEST(ThoroughDetectorTest, TextWithoutHighBytesIsWindows1251) {
    // Without a byte above 7F the three 8-bit code pages read the same, so Windows-1251 is a fixed
    // choice here, not a finding.
    EXPECT_EQ(InOneBlock(""), nbx::kWin1251);
    EXPECT_EQ(InOneBlock("plain ASCII text\r\n"), nbx::kWin1251);
    EXPECT_EQ(InOneBlock(std::string("a\0b", 3)), nbx::kWin1251);
}

// Short texts, in their own case and in capitals, where the sampling rule is weakest.
TEST(ThoroughDetectorTest, NamesShortAndUpperCaseTexts) {
    const char* const phrases[] = {
        "Он дома, а Петя спит",
        "ОН ДОМА, А ПЕТЯ СПИТ",
        "Привет!",
        "ВНИМАНИЕ",
        "Съешь же ещё этих мягких французских булок, да выпей чаю",  // all 33 letters
        "СЪЕШЬ ЖЕ ЕЩЁ ЭТИХ МЯГКИХ ФРАНЦУЗСКИХ БУЛОК, ДА ВЫПЕЙ ЧАЮ",
        "ИТОГО ЗА МЕСЯЦ: 1500 РУБ.",
        "Файл config.sys не найден",
    };
    const std::pair<const char*, CodePageId> pages[] = {
        {"CP1251", nbx::kWin1251}, {"CP866", nbx::kCp866}, {"KOI8-R", nbx::kKoi8r}};
    for (const char* phrase : phrases) {
        for (const auto& [encoding, id] : pages) {
            EXPECT_EQ(InOneBlock(In(encoding, phrase)), id) << phrase << " in " << encoding;
        }
        EXPECT_EQ(InOneBlock(phrase), nbx::kUtf8) << phrase;
    }
}

// Letters standing alone among Latin text, where no letter pair exists: a keymap, a table of
// characters, a word or two after code. The case of the Latin letters beside them tells the
// capitals of Windows-1251 from the small letters of KOI8-R that share their bytes.
TEST(ThoroughDetectorTest, NamesLettersStandingAlone) {
    // The KOI8-R "й" is the byte CA, which Windows-1251 reads as the capital "К"; beside the small
    // "q" the small letter has to win.
    const char* const texts[] = {
        "q\tй\tCYRILLIC SMALL LETTER SHORT I\n",
        "Q\tЙ\tCYRILLIC CAPITAL LETTER SHORT I\n",
        "F\tА\tCYRILLIC CAPITAL LETTER A\n<\tБ\tCYRILLIC CAPITAL LETTER BE\n",
        "q\tй\tCYRILLIC SMALL LETTER SHORT I\nw\tц\tCYRILLIC SMALL LETTER TSE\n",
        "# --template=ШАБ\n",
        "Файл Windows Media",
        "(%d) DSA и Elgamal",
    };
    const std::pair<const char*, CodePageId> pages[] = {
        {"CP1251", nbx::kWin1251}, {"CP866", nbx::kCp866}, {"KOI8-R", nbx::kKoi8r}};
    for (const char* text : texts) {
        for (const auto& [encoding, id] : pages) {
            EXPECT_EQ(InOneBlock(In(encoding, text)), id) << text << " in " << encoding;
        }
    }
}

class ThoroughCorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ThoroughCorpusTest, NamesTheCodePage) {
    const std::string& name = GetParam();
    // The answer is taken from the file's name; a name that gives none fails the assertion below,
    // before *expected is read.
    const auto expected = nbx::test::ExpectedFromName(name);
    ASSERT_TRUE(expected) << name << " names no answer";
    const std::string content = nbx::ReadWholeFile(nbx::test::CorpusPath(name));
    EXPECT_EQ(InOneBlock(content), *expected);
    // With default options the way the editor takes must lead to the same answer as the detector
    // alone.
    EXPECT_EQ(nbx::DetectForOpen(content, {}), *expected) << "as the editor opens it";
    for (std::size_t size = 1; size <= 7; ++size) {
        EXPECT_EQ(InBlocksOf(content, size), *expected) << "blocks of " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ThoroughCorpusTest, ::testing::ValuesIn(nbx::test::CorpusFiles()),
                         [](const auto& info) { return nbx::test::CorpusTestName(info.param); });

}  // namespace
