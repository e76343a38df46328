#include "platform/file_io.h"

#include "platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <utility>

namespace nbx {
namespace {}  // namespace

void ThrowSystemError(const char* what, const std::filesystem::path& path, int error) {
    throw FileError(std::string(what) + " \"" + path.string() + "\": " + std::strerror(error));
}

std::filesystem::path FinalTarget(std::filesystem::path path) {
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error)) {
            return path;
        }
        std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) {
            return path;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    ThrowSystemError("Не удалось записать файл", path, ELOOP);
}

int WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

bool FileExists(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

FileError TooLongError(const std::filesystem::path& path, std::size_t limit) {
    return FileError("Не удалось прочитать файл \"" + path.string() + "\": он длиннее " +
                     std::to_string(limit) + " байт");
}

std::optional<std::string> ReadFileIfExists(const std::filesystem::path& path, std::size_t limit) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        ThrowSystemError("Не удалось открыть файл", path, errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        ThrowSystemError("Не удалось прочитать файл", path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        ThrowSystemError("Не удалось прочитать файл", path, EISDIR);
    }
    std::string content;
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        if (static_cast<std::uint64_t>(info.st_size) > limit) {
            throw TooLongError(path, limit);
        }
        content.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowSystemError("Не удалось прочитать файл", path, errno);
        }
        if (got == 0) {
            break;
        }
        if (content.size() + static_cast<std::size_t>(got) > limit) {
            throw TooLongError(path, limit);
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

std::string ReadWholeFile(const std::filesystem::path& path, std::size_t limit) {
    std::optional<std::string> content = ReadFileIfExists(path, limit);
    if (!content) {
        ThrowSystemError("Не удалось открыть файл", path, ENOENT);
    }
    return std::move(*content);
}

void WriteFileReplacing(const std::filesystem::path& requested, std::string_view bytes,
                        FileMode fileMode) {
    const std::filesystem::path target = FinalTarget(requested);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }

    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) {
        ThrowSystemError("Не удалось записать файл", requested, EISDIR);
    }

    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    FileDescriptor temp(::mkostemp(pattern.data(), O_CLOEXEC));
    if (temp.get() < 0) {
        ThrowSystemError("Не удалось записать файл", requested, errno);
    }
    const std::filesystem::path tempPath = pattern;
    auto fail = [&](int error) {
        ::unlink(tempPath.c_str());
        ThrowSystemError("Не удалось записать файл", requested, error);
    };

    if (const int error = WriteAll(temp.get(), bytes)) {
        fail(error);
    }

    mode_t mode;
    if (fileMode == FileMode::OwnerOnly) {
        mode = 0600;
    } else if (replacing) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(temp.get(), mode) != 0 || ::fsync(temp.get()) != 0) {
        fail(errno);
    }
    if (replacing) {
        // Keeps the group where the folder allows it; failing to is not an error.
        [[maybe_unused]] int ignored = ::fchown(temp.get(), static_cast<uid_t>(-1), old.st_gid);
    }
    if (::close(temp.release()) != 0) {
        fail(errno);
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        fail(errno);
    }
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

}  // namespace nbx
