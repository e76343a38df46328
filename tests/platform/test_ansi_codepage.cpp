// The program's 8-bit code page against the system's Windows-1251 table.
#include "platform/ansi_codepage.h"
#include "tests/support/iconv_text.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// UTF-16LE puts the low byte first: byte C0 (А) gives 10 04, which is joined to 0x0410. The casts
// to unsigned keep a byte from 0x80 up from spreading its sign into the high half.
char16_t Utf16OfIconv(unsigned char byte) {
    const std::string utf16 =
        nbx::test::Iconv("CP1251", "UTF-16LE", std::string(1, static_cast<char>(byte)));
    EXPECT_EQ(utf16.size(), 2u);
    return static_cast<char16_t>(static_cast<unsigned char>(utf16[0]) |
                                 static_cast<unsigned char>(utf16[1]) << 8);
}

TEST(AnsiCodePageTest, AgreesWithTheSystemTableOnEveryAssignedByte) {
    for (int byte = 0; byte < 256; ++byte) {
        if (byte == 0x98) {
            continue;  // unassigned in Windows-1251
        }
        const char16_t unit = Utf16OfIconv(static_cast<unsigned char>(byte));
        EXPECT_EQ(nbx::ansi::ToUnicode(static_cast<unsigned char>(byte)), unit) << "byte " << byte;
        EXPECT_EQ(nbx::ansi::FromUnicode(unit), byte) << "byte " << byte;
    }
}

TEST(AnsiCodePageTest, IsABijectionOnTheBytes) {
    std::set<char16_t> units;
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t unit = nbx::ansi::ToUnicode(static_cast<unsigned char>(byte));
        units.insert(unit);
        EXPECT_EQ(nbx::ansi::FromUnicode(unit), byte);
    }
    // 256 different units mean that no two bytes share one. Byte 0x98, skipped in the test above,
    // is covered here and maps to the control character of the same number.
    EXPECT_EQ(units.size(), 256u);
    EXPECT_EQ(nbx::ansi::ToUnicode(0x98), u'\u0098');
}

TEST(AnsiCodePageTest, CharactersTheCodePageLacksBecomeQuestionMarks) {
    // 0x00E9 would fit in a byte, but E9 is й in Windows-1251, so cutting the unit down would give
    // a wrong letter. 0xD83D is half of a surrogate pair.
    for (const char16_t unit :
         std::initializer_list<char16_t>{0x00E9, 0x0100, 0x2117, 0x4E2D, 0xD83D, 0xFFFD}) {
        EXPECT_EQ(nbx::ansi::FromUnicode(unit), '?') << static_cast<int>(unit);
    }
    EXPECT_EQ(nbx::ansi::FromUnicode(u'\u2116'), 0xB9);  // №
    EXPECT_EQ(nbx::ansi::FromUnicode(u'\u20AC'), 0x88);  // €
}

}  // namespace
