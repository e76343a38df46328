/*
 * Turns colour values into text for the settings, reads such text back, and finds the RGB to paint
 * with. One table of names serves both directions; a value without a name is written as hex
 * digits, and the reader also takes decimal numbers. ResolveColour works on the value alone: it
 * asks the caller's function for system colours and reorders the bytes of plain ones.
 */
#include "settings/colour_text.h"

#include "platform/hex_digit.h"

#include <array>
#include <limits>

namespace nbx {
namespace {

// Keeps the table below short: Sys(5) is 0xFF000005, which as a signed value is -16777211.
constexpr std::int32_t Sys(int index) {
    return SystemColourValue(index);
}

// Both searches run from the top, so the first match wins. System number 25 has no name here, so
// 0xFF000019 is written as "$FF000019". The size must follow the number of entries: too small does
// not compile, too large adds entries with an empty name.
constexpr std::array<ColourName, 52> kNames{{
    {"clBlack", 0x00000000},
    {"clMaroon", 0x00000080},
    {"clGreen", 0x00008000},
    {"clOlive", 0x00008080},
    {"clNavy", 0x00800000},
    {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},
    {"clGray", 0x00808080},
    {"clSilver", 0x00C0C0C0},
    {"clRed", 0x000000FF},
    {"clLime", 0x0000FF00},
    {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},
    {"clFuchsia", 0x00FF00FF},
    {"clAqua", 0x00FFFF00},
    {"clWhite", 0x00FFFFFF},
    {"clMoneyGreen", 0x00C0DCC0},
    {"clSkyBlue", 0x00F0CAA6},
    {"clCream", 0x00F0FBFF},
    {"clMedGray", 0x00A4A0A0},
    {"clScrollBar", Sys(0)},
    {"clBackground", Sys(1)},
    {"clActiveCaption", Sys(2)},
    {"clInactiveCaption", Sys(3)},
    {"clMenu", Sys(4)},
    {"clWindow", Sys(5)},
    {"clWindowFrame", Sys(6)},
    {"clMenuText", Sys(7)},
    {"clWindowText", Sys(8)},
    {"clCaptionText", Sys(9)},
    {"clActiveBorder", Sys(10)},
    {"clInactiveBorder", Sys(11)},
    {"clAppWorkSpace", Sys(12)},
    {"clHighlight", Sys(13)},
    {"clHighlightText", Sys(14)},
    {"clBtnFace", Sys(15)},
    {"clBtnShadow", Sys(16)},
    {"clGrayText", Sys(17)},
    {"clBtnText", Sys(18)},
    {"clInactiveCaptionText", Sys(19)},
    {"clBtnHighlight", Sys(20)},
    {"cl3DDkShadow", Sys(21)},
    {"cl3DLight", Sys(22)},
    {"clInfoText", Sys(23)},
    {"clInfoBk", Sys(24)},
    {"clHotLight", Sys(26)},
    {"clGradientActiveCaption", Sys(27)},
    {"clGradientInactiveCaption", Sys(28)},
    {"clMenuHighlight", Sys(29)},
    {"clMenuBar", Sys(30)},
    {"clNone", kColourNone},
    {"clDefault", kColourDefault},
}};

// Folds ASCII letters only, whatever the locale: 'A' (0x41) becomes 'a' (0x61).
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Exchanges the outer bytes and keeps green: 0x00123456 becomes 0x00563412. Applied twice, it
// gives the first value back.
std::uint32_t SwapRedBlue(std::uint32_t bgr) {
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

}  // namespace

std::span<const ColourName> ColourNames() {
    return kNames;
}

std::string ColourToText(std::int32_t value) {
    for (const ColourName& named : kNames) {
        if (named.value == value) {
            return std::string(named.name);
        }
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Unsigned, so that the shifts and masks work on plain bits for negative values too; -1 comes
    // out as "$FFFFFFFF".
    const auto bits = static_cast<std::uint32_t>(value);
    std::string text = "$";
    for (int shift = 28; shift >= 0; shift -= 4) {
        text += kDigits[(bits >> shift) & 0xF];
    }
    return text;
}

std::optional<std::int32_t> TextToColour(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    for (const ColourName& named : kNames) {
        if (SameLetters(named.name, text)) {
            return named.value;
        }
    }
    if (text.front() == '$') {
        const std::optional<std::uint32_t> value = HexNumber(text.substr(1));
        if (!value) {
            return std::nullopt;
        }
        // Hex digits are taken as a bit pattern, not as a quantity, so "$FF000005" becomes the
        // negative value of clWindow instead of being refused as too large.
        return static_cast<std::int32_t>(*value);
    }
    const bool negative = text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    // A lone "-" ends here; the loop below would otherwise read it as 0.
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // Tested after each digit, so even a very long number cannot overflow the 64 bits.
        // 2147483648 itself passes, because with a minus sign it still fits in 32 bits; without
        // one the check after the loop refuses it.
        if (value > std::int64_t{1} << 31) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::uint32_t ResolveColour(std::int32_t value,
                            const std::function<std::uint32_t(int index)>& systemColour,
                            int defaultIndex) {
    // Must come before the tests on bits: neither value has the high bit set, so they would
    // otherwise be painted from their low 24 bits, none as white and default as black.
    if (value == kColourNone || value == kColourDefault) {
        return systemColour(defaultIndex) & 0x00FFFFFF;
    }
    const auto bits = static_cast<std::uint32_t>(value);
    // Only the low byte picks the colour: 0xFF000005 and 0x80000005 both ask for number 5.
    if (bits & 0x80000000u) {
        return systemColour(static_cast<int>(bits & 0xFF)) & 0x00FFFFFF;
    }
    // clRed, 0x000000FF, becomes 0x00FF0000.
    return SwapRedBlue(bits & 0x00FFFFFF);
}

}  // namespace nbx
