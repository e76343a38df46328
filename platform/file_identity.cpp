/*
 * Packs one stat() result into a value that callers can compare to notice a changed or replaced
 * file.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

namespace nbx {

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    // Seconds are widened to 64 bits before multiplying: 2 s and 5 ns give 2'000'000'005.
    return FileIdentity{
        static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
        static_cast<std::uint64_t>(status.st_size),
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

}  // namespace nbx
