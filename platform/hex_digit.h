// The value of a hexadecimal digit, as the text formats of the program
// (the settings file, RTF) write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nbx {

// 0 to 15, or -1 for a character that is no hexadecimal digit.
constexpr int HexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Hexadecimal digits as a number; nothing for no digits, a character that is
// no digit, or a value beyond 32 bits (leading zeros are no matter).
constexpr std::optional<std::uint32_t> HexNumber(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(static_cast<unsigned char>(c));
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace nbx
