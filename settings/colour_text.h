// Colour values as the settings store them, and their text form ("clWindow",
// "$00123456").
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nbx {

// A colour value is 32 bits: 0x00BBGGRR for an RGB colour (red in the low
// byte), 0xFF000000 + n for system colour n, or one of these two.
inline constexpr std::int32_t kColourNone = 0x1FFFFFFF;
inline constexpr std::int32_t kColourDefault = 0x20000000;

inline constexpr std::int32_t SystemColourValue(int index) {
    return static_cast<std::int32_t>(0xFF000000u | static_cast<std::uint32_t>(index & 0xFF));
}

// System colour numbers that callers map to their palette.
inline constexpr int kSysWindow = 5;
inline constexpr int kSysWindowText = 8;

struct ColourName {
    std::string_view name;
    std::int32_t value;
};

// The named colours: the fixed ones, the system ones by number, none and default.
std::span<const ColourName> ColourNames();

// The colour's name when it has one, else "$" and eight upper-case hex digits.
std::string ColourToText(std::int32_t value);

// A name (any letter case), a decimal number (may be negative) or "$" and hex
// digits; blanks around it are ignored. Empty for anything else, and for a
// number that does not fit in 32 bits.
std::optional<std::int32_t> TextToColour(std::string_view text);

// The colour to paint with, as 0x00RRGGBB (red in bits 16..23, the form of
// QColor::fromRgb). A system colour (any value with the high bit set; its low
// byte is the number) is whatever `systemColour` gives for its number, also
// as 0x00RRGGBB. kColourNone and kColourDefault mean the painted thing's own
// colour: system colour `defaultIndex`, the window background unless the
// caller says otherwise (kSysWindowText for a font). Other values with a
// non-zero high byte use their low 24 bits as RGB.
std::uint32_t ResolveColour(std::int32_t value,
                            const std::function<std::uint32_t(int index)>& systemColour,
                            int defaultIndex = kSysWindow);

}  // namespace nbx
