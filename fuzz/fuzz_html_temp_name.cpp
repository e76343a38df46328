// The HTML view's temporary file, named after the document: whatever the
// name, the file is made in the temporary folder and nowhere else, holds
// the page and only its owner may read it; or the name is refused.
#include "platform/file_io.h"
#include "platform/temp_files.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "fuzz-html-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        fs::create_directory(fs::path(pattern) / "in");
        return fs::path(pattern) / "in";
    }();
    if (size == 0) {
        return 0;
    }
    // The first byte is the length of the name; the rest of the input the page.
    const std::size_t nameLength = std::min<std::size_t>(data[0], size - 1);
    const std::string name(reinterpret_cast<const char*>(data) + 1, nameLength);
    const std::string page(reinterpret_cast<const char*>(data) + 1 + nameLength,
                           size - 1 - nameLength);
    try {
        const fs::path made = nbx::CreateTempFile(folder, name, ".htm", page);
        struct stat info {};
        if (made.parent_path() != folder || made.filename().string().rfind(name, 0) != 0 ||
            ::lstat(made.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            (info.st_mode & 07777) != 0600 || nbx::ReadWholeFile(made) != page) {
            std::abort();
        }
        ::unlink(made.c_str());
    } catch (const nbx::FileError&) {
        // Refused: a name no file in the folder can have.
        if (name.find_first_of(std::string("/\0", 2)) == std::string::npos &&
            name.size() + 12 <= 255) {
            std::abort();
        }
    }
    if (!fs::is_empty(folder) ||
        std::distance(fs::directory_iterator(folder.parent_path()), {}) != 1) {
        std::abort();  // a file made outside its folder
    }
    return 0;
}
