// Colour values and their text.
#include "settings/colour_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>

namespace {

using nbx::ColourToText;
using nbx::TextToColour;

// Checks the conversion between 32-bit colour values and their text in both directions, and the
// step that turns a value into RGB for painting. The tables hold values as unsigned hex, and Value
// reinterprets the bits as the signed integer the colour functions use, so 0xFF000005 becomes
// -16777211. The name table is first checked against itself, then a few entries against values
// written out by hand, so that a wrong entry which round-trips neatly still shows.
std::int32_t Value(std::uint32_t bits) {
    return static_cast<std::int32_t>(bits);
}

std::string InCase(std::string_view text, int (*change)(int)) {
    std::string changed(text);
    for (char& c : changed) {
        // toupper and tolower are undefined for negative arguments, which a plain char above 127
        // may be; hence the cast to unsigned char.
        c = static_cast<char>(change(static_cast<unsigned char>(c)));
    }
    return changed;
}

// Each name and each value stands for one colour, and the text of a named
// value is its name, read back in any letter case.
TEST(ColourText, EveryNameRoundTripsAndNamesOneValue) {
    std::set<std::string, std::less<>> names;
    std::set<std::int32_t> values;
    for (const nbx::ColourName& named : nbx::ColourNames()) {
        SCOPED_TRACE(std::string(named.name));
        // Names go in lower-cased, so two that differ only in case count as a duplicate; reading
        // could not tell them apart.
        EXPECT_TRUE(names.insert(InCase(named.name, std::tolower)).second) << "name twice";
        EXPECT_TRUE(values.insert(named.value).second) << "value twice";
        EXPECT_EQ(named.name.substr(0, 2), "cl");
        EXPECT_EQ(ColourToText(named.value), named.name);
        EXPECT_EQ(TextToColour(named.name), named.value);
        EXPECT_EQ(TextToColour(InCase(named.name, std::toupper)), named.value);
        EXPECT_EQ(TextToColour(InCase(named.name, std::tolower)), named.value);
        // Plain RGB, a system colour by number, or one of the two specials.
        const auto bits = static_cast<std::uint32_t>(named.value);
        EXPECT_TRUE(bits <= 0x00FFFFFF || (bits & 0xFFFFFF00) == 0xFF000000 ||
                    named.value == nbx::kColourNone || named.value == nbx::kColourDefault);
    }
}

// Red sits in the low byte and blue in the third, so clRed is 0x000000FF and clBlue 0x00FF0000.
TEST(ColourText, AFewNamesWrittenOutIndependently) {
    const struct {
        const char* name;
        std::uint32_t value;
    } rows[] = {
        {"clBlack", 0x00000000},      {"clRed", 0x000000FF},       {"clBlue", 0x00FF0000},
        {"clMoneyGreen", 0x00C0DCC0}, {"clScrollBar", 0xFF000000}, {"clWindow", 0xFF000005},
        {"clWindowText", 0xFF000008}, {"clInfoBk", 0xFF000018},    {"clHotLight", 0xFF00001A},
        {"clMenuBar", 0xFF00001E},    {"clNone", 0x1FFFFFFF},      {"clDefault", 0x20000000},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TextToColour(row.name), Value(row.value)) << row.name;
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
        EXPECT_EQ(ColourToText(Value(c.value)), c.text);
        EXPECT_EQ(TextToColour(c.text), Value(c.value)) << c.text;
    }
}

// Hex is limited by its value and not by its digit count: $0000000000FF is accepted, $1FFFFFFFF
// needs 33 bits and is refused. Decimals must fit a signed 32-bit integer. Blanks around the text
// are ignored, blanks inside it are not.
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
        EXPECT_EQ(TextToColour(c.text), expected) << '"' << c.text << '"';
    }
    // The spelling is not remembered: a number that has a name comes back as the name.
    EXPECT_EQ(ColourToText(*TextToColour("$00FFFFFF")), "clWhite");
}

TEST(ColourText, ResolvesToRgbForPainting) {
    // Each index gets its own grey with the top byte set: index 5 gives 0xFF050505, so an expected
    // 0x00050505 proves both the entry used and the cleared top byte.
    const auto palette = [](int index) -> std::uint32_t {
        return 0xFF000000u | static_cast<std::uint32_t>(index) * 0x010101u;
    };
    // defaultIndex matters for clNone and clDefault: 0x20000000 with kSysWindowText gives entry 8,
    // 0x00080808. For 0x02ABCDEF the top byte is dropped and red and blue change places, giving
    // 0x00EFCDAB.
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
        EXPECT_EQ(nbx::ResolveColour(Value(c.value), palette, c.defaultIndex), c.rgb)
            << std::hex << c.value;
    }
}

}  // namespace
