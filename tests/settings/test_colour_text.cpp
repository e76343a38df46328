// Colour values and their text.
#include "settings/colour_text.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

using nbx::ColorToText;
using nbx::TextToColor;

struct Named {
    const char* name;
    std::uint32_t value;
};

// Written out independently of the program's own list.
constexpr Named kExpected[] = {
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
    {"clScrollBar", 0xFF000000},
    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},
    {"clHotLight", 0xFF00001A},
    {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C},
    {"clMenuHighlight", 0xFF00001D},
    {"clMenuBar", 0xFF00001E},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
};

std::int32_t Value(std::uint32_t bits) {
    return static_cast<std::int32_t>(bits);
}

TEST(ColourText, EveryNameRoundTrips) {
    ASSERT_EQ(nbx::ColorNames().size(), std::size(kExpected));
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
        const Named& named = kExpected[i];
        SCOPED_TRACE(named.name);
        EXPECT_EQ(nbx::ColorNames()[i].name, named.name);
        EXPECT_EQ(ColorToText(Value(named.value)), named.name);
        EXPECT_EQ(TextToColor(named.name), Value(named.value));
        std::string upper = named.name;
        std::string lower = named.name;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(TextToColor(upper), Value(named.value));
        EXPECT_EQ(TextToColor(lower), Value(named.value));
    }
}

TEST(ColourText, ValuesWithoutANameAreDollarHex) {
    const struct {
        std::uint32_t value;
        const char* text;
    } cases[] = {
        {0x00123456, "$00123456"},
        {0x00FFFFFE, "$00FFFFFE"},
        {0xFF000019, "$FF000019"},  // system colour 25 has no name
        {0x02ABCDEF, "$02ABCDEF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorToText(Value(c.value)), c.text);
        EXPECT_EQ(TextToColor(c.text), Value(c.value)) << c.text;
    }
}

TEST(ColourText, ReadsNumbersAndRefusesGarbage) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"$00FFFFFF", 0x00FFFFFF},
        {"$ffffff", 0x00FFFFFF},
        {"$ff000005", 0xFF000005},
        {"$0", 0},
        {"$0000000000FF", 0xFF},
        {"16777215", 0x00FFFFFF},
        {"-16777211", 0xFF000005},
        {"-2147483648", 0x80000000},
        {"2147483647", 0x7FFFFFFF},
        {"  clRed ", 0x000000FF},
        {"", std::nullopt},
        {"$", std::nullopt},
        {"-", std::nullopt},
        {"cl", std::nullopt},
        {"clWindows", std::nullopt},
        {"Window", std::nullopt},
        {"12a", std::nullopt},
        {"0x10", std::nullopt},
        {"--1", std::nullopt},
        {"+1", std::nullopt},
        {"$1FFFFFFFF", std::nullopt},
        {"$12 34", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<std::int32_t> expected =
            c.value ? std::optional<std::int32_t>(Value(*c.value)) : std::nullopt;
        EXPECT_EQ(TextToColor(c.text), expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(ColorToText(*TextToColor("$00FFFFFF")), "clWhite");
}

TEST(ColourText, ResolvesToRgbForPainting) {
    const auto palette = [](int index) -> std::uint32_t {
        return 0xFF000000u | static_cast<std::uint32_t>(index) * 0x010101u;
    };
    const struct {
        std::uint32_t value;
        int defaultIndex;
        std::uint32_t rgb;
    } cases[] = {
        {0x00123456, nbx::kSysWindow, 0x00563412},  // red moves to the high byte
        {0x000000FF, nbx::kSysWindow, 0x00FF0000},
        {0xFF000005, nbx::kSysWindow, 0x00050505},  // through the palette, alpha dropped
        {0xFF00001E, nbx::kSysWindow, 0x001E1E1E},
        {0x1FFFFFFF, nbx::kSysWindow, 0x00050505},  // none: the default colour
        {0x20000000, nbx::kSysWindowText, 0x00080808},
        {0x02ABCDEF, nbx::kSysWindow, 0x00EFCDAB},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nbx::ResolveColor(Value(c.value), palette, c.defaultIndex), c.rgb)
            << std::hex << c.value;
    }
}

}  // namespace
