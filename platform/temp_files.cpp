/*
 * Makes new files under random names and fills them before handing back the path. A name is drawn,
 * opened exclusively and drawn again if taken; a failure later on removes the file and throws, so
 * a returned path stands for a fully written, closed file.
 */
#include "platform/temp_files.h"

#include "platform/file_io.h"
#include "platform/posix_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace nbx {
std::string WithOneTrailingSeparator(std::string folder) {
    // "/tmp" and "/tmp/" both give "/tmp/"; the root "/" is emptied here and restored below.
    if (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::uint32_t NextRandom() {
    static std::random_device source;
    return static_cast<std::uint32_t>(source());
}

std::filesystem::path CreateTempFile(const std::filesystem::path& folder, std::string_view prefix,
                                     std::string_view suffix, std::string_view content,
                                     const std::function<std::uint32_t()>& draw) {
    // A separator would put the file in another folder, a NUL cut its name.
    for (const std::string_view part : {prefix, suffix}) {
        // The explicit length 2 keeps the NUL in the set.
        if (part.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
            ThrowSystemError("Не удалось создать временный файл в", folder, EINVAL);
        }
    }
    // Bounded, since a `draw` that repeats itself would otherwise loop for ever.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Eight digits and the terminating NUL.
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
        // Closed by hand because a write error may show only here; release() keeps the destructor
        // from closing the descriptor again.
        if (::close(file.release()) != 0) {
            fail(errno);
        }
        return path;
    }
    ThrowSystemError("Не удалось создать временный файл в", folder, EEXIST);
}

}  // namespace nbx
