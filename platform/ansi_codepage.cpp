#include "platform/ansi_codepage.h"

#include <array>
#include <cstddef>

namespace nbx::ansi {
namespace {

// Bytes 80h..BFh of Windows-1251; C0h..FFh are U+0410..U+044F in order.
constexpr std::array<char16_t, 64> kHighTable = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

constexpr std::array<char16_t, 256> MakeToUnicode() {
    std::array<char16_t, 256> table{};
    for (int byte = 0; byte < 0x80; ++byte) {
        table[byte] = static_cast<char16_t>(byte);
    }
    for (int byte = 0x80; byte < 0xC0; ++byte) {
        table[byte] = kHighTable[byte - 0x80];
    }
    for (int byte = 0xC0; byte < 0x100; ++byte) {
        table[byte] = static_cast<char16_t>(0x0410 + byte - 0xC0);
    }
    return table;
}

constexpr std::array<char16_t, 256> kToUnicode = MakeToUnicode();

// Every code point that Windows-1251 has lies below U+2200, so one table of
// that size answers every lookup without searching.
constexpr char16_t kTableLimit = 0x2200;

constexpr std::array<unsigned char, kTableLimit> MakeFromUnicode() {
    std::array<unsigned char, kTableLimit> table{};
    for (auto& byte : table) {
        byte = '?';
    }
    for (int byte = 0; byte < 0x100; ++byte) {
        table[kToUnicode[byte]] = static_cast<unsigned char>(byte);
    }
    return table;
}

constexpr std::array<unsigned char, kTableLimit> kFromUnicode = MakeFromUnicode();

// Capital and small letter of each pair outside the two runs A..Z and А..Я.
struct CasePair {
    unsigned char upper;
    unsigned char lower;
};

constexpr CasePair kCyrillicPairs[] = {
    {0x80, 0x90},  // Ђ ђ
    {0x81, 0x83},  // Ѓ ѓ
    {0x8A, 0x9A},  // Љ љ
    {0x8C, 0x9C},  // Њ њ
    {0x8D, 0x9D},  // Ќ ќ
    {0x8E, 0x9E},  // Ћ ћ
    {0x8F, 0x9F},  // Џ џ
    {0xA1, 0xA2},  // Ў ў
    {0xA3, 0xBC},  // Ј ј
    {0xA5, 0xB4},  // Ґ ґ
    {0xA8, 0xB8},  // Ё ё
    {0xAA, 0xBA},  // Є є
    {0xAF, 0xBF},  // Ї ї
    {0xB2, 0xB3},  // І і
    {0xBD, 0xBE},  // Ѕ ѕ
};

struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
};

constexpr CaseTables MakeCaseTables() {
    CaseTables tables;
    for (int byte = 0; byte < 256; ++byte) {
        tables.upper[byte] = static_cast<unsigned char>(byte);
        tables.lower[byte] = static_cast<unsigned char>(byte);
    }
    auto pair = [&tables](int upper, int lower) {
        tables.upper[lower] = static_cast<unsigned char>(upper);
        tables.lower[upper] = static_cast<unsigned char>(lower);
    };
    for (int i = 0; i < 26; ++i) {
        pair('A' + i, 'a' + i);
    }
    for (int i = 0; i < 32; ++i) {
        pair(0xC0 + i, 0xE0 + i);
    }
    for (const CasePair& p : kCyrillicPairs) {
        pair(p.upper, p.lower);
    }
    return tables;
}

constexpr CaseTables kCase = MakeCaseTables();

constexpr std::array<bool, 256> MakeLetters() {
    std::array<bool, 256> letters{};
    for (int byte = 0; byte < 256; ++byte) {
        letters[byte] = kCase.upper[byte] != byte || kCase.lower[byte] != byte;
    }
    letters[0xB5] = true;  // µ, a letter without a capital here
    return letters;
}

constexpr std::array<bool, 256> kLetters = MakeLetters();

std::string MapBytes(std::string_view text, const std::array<unsigned char, 256>& table) {
    std::string result(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        result[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
    }
    return result;
}

}  // namespace

char16_t ToUnicode(unsigned char byte) {
    return kToUnicode[byte];
}

unsigned char FromUnicode(char16_t unit) {
    return unit < kTableLimit ? kFromUnicode[unit] : '?';
}

unsigned char ToUpper(unsigned char byte) {
    return kCase.upper[byte];
}

unsigned char ToLower(unsigned char byte) {
    return kCase.lower[byte];
}

std::string UpperCase(std::string_view text) {
    return MapBytes(text, kCase.upper);
}

std::string LowerCase(std::string_view text) {
    return MapBytes(text, kCase.lower);
}

bool IsLetter(unsigned char byte) {
    return kLetters[byte];
}

}  // namespace nbx::ansi
