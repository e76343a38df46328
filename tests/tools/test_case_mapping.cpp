// The code page's case mapping against glibc's Unicode case mapping.
#include <clocale>
#include <cwctype>
#include <string>

#include <gtest/gtest.h>

#include "platform/ansi_codepage.h"
#include "tests/tools/cp1251.h"

namespace {

using nbx::test::Cp1251;

// glibc maps case only in a UTF-8 locale; the test restores the old one.
class CaseMappingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = std::setlocale(LC_CTYPE, nullptr);
        ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_CTYPE, old_.c_str()); }

  private:
    std::string old_;
};

// What a byte becomes when its code point is mapped by `map`: the byte of
// the result when the code page has it, the byte itself otherwise.
unsigned char Expected(unsigned char byte, std::wint_t (*map)(std::wint_t)) {
    const auto mapped = static_cast<char16_t>(map(nbx::ansi::ToUnicode(byte)));
    const unsigned char back = nbx::ansi::FromUnicode(mapped);
    return nbx::ansi::ToUnicode(back) == mapped ? back : byte;
}

TEST_F(CaseMappingTest, EveryByteMapsAsGlibcMapsItsCodePoint) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        EXPECT_EQ(nbx::ansi::ToUpper(byte), Expected(byte, std::towupper)) << "byte " << b;
        EXPECT_EQ(nbx::ansi::ToLower(byte), Expected(byte, std::towlower)) << "byte " << b;
    }
}

TEST_F(CaseMappingTest, LettersAreWhatGlibcCallsAlphabetic) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        EXPECT_EQ(nbx::ansi::IsLetter(byte), std::iswalpha(nbx::ansi::ToUnicode(byte)) != 0)
            << "byte " << b;
    }
}

TEST(CaseMappingTextTest, MapsWholeTextsAndLeavesOtherBytes) {
    const std::string mixed = Cp1251("Ёлка, ёжик: ґанок і їжа; Џ, ў, µ №1 Zz\r\n") + '\0' + '\x98';
    EXPECT_EQ(nbx::ansi::UpperCase(mixed),
              Cp1251("ЁЛКА, ЁЖИК: ҐАНОК І ЇЖА; Џ, Ў, µ №1 ZZ\r\n") + '\0' + '\x98');
    EXPECT_EQ(nbx::ansi::LowerCase(mixed),
              Cp1251("ёлка, ёжик: ґанок і їжа; џ, ў, µ №1 zz\r\n") + '\0' + '\x98');
    EXPECT_EQ(nbx::ansi::UpperCase(""), "");
}

}  // namespace
