// UTF-8 recognised and decoded into the 8-bit code page without losing a
// character.
#include "platform/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Utf8Text, RecognisedOnlyWhenValidWithAMultiByteCharacter) {
    const struct {
        std::string bytes;
        bool utf8;
        const char* why;
    } cases[] = {
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", true, "Russian"},
        {"plain ASCII text\r\n", false, "ASCII only"},
        {"", false, "empty"},
        {"\xEF\xBB\xBF", true, "a byte-order mark only"},
        {"\xEF\xBB\xBFtext", true, "a mark and ASCII"},
        {"\xF0\x9F\x98\x80", true, "four bytes"},
        {"\xC0\xAF", false, "overlong two bytes"},
        {"\xE0\x80\xAF", false, "overlong three bytes"},
        {"\xED\xA0\x80", false, "a surrogate"},
        {"\xF4\x90\x80\x80", false, "beyond U+10FFFF"},
        {"ok \xD0", false, "cut short at the end"},
        {"\xD0\x9F\x80", false, "a stray continuation byte"},
        {"\xCF\xF0\xE8\xE2\xE5\xF2", false, "Windows-1251"},
        {"\xF0\xD2\xC9\xD7\xC5\xD4", false, "KOI8-R"},
        {"a\0b\xD0\x96"s, true, "NUL is a character"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nbx::LooksLikeUtf8Text(c.bytes), c.utf8) << c.why;
    }
}

// ASCII is read eight bytes at a time: a lone bad byte at any place of such a
// run, after any lead-in, whole or fed in pieces, still fails the text.
TEST(Utf8Text, ABadByteAnywhereInARunOfAsciiIsSeen) {
    for (std::size_t leadIn = 0; leadIn < 8; ++leadIn) {
        for (std::size_t place = 0; place < 8; ++place) {
            for (const char bad : {'\x80', '\xFF', '\xD0'}) {
                std::string text = "\xD0\x96" + std::string(leadIn, 'a') + "12345678" + "tail";
                text[2 + leadIn + place] = bad;
                EXPECT_FALSE(nbx::LooksLikeUtf8Text(text))
                    << "lead-in " << leadIn << ", place " << place << ", byte " << int(bad);
                nbx::Utf8TextCheck inTwo;
                inTwo.Feed(std::string_view(text).substr(0, 2));
                inTwo.Feed(std::string_view(text).substr(2));
                EXPECT_FALSE(inTwo.Finish()) << "lead-in " << leadIn << ", place " << place;
            }
        }
    }
}

TEST(Utf8Text, DecodesWhatTheCodePageHoldsAndRefusesTheRest) {
    EXPECT_EQ(nbx::Utf8ToAnsi("\xD0\x9F\xD1\x80\xD0\xB8\xD1\x91 \xE2\x82\xAC \xE2\x84\x96"),
              "\xCF\xF0\xE8\xB8 \x88 \xB9");                     // Приё € №
    EXPECT_EQ(nbx::Utf8ToAnsi("\xEF\xBB\xBF\xD0\x96"), "\xC6");  // the mark is no text
    EXPECT_EQ(nbx::Utf8ToAnsi("x?y"), "x?y");
    std::size_t missing = 0;
    EXPECT_EQ(nbx::Utf8ToAnsi("ab \xE4\xB8\xAD", &missing), std::nullopt);  // 中
    EXPECT_EQ(missing, 3u);
    EXPECT_EQ(nbx::Utf8ToAnsi("\xF0\x9F\x98\x80", &missing), std::nullopt);
    EXPECT_EQ(missing, 0u);
}

TEST(Utf8Text, EveryByteGoesToUtf8AndBack) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const std::string utf8 = nbx::AnsiToUtf8(all);
    EXPECT_TRUE(nbx::LooksLikeUtf8Text(utf8));
    EXPECT_EQ(nbx::Utf8ToAnsi(utf8), all);
    EXPECT_EQ(nbx::AnsiToUtf8("\xCF\xF0\xE8"), "\xD0\x9F\xD1\x80\xD0\xB8");
}

}  // namespace
