/*
 * Loads a colour profile from disk and assembles colours from it. ReadSyntaxProfile fills the
 * caller's records in place, and Colour decodes one of them anew on each call.
 */
#include "syntax/syntax_profile.h"

#include "platform/file_io.h"

#include <algorithm>

namespace nbx {

std::int32_t SyntaxProfile::Colour(Record record) const {
    const auto& bytes = records[record];
    // Byte 4 is the lowest: 01 02 03 00 gives 0x00030201.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(bytes[4]) | static_cast<std::uint32_t>(bytes[5]) << 8 |
        static_cast<std::uint32_t>(bytes[6]) << 16 | static_cast<std::uint32_t>(bytes[7]) << 24);
}

void ReadSyntaxProfile(const std::filesystem::path& path, SyntaxProfile& profile) {
    // Forty bytes are read; a file far longer is no profile (or no file).
    constexpr std::size_t kLongestProfile = 4096;
    const std::string content = ReadWholeFile(path, kLongestProfile);
    std::size_t offset = 0;
    for (auto& record : profile.records) {
        // With 20 bytes, two records are copied and the third, which needs 24, throws. Bytes after
        // the fortieth are ignored.
        if (content.size() < offset + record.size()) {
            throw FileError("Не удалось прочитать файл \"" + path.string() +
                            "\": файл короче 40 байт");
        }
        std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(offset), record.size(),
                    record.begin());
        offset += record.size();
    }
}

}  // namespace nbx
