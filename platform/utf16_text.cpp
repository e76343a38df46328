#include "platform/utf16_text.h"

#include "platform/ansi_codepage.h"

#include <cstddef>
#include <cstdint>

namespace nbx {
namespace {

// Characters below 0100h that text may contain: the breaks and spacing controls, ASCII without
// DEL, and the printable half of Latin-1.
bool PlausibleLowCharacter(unsigned u) {
    return (u >= 0x09 && u <= 0x0D) || (u >= 0x20 && u <= 0x7E) || u >= 0xA0;
}

}  // namespace

bool LooksLikeUtf16Text(std::string_view bytes) {
    if (bytes.size() % 2 != 0) {
        return false;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t begin = 0;
    std::size_t end = bytes.size();
    if (end >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        begin = 2;
    }
    // Some writers end the text with a NUL character.
    if (end - begin >= 2 && byte(end - 2) == 0 && byte(end - 1) == 0) {
        end -= 2;
    }
    if (end == begin) {
        return false;
    }

    const std::size_t units = (end - begin) / 2;
    // More units than this outside 00xxh and 04xxh and the share can no longer be reached; plain
    // 8-bit text gets there after a quarter of the buffer.
    const std::size_t allowedOthers = units / 4;
    std::size_t others = 0;
    for (std::size_t i = begin; i < end; i += 2) {
        const unsigned high = byte(i + 1);
        const unsigned u = byte(i) | (high << 8);
        if (high == 0x00) {
            if (!PlausibleLowCharacter(u)) {
                return false;
            }
            continue;
        }
        if (high == 0x04) {
            continue;
        }
        others += 1;
        if (others > allowedOthers) {
            return false;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= end) {
                return false;
            }
            const unsigned next = byte(i + 2) | (static_cast<unsigned>(byte(i + 3)) << 8);
            if (next < 0xDC00 || next > 0xDFFF) {
                return false;
            }
            i += 2;
            others += 1;
            if (others > allowedOthers) {
                return false;
            }
        } else if ((u >= 0xDC00 && u <= 0xDFFF) || u >= 0xFFFE) {
            return false;
        }
        // Any other character is plausible but not typical of the texts we look for.
    }
    return true;
}

std::string Utf16LeToAnsi(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() / 2);
    const bool marked = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                        static_cast<unsigned char>(bytes[1]) == 0xFE;
    for (std::size_t i = marked ? 2 : 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (unit == 0) {
            break;
        }
        text += static_cast<char>(ansi::FromUnicode(unit));
    }
    return text;
}

}  // namespace nbx
