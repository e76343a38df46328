// The code-page tables against glibc iconv, and the lossless view switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "codepage/norbixcore/NorbixLib.hpp"
#include "support.h"

namespace nbx::test {
namespace {

using Convert = std::string (*)(std::string_view);

// DosToWin takes a second argument, so its address does not fit Convert. This wrapper fixes the
// flag at false, which leaves out the ASCII redrawing of boxes.
std::string Dos(std::string_view s) {
    return lib::DosToWin(s, false);
}

// The iconv names must describe the same conversion as the function, since iconv is the witness
// for it. The name also becomes part of the test's name, so it must hold only letters and digits.
struct Direction {
    const char* name;
    const char* from;
    const char* to;
    Convert convert;
};

const Direction kDirections[] = {
    {"WinTo866", "CP1251", "CP866", &lib::WinTo866},
    {"DosToWin", "CP866", "CP1251", &Dos},
    {"WinToKoi8", "CP1251", "KOI8-R", &lib::WinToKoi8},
    {"Koi8ToWin", "KOI8-R", "CP1251", &lib::Koi8ToWin},
};

std::string Hex(unsigned char b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

void PrintTo(const Direction& d, std::ostream* os) {
    *os << d.name;
}

class TableTest : public ::testing::TestWithParam<Direction> {};

TEST_P(TableTest, AgreesWithIconvOnEveryByteBothCodePagesHave) {
    const Direction& d = GetParam();
    int shared = 0;
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::optional<std::string> expected = Iconv(d.from, d.to, byte);
        // A byte that the target page lacks has no iconv answer to compare with. The next test
        // covers those bytes.
        if (!expected) {
            continue;
        }
        ++shared;
        EXPECT_EQ(d.convert(byte), *expected) << Hex(static_cast<unsigned char>(b));
    }
    // ASCII and the 66 Russian letters at least, so the loop did look.
    EXPECT_GE(shared, 128 + 66);
}

// Together with the other two tests this fixes the whole table. Shared bytes go where iconv says,
// a permutation leaves the other sources only the unused targets, and ascending order then allows
// one pairing: lowest with lowest, and so on up.
TEST_P(TableTest, PairsTheBytesWithoutCounterpartInAscendingOrder) {
    const Direction& d = GetParam();
    // Starts below 0, so that an image of 0 would still count as greater.
    int previous = -1;
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        if (Iconv(d.from, d.to, byte)) {
            continue;
        }
        // Where char is signed, a byte from 0x80 up would be negative without the cast, and the
        // order would be wrong.
        const int image = static_cast<unsigned char>(d.convert(byte)[0]);
        EXPECT_GT(image, previous) << Hex(static_cast<unsigned char>(b));
        previous = image;
    }
}

TEST_P(TableTest, IsAPermutationOfTheBytes) {
    std::string image = GetParam().convert(AllBytes());
    ASSERT_EQ(image.size(), 256u);
    // Compares as unsigned, or a signed char would sort 80..FF before 00..7F and the result could
    // not equal AllBytes().
    std::sort(image.begin(), image.end(), [](char a, char b) {
        return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
    });
    EXPECT_EQ(image, AllBytes());
}

INSTANTIATE_TEST_SUITE_P(CodePages, TableTest, ::testing::ValuesIn(kDirections),
                         [](const auto& info) { return std::string(info.param.name); });

// The second function must undo the first. Both orders of each pair are listed, since a table can
// be undone from one side only if it is not a permutation.
struct RoundTrip {
    const char* name;
    Convert first;
    Convert second;
};

void PrintTo(const RoundTrip& r, std::ostream* os) {
    *os << r.name;
}

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, GivesBackEveryByteString) {
    const RoundTrip& r = GetParam();
    EXPECT_EQ(r.second(r.first(AllBytes())), AllBytes());

    // A fixed seed makes a failure repeatable. Lengths include 0, so empty strings can come up
    // too.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(0, 300);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int n = 0; n < 500; ++n) {
        std::string text(static_cast<std::size_t>(length(random)), '\0');
        for (char& c : text) {
            c = static_cast<char>(byte(random));
        }
        ASSERT_EQ(r.second(r.first(text)), text) << "string " << n;
    }
}

const RoundTrip kRoundTrips[] = {
    {"DosToWinThenWinTo866", &Dos, &lib::WinTo866},
    {"WinTo866ThenDosToWin", &lib::WinTo866, &Dos},
    {"Koi8ToWinThenWinToKoi8", &lib::Koi8ToWin, &lib::WinToKoi8},
    {"WinToKoi8ThenKoi8ToWin", &lib::WinToKoi8, &lib::Koi8ToWin},
};

INSTANTIATE_TEST_SUITE_P(ViewSwitches, RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// Big texts are split among threads; every byte must still land in its place.
TEST(BigText, ConvertsEachByteLikeAShortTextDoes) {
    // 16 MiB and 4099 bytes more make an odd size, which cannot be cut into two equal parts.
    std::string text(16 * 1024 * 1024 + 4099, '\0');
    std::mt19937 random(99);
    for (char& c : text) {
        c = static_cast<char>(random());
    }
    for (const Direction& d : kDirections) {
        // Converting the bytes 00..FF in order gives a lookup table: image[v] is what a short text
        // makes of byte v.
        const std::string image = d.convert(AllBytes());
        const std::string result = d.convert(text);
        ASSERT_EQ(result.size(), text.size()) << d.name;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Mismatches are counted and checked once, so a wrong table gives one failure instead
            // of millions.
            wrong += result[i] != image[static_cast<unsigned char>(text[i])];
        }
        EXPECT_EQ(wrong, 0u) << d.name;
    }
}

TEST(DrawDosTables, TurnsABoxDrawnTableIntoAsciiLines) {
    // The sample mixes double and single lines, crossings and shaded blocks with text. The letters
    // and № lie outside the redrawn block, so they must come out as ordinary Windows-1251.
    const std::optional<std::string> drawn = Iconv("UTF-8", "CP866",
                                                   "╔═════╤═══╗\r\n"
                                                   "║ Имя │ № ║\r\n"
                                                   "╟─────┼───╢\r\n"
                                                   "║ Ёжик│ 1 ║\r\n"
                                                   "╚═════╧═══╝\r\n"
                                                   "░▒▓█▄▌▐▀");
    ASSERT_TRUE(drawn);
    EXPECT_EQ(lib::DosToWin(*drawn, true), Win("+=====+===+\r\n"
                                               "| Имя | № |\r\n"
                                               "+-----+---+\r\n"
                                               "| Ёжик| 1 |\r\n"
                                               "+=====+===+\r\n"
                                               "########"));
}

TEST(DrawDosTables, ChangesOnlyTheBoxDrawingBlock) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string drawn = lib::DosToWin(byte, true);
        // B0..DF is the block where CP866 keeps its line and shade characters. Inside it only
        // membership in the five ASCII signs is checked. Outside it the flag must make no
        // difference.
        if (b >= 0xB0 && b <= 0xDF) {
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_NE(std::string_view("-=|+#").find(drawn[0]), std::string_view::npos)
                << Hex(static_cast<unsigned char>(b)) << " -> " << drawn;
        } else {
            EXPECT_EQ(drawn, lib::DosToWin(byte, false)) << Hex(static_cast<unsigned char>(b));
        }
    }
}

}  // namespace
}  // namespace nbx::test
