// Every vector path of the table lookup gives the bytes the portable loop gives.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "codepage/norbixcore/tables.h"
#include "codepage/norbixcore/translate.h"
#include "tests/support/vector_paths.h"

namespace nbx::test {
namespace {

// The output is sized in full beforehand, because TranslateOn writes through a bare pointer. The
// lookup gives one byte for each byte read.
std::string TranslatedOn(VectorPath path, std::string_view text, const core::Table& table) {
    std::string out(text.size(), '\0');
    core::TranslateOn(path, reinterpret_cast<const unsigned char*>(text.data()),
                      reinterpret_cast<unsigned char*>(out.data()), text.size(), table);
    return out;
}

TEST(VectorPathsTest, EveryPathLooksUpEveryTableAsThePortableLoop) {
    const core::Table* tables[] = {&core::kWinTo866, &core::kDosToWin, &core::kWinToKoi8,
                                   &core::kKoi8ToWin, &core::kDosToWinDrawn};
    std::mt19937 random(7);
    for (const VectorPath path : VectorPathsHere()) {
        for (const core::Table* table : tables) {
            for (const std::size_t size : SizesToCompare()) {
                // From an odd address too, as a block of a file may start.
                const std::string text = RandomBytes(random, size + 1, "");
                // The text has one byte to spare, so an odd size can start one byte in and still
                // be complete: size 3 takes bytes 1 to 3 of 4. Even sizes start at 0.
                const std::string_view input = std::string_view(text).substr(size % 2, size);
                const std::string expected = TranslatedOn(VectorPath::kPortable, input, *table);
                ASSERT_EQ(TranslatedOn(path, input, *table), expected)
                    << VectorPathName(path) << ", " << size << " bytes";
                std::string inPlace(input);
                auto* bytes = reinterpret_cast<unsigned char*>(inPlace.data());
                // Source and destination are the same here. A path that loaded again a byte it had
                // already written, at an overlapping tail for instance, would translate it twice,
                // and the comparison would show it.
                core::TranslateOn(path, bytes, bytes, inPlace.size(), *table);
                ASSERT_EQ(inPlace, expected) << VectorPathName(path) << " in place, " << size;
            }
        }
    }
}

}  // namespace
}  // namespace nbx::test
