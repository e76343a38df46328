#include "platform/file_io.h"

#include "platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

namespace nbx {
namespace {

// The name of the temporary file saving `target` writes first: hidden,
// beside it, with six characters that mkostemp fills in.
std::string TemporaryPattern(const std::filesystem::path& folder,
                             const std::filesystem::path& target) {
    return (folder / ("." + target.filename().string() + ".XXXXXX")).string();
}

// Writes `bytes` to a new file beside `target` that `prepare` gives its
// owner and mode, flushes it and renames it over `target`. Nothing is left
// behind on any failure: making or preparing the new file gives its error
// number (the old file untouched, so the caller may go another way), and a
// failed write, flush or rename throws FileError.
int ReplaceByNewFile(const std::filesystem::path& target, const std::filesystem::path& shown,
                     std::string_view bytes, const std::function<bool(int fd)>& prepare) {
    std::string pattern = TemporaryPattern(FolderOf(target), target);
    FileDescriptor temp(::mkostemp(pattern.data(), O_CLOEXEC));
    if (temp.get() < 0) {
        return errno;
    }
    const std::filesystem::path tempPath = pattern;
    if (!prepare(temp.get())) {
        const int error = errno;
        ::unlink(tempPath.c_str());
        return error;
    }
    const auto fail = [&](int error) {
        ::unlink(tempPath.c_str());
        ThrowSystemError("Не удалось записать файл", shown, error);
    };
    if (const int error = WriteAll(temp.get(), bytes)) {
        fail(error);
    }
    if (::fsync(temp.get()) != 0 || ::close(temp.release()) != 0) {
        fail(errno);
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        fail(errno);
    }
    return 0;
}

// Writes the file in place: space first (without changing the size), so a
// full disk is found before the old text is touched, then the bytes, the
// new length and a flush.
void WriteInPlace(const std::filesystem::path& target, const std::filesystem::path& shown,
                  std::string_view bytes) {
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.get() < 0) {
        ThrowSystemError("Не удалось записать файл", shown, errno);
    }
    if (!bytes.empty() &&
        ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        ThrowSystemError("Не удалось записать файл", shown, errno);
    }
    const char* data = bytes.data();
    off_t offset = 0;
    while (static_cast<std::size_t>(offset) < bytes.size()) {
        const ssize_t written = ::pwrite(file.get(), data + offset,
                                         bytes.size() - static_cast<std::size_t>(offset), offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowSystemError("Не удалось записать файл", shown, errno);
        }
        offset += written;
    }
    if (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0 ||
        ::fsync(file.get()) != 0) {
        ThrowSystemError("Не удалось записать файл", shown, errno);
    }
    if (::close(file.release()) != 0) {
        ThrowSystemError("Не удалось записать файл", shown, errno);
    }
}

}  // namespace

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

void SyncFolder(const std::filesystem::path& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

void RemoveLeftoverFiles(const std::filesystem::path& target) {
    const std::string prefix = "." + target.filename().string() + ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FolderOf(target), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix) ||
            !std::all_of(name.end() - 6, name.end(),
                         [](unsigned char c) { return std::isalnum(c) != 0; })) {
            continue;
        }
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid()) {
            ::unlink(entry.path().c_str());
        }
    }
}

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
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) {
        ThrowSystemError("Не удалось записать файл", requested, EISDIR);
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
    const int error = ReplaceByNewFile(target, requested, bytes, [&](int fd) {
        if (replacing) {
            // Keeps the group where the folder allows it; failing to is not an error.
            [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        return ::fchmod(fd, mode) == 0;
    });
    if (error != 0) {
        ThrowSystemError("Не удалось записать файл", requested, error);
    }
    SyncFolder(FolderOf(target));
}

void SaveFile(const std::filesystem::path& requested, std::string_view bytes) {
    const std::filesystem::path target = FinalTarget(requested);
    const std::filesystem::path folder = FolderOf(target);
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) {
        if (errno != ENOENT) {
            ThrowSystemError("Не удалось записать файл", requested, errno);
        }
        RemoveLeftoverFiles(target);
        WriteFileReplacing(target, bytes);
        return;
    }
    if (S_ISDIR(old.st_mode)) {
        ThrowSystemError("Не удалось записать файл", requested, EISDIR);
    }
    // A file marked read-only stays so, for the superuser too.
    const int refused = ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 ? errno
                        : (old.st_mode & 0222) == 0                                  ? EACCES
                                                                                     : 0;
    if (refused != 0) {
        ThrowSystemError("Не удалось записать файл", requested, refused);
    }
    RemoveLeftoverFiles(target);

    // A new file in the old one's place keeps everything only where the folder
    // takes it and the file has no other name; owner and group are tried on it.
    const bool renamed = S_ISREG(old.st_mode) && old.st_nlink == 1 &&
                         ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0 &&
                         ReplaceByNewFile(target, requested, bytes, [&](int fd) {
                             return ::fchown(fd, old.st_uid, old.st_gid) == 0 &&
                                    ::fchmod(fd, old.st_mode & 07777) == 0;
                         }) == 0;
    if (!renamed) {
        WriteInPlace(target, requested, bytes);
    }
    SyncFolder(folder);
}

}  // namespace nbx
