#include "platform/ansi_codepage.h"

#include <array>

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

}  // namespace

char16_t ToUnicode(unsigned char byte) {
    return kToUnicode[byte];
}

unsigned char FromUnicode(char16_t unit) {
    return unit < kTableLimit ? kFromUnicode[unit] : '?';
}

}  // namespace nbx::ansi
