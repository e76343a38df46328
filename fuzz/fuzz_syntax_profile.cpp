// The ".syn" reader on any file: forty bytes or more give the five records
// as the first forty bytes; a shorter file is refused with a message, the
// records before the cut read and the others as they were.
#include "platform/file_io.h"
#include "syntax/syntax_profile.h"

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path file = [] {
        std::string pattern = (fs::temp_directory_path() / "fuzz-syn-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return fs::path(pattern) / "Profile.syn";
    }();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    nbx::SyntaxProfile profile;
    for (auto& record : profile.records) {
        record.fill(0xA5);
    }
    bool refused = false;
    try {
        nbx::ReadSyntaxProfile(file, profile);
    } catch (const nbx::FileError&) {
        refused = true;
    }
    if (refused != (size < 40 || size > 4096)) {
        std::abort();
    }
    for (std::size_t i = 0; i < profile.records.size(); ++i) {
        const auto& record = profile.records[i];
        const bool read = size <= 4096 && (i + 1) * 8 <= size;
        for (std::size_t j = 0; j < record.size(); ++j) {
            if (record[j] != (read ? data[i * 8 + j] : 0xA5)) {
                std::abort();
            }
        }
    }
    return 0;
}
