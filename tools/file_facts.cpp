/*
 * Collects the size, kind and attributes of a file: the open descriptor gives size and mode, the
 * path gives the rest, and a failed open or fstat throws FileError.
 */
#include "tools/text_stats.h"

#include "platform/file_io.h"
#include "platform/system_error_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nbx {
namespace {

[[noreturn]] void ThrowOpenError(const std::filesystem::path& path, int error) {
    throw FileError("Не удалось открыть файл \"" + path.string() + "\": " + SystemErrorText(error));
}

}  // namespace

FileFacts ReadFileFacts(const std::filesystem::path& path) {
    FileFacts facts;
    // Not blocking: a FIFO opens at once, with or without a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        ThrowOpenError(path, errno);
    }
    struct stat info {};
    const int statResult = ::fstat(fd, &info);
    // Taken before close, which may overwrite errno.
    const int statError = errno;
    ::close(fd);
    if (statResult != 0) {
        ThrowOpenError(path, statError);
    }
    facts.size = static_cast<std::uint64_t>(info.st_size);
    // A directory counts as regular here too; a FIFO, socket or device does not.
    facts.regular = S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
    facts.attributes.directory = S_ISDIR(info.st_mode);
    // Asks with the effective user and group of the process, not the real ones.
    facts.attributes.readOnly = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
    facts.attributes.hidden = path.filename().native().starts_with('.');
    // open and fstat followed a link to its target; lstat looks at the link itself.
    struct stat link {};
    facts.attributes.symbolicLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    return facts;
}

}  // namespace nbx
