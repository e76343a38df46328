// The profiles that come with the program: in the program's folder, 40
// bytes, and readable on the editor's white background.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "syntax/syntax_profile.h"

namespace nbx {
namespace {

// The build puts the profiles next to the programs, this test among them.
std::filesystem::path ProgramFolder() {
    // /proc/self/exe links to the running binary, so the folder does not depend on the directory
    // the test is started from.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// Relative luminance, from 0 for black to 1 for white. The colour is 0x00BBGGRR with red in the
// low byte, so 0xFF0000 is pure blue and gives 0.0722.
double Luminance(std::int32_t colour) {
    const auto channel = [](std::uint32_t value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const auto bgr = static_cast<std::uint32_t>(colour);
    return 0.2126 * channel(bgr & 0xFF) + 0.7152 * channel(bgr >> 8 & 0xFF) +
           0.0722 * channel(bgr >> 16 & 0xFF);
}

double ContrastOnWhite(std::int32_t colour) {
    // White has luminance 1, hence the 1.05. Black gives 1.05 / 0.05 = 21, and a ratio of 4.5
    // needs a luminance of at most about 0.183.
    return 1.05 / (Luminance(colour) + 0.05);
}

TEST(Profiles, ShippedProfilesAreReadableOnWhite) {
    std::set<std::string> contents;
    for (const char* name : {"Default.syn", "Classic.syn", "Grey.syn"}) {
        const std::filesystem::path path = ProgramFolder() / name;
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(std::filesystem::file_size(path), 40u) << name;
        SyntaxProfile profile;
        ReadSyntaxProfile(path, profile);
        for (const auto record : {SyntaxProfile::kPlain, SyntaxProfile::kKeyword,
                                  SyntaxProfile::kComment, SyntaxProfile::kLiteral}) {
            const std::int32_t colour = profile.Colour(record);
            // Luminance drops the top byte, so a system colour such as 0xFF000008 would pass the
            // contrast check as a near-black; the sign test reports it.
            EXPECT_GE(colour, 0) << name << " record " << record << ": an RGB colour";
            EXPECT_GE(ContrastOnWhite(colour), 4.5) << name << " record " << record;
        }
        std::string bytes;
        for (const auto& record : profile.records) {
            bytes.append(record.begin(), record.end());
        }
        // Profiles with equal bytes collapse into one entry, which brings the set below three.
        contents.insert(bytes);
    }
    EXPECT_EQ(contents.size(), 3u) << "each profile has colours of its own";
}

}  // namespace
}  // namespace nbx
