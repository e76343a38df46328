/*
 * Three records are turned into byte blocks of fixed length and back, with numbers stored as
 * 32-bit values, lowest byte first, on any machine. Decode refuses a block of another length but
 * does not judge the numbers in it; ApplyFontParams, for one, checks the font size itself.
 */
#include "settings/settings_records.h"

#include <algorithm>

namespace nbx {
namespace {

// The caller must have sized `bytes` to at least at + 4. The value 300 is stored as 2C 01 00 00,
// and -1 as four FF bytes, which Get turns back into -1.
void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

std::int32_t Get(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        bits |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    }
    return static_cast<std::int32_t>(bits);
}

// Offsets within the font block. Bytes 46 and 47, between style and colour, stay zero; moving an
// offset makes stored fonts unreadable.
constexpr std::size_t kFontNameLength = 4;
constexpr std::size_t kFontName = 5;
constexpr std::size_t kFontStyle = 45;
constexpr std::size_t kFontColour = 48;

}  // namespace

std::vector<std::uint8_t> FontRecord::Encode() const {
    std::vector<std::uint8_t> bytes(kSize, 0);
    Put(bytes, 0, size);
    // A longer name is cut, so the length byte stays within what Decode accepts.
    const std::size_t length = std::min(faceName.size(), kMaxNameLength);
    bytes[kFontNameLength] = static_cast<std::uint8_t>(length);
    std::copy_n(faceName.begin(), length, bytes.begin() + kFontName);
    bytes[kFontStyle] = style;
    Put(bytes, kFontColour, colour);
    return bytes;
}

std::optional<FontRecord> FontRecord::Decode(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() != kSize || bytes[kFontNameLength] > kMaxNameLength) {
        return std::nullopt;
    }
    FontRecord font;
    font.size = Get(bytes, 0);
    const auto name = bytes.begin() + kFontName;
    font.faceName.assign(name, name + bytes[kFontNameLength]);
    font.style = bytes[kFontStyle];
    font.colour = Get(bytes, kFontColour);
    return font;
}

std::vector<std::uint8_t> PanelsRecord::Encode() const {
    std::vector<std::uint8_t> bytes(kSize, 0);
    // All eight tops come first, then the eight lefts: slot 3 has its top at byte 12 and its left
    // at 44.
    for (std::size_t i = 0; i < 8; ++i) {
        Put(bytes, 4 * i, tops[i]);
        Put(bytes, 32 + 4 * i, lefts[i]);
    }
    return bytes;
}

std::optional<PanelsRecord> PanelsRecord::Decode(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() != kSize) {
        return std::nullopt;
    }
    PanelsRecord panels;
    for (std::size_t i = 0; i < 8; ++i) {
        panels.tops[i] = Get(bytes, 4 * i);
        panels.lefts[i] = Get(bytes, 32 + 4 * i);
    }
    return panels;
}

std::vector<std::uint8_t> PlacementRecord::Encode() const {
    std::vector<std::uint8_t> bytes(kSize, 0);
    Put(bytes, 0, left);
    Put(bytes, 4, top);
    Put(bytes, 8, width);
    Put(bytes, 12, height);
    return bytes;
}

std::optional<PlacementRecord> PlacementRecord::Decode(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() != kSize) {
        return std::nullopt;
    }
    return PlacementRecord{Get(bytes, 0), Get(bytes, 4), Get(bytes, 8), Get(bytes, 12)};
}

}  // namespace nbx
