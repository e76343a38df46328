#include "platform/temp_files.h"

#include "platform/file_io.h"
#include "platform/posix_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>

namespace nbx {
namespace {

std::minstd_rand& Generator() {
    static std::minstd_rand generator;
    return generator;
}

}  // namespace

std::string WithOneTrailingSeparator(std::string folder) {
    if (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::uint32_t NextRandom() {
    // Two draws, since one gives only 31 bits.
    const auto high = static_cast<std::uint32_t>(Generator()());
    const auto low = static_cast<std::uint32_t>(Generator()());
    return high << 16 ^ low;
}

void SeedRandom() {
    Generator().seed(static_cast<std::minstd_rand::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
}

std::filesystem::path CreateTempFile(const std::filesystem::path& folder, std::string_view prefix,
                                     std::string_view suffix, std::string_view content,
                                     const std::function<std::uint32_t()>& draw) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(draw()));
        const std::filesystem::path path =
            folder / (std::string(prefix) + digits + std::string(suffix));
        FileDescriptor file(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.get() < 0) {
            if (errno == EEXIST) {
                continue;  // taken, perhaps by a planted link: other digits
            }
            ThrowSystemError("Не удалось создать файл", path, errno);
        }
        const auto fail = [&](int error) {
            ::unlink(path.c_str());
            ThrowSystemError("Не удалось записать файл", path, error);
        };
        if (const int error = WriteAll(file.get(), content)) {
            fail(error);
        }
        if (::close(file.release()) != 0) {
            fail(errno);
        }
        return path;
    }
    ThrowSystemError("Не удалось создать временный файл в", folder, EEXIST);
}

}  // namespace nbx
