// The value of a hexadecimal digit, as the text formats of the program
// (the settings file, RTF) write them.
#pragma once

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

}  // namespace nbx
