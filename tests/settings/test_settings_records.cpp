// The binary values: editor font, bar places, window placement.
#include "settings/settings_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fixes the byte layout of three binary settings records: 52 bytes for the font, 64 for the panels
// and 16 for the placement, with integers stored lowest byte first. Encode is compared with bytes
// worked out by hand, Decode has to undo it, and data of another length must give no record
// instead of a partly filled one.
TEST(FontRecord, DefaultsSitAtTheirBytes) {
    const Bytes bytes = nbx::FontRecord{}.Encode();
    ASSERT_EQ(bytes.size(), 52u);
    Bytes expected(52, 0);
    expected[0] = 10;
    // The name is a length byte followed by its characters from byte 5, with no terminator
    // counted; the unused rest stays zero.
    expected[4] = 11;
    std::memcpy(&expected[5], "Courier New", 11);
    EXPECT_EQ(bytes, expected);
}

TEST(FontRecord, RoundTripsEveryField) {
    nbx::FontRecord font;
    font.size = -13;
    font.faceName = "\xD2\xE0\xF5\xEE\xEC\xE0";  // a Cyrillic name in Windows-1251
    font.style = nbx::FontRecord::kBold | nbx::FontRecord::kStrikeOut;
    font.colour = static_cast<std::int32_t>(0xFF000008);
    const Bytes bytes = font.Encode();
    // -13 is 0xFFFFFFF3, so its lowest byte comes first and the sign fills byte 3.
    EXPECT_EQ(bytes[0], 0xF3);
    EXPECT_EQ(bytes[3], 0xFF);
    // The name field takes bytes 5 to 44, so the style follows at 45, and the colour starts at 48.
    EXPECT_EQ(bytes[45], 9);
    EXPECT_EQ(bytes[48], 0x08);
    EXPECT_EQ(bytes[51], 0xFF);
    EXPECT_EQ(nbx::FontRecord::Decode(bytes), font);
}

TEST(FontRecord, LongNamesAreCutToForty) {
    nbx::FontRecord font;
    font.faceName = std::string(45, 'x');
    const std::optional<nbx::FontRecord> back = nbx::FontRecord::Decode(font.Encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->faceName, std::string(40, 'x'));
}

TEST(FontRecord, DecodeIgnoresBytesPastTheName) {
    Bytes bytes = nbx::FontRecord{}.Encode();
    // Length 7 reads "Courier" and ignores the " New" still in the field. Byte 46 lies between
    // style and colour and belongs to neither.
    bytes[4] = 7;
    bytes[46] = 0xAA;
    EXPECT_EQ(nbx::FontRecord::Decode(bytes)->faceName, "Courier");
}

TEST(FontRecord, RefusesWrongLengthsAndNameLengths) {
    const Bytes good = nbx::FontRecord{}.Encode();
    for (const std::size_t size : {0u, 16u, 51u, 53u, 64u}) {
        Bytes bytes = good;
        bytes.resize(size);
        EXPECT_FALSE(nbx::FontRecord::Decode(bytes)) << size;
    }
    Bytes longName = good;
    // 40 fills the name field exactly; 41 would run into the style byte.
    longName[4] = 40;
    EXPECT_TRUE(nbx::FontRecord::Decode(longName));
    longName[4] = 41;
    EXPECT_FALSE(nbx::FontRecord::Decode(longName));
    longName[4] = 255;
    EXPECT_FALSE(nbx::FontRecord::Decode(longName));
}

TEST(PanelsRecord, TopsThenLefts) {
    nbx::PanelsRecord panels;
    panels.tops = {2, 28, 28, 28, 0, 0, 0, -1};
    // The eight lefts start at byte 32, so 510 (0x01FE) is at 32 + 2 * 4 = 40, stored as FE 01.
    panels.lefts = {11, 11, 510, 326, 0, 0, 0, 0x01020304};
    const Bytes bytes = panels.Encode();
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[4], 28);
    EXPECT_EQ(bytes[28], 0xFF);
    EXPECT_EQ(bytes[31], 0xFF);
    EXPECT_EQ(bytes[32], 11);
    EXPECT_EQ(bytes[40], 0xFE);  // 510
    EXPECT_EQ(bytes[41], 0x01);
    EXPECT_EQ(bytes[44], 0x46);  // 326
    EXPECT_EQ(bytes[60], 0x04);
    EXPECT_EQ(bytes[63], 0x01);
    EXPECT_EQ(nbx::PanelsRecord::Decode(bytes), panels);
    for (const std::size_t size : {0u, 52u, 63u, 65u}) {
        Bytes wrong = bytes;
        wrong.resize(size);
        EXPECT_FALSE(nbx::PanelsRecord::Decode(wrong)) << size;
    }
}

TEST(PlacementRecord, LeftTopWidthHeight) {
    const nbx::PlacementRecord placement{187, 163, 798, 495};
    // 798 is 0x031E and 495 is 0x01EF, each with its low byte first.
    const Bytes expected = {187, 0, 0, 0, 163, 0, 0, 0, 0x1E, 0x03, 0, 0, 0xEF, 0x01, 0, 0};
    EXPECT_EQ(placement.Encode(), expected);
    EXPECT_EQ(nbx::PlacementRecord::Decode(expected), placement);
    // Negative positions and the largest integer must come back as they are, without clamping.
    const nbx::PlacementRecord offScreen{-1920, -5, 1, 0x7FFFFFFF};
    EXPECT_EQ(nbx::PlacementRecord::Decode(offScreen.Encode()), offScreen);
    for (const std::size_t size : {0u, 15u, 17u, 52u}) {
        Bytes wrong = expected;
        wrong.resize(size);
        EXPECT_FALSE(nbx::PlacementRecord::Decode(wrong)) << size;
    }
}

}  // namespace
