// Syntax profiles: the highlighting colours, five 8-byte records in a
// 40-byte ".syn" file of the program's folder.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace nbx {

struct SyntaxProfile {
    enum Record { kPlain = 0, kKeyword = 1, kComment = 2, kLiteral = 3, kSpare = 4 };
    // Bytes 0 to 3 of each record carry no meaning; 4 to 7 hold its colour.
    std::array<std::array<std::uint8_t, 8>, 5> records{};

    std::int32_t Colour(Record record) const;
};

// Reads the five records in order into `profile`. A short or unreadable file
// throws FileError; the records read before the failure keep their new
// bytes, the others their old ones.
void ReadSyntaxProfile(const std::filesystem::path& path, SyntaxProfile& profile);

}  // namespace nbx
