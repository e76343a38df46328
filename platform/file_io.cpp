#include "platform/file_io.h"

#include "platform/posix_file.h"
#include "platform/save_backup.h"
#include "platform/system_error_text.h"
#include "platform/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

namespace nbx {
namespace {

constexpr char kWriteFailed[] = "Не удалось записать файл";

// A folder that everyone may write and where only an entry's owner may
// remove it: /tmp, or a shared folder made like it.
bool SharedStickyFolder(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// A link in a shared sticky folder is trusted only when it belongs to the
// user or to the folder's owner, as the kernel's protection of such folders
// does where it is on; here it holds whether it is on or not.
void RefuseLinkOfAnotherUser(int folderFd, const struct stat& link, const char* what,
                             const std::filesystem::path& requested,
                             const std::filesystem::path& linkPath) {
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0) {
        ThrowSystemError(what, requested, errno);
    }
    if (SharedStickyFolder(folder) && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid) {
        throw FileError(std::string(what) + " \"" + requested.string() + "\": ссылка \"" +
                        linkPath.string() +
                        "\" принадлежит другому пользователю общей папки, по ней "
                        "Norbix не пишет");
    }
}

// The text of the link `name` in `folderFd`.
std::string LinkTarget(int folderFd, const std::string& name, const struct stat& link,
                       const char* what, const std::filesystem::path& requested) {
    std::string target(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
    const ssize_t got = ::readlinkat(folderFd, name.c_str(), target.data(), target.size());
    if (got < 0) {
        ThrowSystemError(what, requested, errno);
    }
    if (static_cast<std::size_t>(got) == target.size()) {
        ThrowSystemError(what, requested, ENAMETOOLONG);  // changed as it was read
    }
    target.resize(static_cast<std::size_t>(got));
    return target;
}

constexpr int kMostLinks = 40;

// Opens `folder` one name at a time, each with O_NOFOLLOW from the one
// before, so that every link on the way is judged as the final file's link
// is: a folder swapped for a link by another user of a shared folder does
// not lead the write elsewhere.
FileDescriptor OpenFolder(const std::filesystem::path& folder, const char* what,
                          const std::filesystem::path& shown) {
    std::vector<std::string> left;  // the names still to walk, the next one last
    const auto push = [&left](const std::filesystem::path& path) {
        std::vector<std::string> names;
        for (const auto& part : path.relative_path()) {
            if (!part.empty() && part != ".") {
                names.push_back(part.string());
            }
        }
        left.insert(left.end(), names.rbegin(), names.rend());
    };
    const auto start = [&](const std::filesystem::path& path) {
        FileDescriptor fd(::open(path.is_absolute() ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() < 0) {
            ThrowSystemError(what, shown, errno);
        }
        push(path);
        return fd;
    };
    FileDescriptor fd = start(folder);
    std::filesystem::path walked = folder.is_absolute() ? "/" : "";
    for (int links = 0; !left.empty();) {
        const std::string name = left.back();
        left.pop_back();
        struct stat entry {};
        if (name != ".." && ::fstatat(fd.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(entry.st_mode)) {
            if (++links > kMostLinks) {
                ThrowSystemError(what, shown, ELOOP);
            }
            RefuseLinkOfAnotherUser(fd.get(), entry, what, shown, walked / name);
            const std::filesystem::path target = LinkTarget(fd.get(), name, entry, what, shown);
            if (target.is_absolute()) {
                fd = start(target);
                walked = "/";
            } else {
                push(target);
            }
            continue;
        }
        FileDescriptor next(
            ::openat(fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            ThrowSystemError(what, shown, errno);
        }
        fd = std::move(next);
        walked /= name;
    }
    return fd;
}

[[noreturn]] void ThrowNotRegular(const char* what, const std::filesystem::path& path) {
    throw FileError(std::string(what) + " \"" + path.string() +
                    "\": это не обычный файл, а канал, устройство или сокет");
}

// What the new files of writers are called: hidden, beside the file, with a
// marker that no file of the user's own is likely to carry, and six random
// letters or digits. A long name is cut so that the whole stays within
// what a folder takes.
std::string LeftoverPrefix(const std::string& name) {
    return "." + name.substr(0, 200) + ".norbix-save.";
}

std::string RandomLetters() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string letters(6, ' ');
    for (char& letter : letters) {
        letter = kLetters[NextRandom() % (sizeof kLetters - 1)];
    }
    return letters;
}

bool IsLeftoverName(const std::string& entry, const std::string& prefix) {
    return entry.size() == prefix.size() + 6 && entry.starts_with(prefix) &&
           std::all_of(entry.end() - 6, entry.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Removes what writers killed between making their new file beside `name`
// and renaming it left there: files of this user with the writers' marker
// in their name that no living writer holds.
void RemoveLeftoverFiles(int folder, const std::string& name) {
    const std::string prefix = LeftoverPrefix(name);
    const int listed = ::dup(folder);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (dir == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return;
    }
    ::rewinddir(dir);
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsLeftoverName(entry->d_name, prefix)) {
            candidates.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string& candidate : candidates) {
        FileDescriptor file(
            ::openat(folder, candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || info.st_nlink != 1) {
            continue;
        }
        // A living writer holds its file locked from before it has a name.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        struct stat now {};
        if (::fstatat(folder, candidate.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == info.st_dev && now.st_ino == info.st_ino) {
            ::unlinkat(folder, candidate.c_str(), 0);
        }
    }
}

// A writer's new file in the folder of the file it replaces, locked for as
// long as this object lives.
struct NewFile {
    FileDescriptor file;
    FileDescriptor hold;  // the lock outlives the checked close of `file`
    std::string name;
};

// Makes the new file locked before it has a name where the file system
// allows (an unnamed file given its name afterwards), so that no cleaner
// can take it for a leftover; 0 or the system's error number.
int MakeNewFile(int folder, const std::string& target, NewFile& made) {
    const std::string prefix = LeftoverPrefix(target);
    FileDescriptor unnamed(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (unnamed.get() >= 0 && ::flock(unnamed.get(), LOCK_EX) == 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(unnamed.get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = prefix + RandomLetters();
            if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                made.file = std::move(unnamed);
                made.name = name;
                break;
            }
            if (errno != EEXIST) {
                break;  // no /proc, say: a named file as below
            }
        }
    }
    for (int attempt = 0; made.file.get() < 0 && attempt < 100; ++attempt) {
        const std::string name = prefix + RandomLetters();
        FileDescriptor named(::openat(folder, name.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (named.get() < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return errno;
        }
        ::flock(named.get(), LOCK_EX);
        made.file = std::move(named);
        made.name = name;
    }
    if (made.file.get() < 0) {
        return EEXIST;
    }
    made.hold.reset(::dup(made.file.get()));
    return 0;
}

// Gives the new file `to` the extended attributes of `from` that the user
// keeps: their own (user.*), the access control list, and the security
// labels where the system lets them be set (otherwise the new file keeps
// the label it was given). An access list that the new file took from its
// folder, where the old file had none, goes. False where an attribute
// cannot be kept.
bool CopyAttributes(int from, int to) {
    constexpr char kAcl[] = "system.posix_acl_access";
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::flistxattr(from, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) {
                break;
            }
            return false;
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(from, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
    bool hasAcl = false;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        const bool security = name.starts_with("security.");
        if (!name.starts_with("user.") && !security && name != kAcl) {
            continue;
        }
        std::vector<char> value;
        ssize_t got = -1;
        for (int attempt = 0; attempt < 4 && got < 0; ++attempt) {
            const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
            if (size < 0) {
                return false;
            }
            value.resize(static_cast<std::size_t>(size));
            got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
            if (got < 0 && errno != ERANGE) {
                return false;
            }
        }
        if (got < 0) {
            return false;
        }
        if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) {
            if (security && (errno == EPERM || errno == EACCES || errno == ENOTSUP)) {
                continue;
            }
            return false;
        }
        hasAcl = hasAcl || name == kAcl;
    }
    return hasAcl || ::fremovexattr(to, kAcl) == 0 || errno == ENODATA || errno == ENOTSUP;
}

// Writes `bytes` to a new file beside `target` that `prepare` gives its
// owner and mode, flushes it and renames it over `target`. Nothing is left
// behind on any failure: making or preparing the new file gives its error
// number (the old file untouched, so the caller may go another way), and a
// failed write, flush or rename throws FileError.
int ReplaceByNewFile(const PlacedFile& target, const std::filesystem::path& shown,
                     std::string_view bytes, const std::function<bool(int fd)>& prepare) {
    const int folder = target.folder.get();
    NewFile temp;
    if (const int error = MakeNewFile(folder, target.name, temp)) {
        return error;
    }
    if (!prepare(temp.file.get())) {
        const int error = errno != 0 ? errno : EPERM;
        ::unlinkat(folder, temp.name.c_str(), 0);
        return error;
    }
    const auto fail = [&](int error) {
        ::unlinkat(folder, temp.name.c_str(), 0);
        ThrowSystemError(kWriteFailed, shown, error);
    };
    if (const int error = WriteAll(temp.file.get(), bytes)) {
        fail(error);
    }
    if (::fsync(temp.file.get()) != 0 || ::close(temp.file.release()) != 0) {
        fail(errno);
    }
    if (::renameat(folder, temp.name.c_str(), folder, target.name.c_str()) != 0) {
        fail(errno);
    }
    return 0;
}

// Writes the file in place. Its old text goes to a backup first, so that a
// crash halfway leaves it recoverable; the disk space is taken before the
// old text is touched (without changing the size), and where the file
// system cannot take it, a failed write puts the old text back.
void WriteInPlace(const PlacedFile& target, const std::filesystem::path& shown, int current,
                  const struct stat& old, std::string_view bytes) {
    FileDescriptor file(::openat(target.folder.get(), target.name.c_str(),
                                 O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (file.get() < 0 || ::fstat(file.get(), &opened) != 0) {
        ThrowSystemError(kWriteFailed, shown, errno);
    }
    if (opened.st_dev != old.st_dev || opened.st_ino != old.st_ino) {
        throw FileError(std::string(kWriteFailed) + " \"" + shown.string() +
                        "\": его заменили другим файлом во время сохранения");
    }
    SaveBackup backup = SaveBackup::Take(current, old.st_size, shown);
    if (!bytes.empty() &&
        ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        const int error = errno;
        backup.Remove();
        ThrowSystemError(kWriteFailed, shown, error);
    }
    int error = WriteAllAt(file.get(), bytes, 0);
    if (error == 0 && (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0 ||
                       ::fsync(file.get()) != 0)) {
        error = errno;
    }
    if (error != 0) {
        if (backup.PutBack(file.get()) != 0) {
            throw FileError(std::string(kWriteFailed) + " \"" + shown.string() +
                            "\": " + SystemErrorText(error) +
                            ". Прежний текст файла сохранён в \"" + backup.path().string() + "\"");
        }
        backup.Remove();
        ThrowSystemError(kWriteFailed, shown, error);
    }
    backup.Remove();
    if (::close(file.release()) != 0) {
        ThrowSystemError(kWriteFailed, shown, errno);
    }
}

void SyncFolder(int folder) {
    ::fsync(folder);
}

// A new file at `target`, which nothing names yet.
void WriteNewFile(const PlacedFile& target, const std::filesystem::path& shown,
                  std::string_view bytes, FileMode fileMode) {
    mode_t mode = 0600;
    if (fileMode == FileMode::KeepOrDefault) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const int error =
        ReplaceByNewFile(target, shown, bytes, [&](int fd) { return ::fchmod(fd, mode) == 0; });
    if (error != 0) {
        ThrowSystemError(kWriteFailed, shown, error);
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
        SyncFolder(dir.get());
    }
}

void ThrowSystemError(const char* what, const std::filesystem::path& path, int error) {
    throw FileError(std::string(what) + " \"" + path.string() + "\": " + SystemErrorText(error));
}

PlacedFile PlaceFinalFile(const std::filesystem::path& requested, const char* what) {
    std::filesystem::path path = requested;
    for (int depth = 0; depth < kMostLinks; ++depth) {
        PlacedFile placed{OpenFolder(FolderOf(path), what, requested), path.filename().string(),
                          path};
        if (placed.name.empty() || placed.name == "." || placed.name == "..") {
            ThrowSystemError(what, requested, EISDIR);
        }
        struct stat entry {};
        if (::fstatat(placed.folder.get(), placed.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                return placed;
            }
            ThrowSystemError(what, requested, errno);
        }
        if (!S_ISLNK(entry.st_mode)) {
            return placed;
        }
        RefuseLinkOfAnotherUser(placed.folder.get(), entry, what, requested, path);
        const std::filesystem::path next =
            LinkTarget(placed.folder.get(), placed.name, entry, what, requested);
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    ThrowSystemError(what, requested, ELOOP);
}

std::filesystem::path FinalTarget(std::filesystem::path path) {
    struct stat folder {};
    if (::stat(FolderOf(path).c_str(), &folder) != 0 && errno == ENOENT) {
        return path;  // a file still to be made with its folders: no link to follow
    }
    return PlaceFinalFile(path, kWriteFailed).path;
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

int WriteAllAt(int fd, std::string_view bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                         offset + static_cast<off_t>(done));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

void ReserveStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // Opened the wrong way round: input that cannot be read, output that
        // cannot be written. The lowest free number is this one.
        const int standIn = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
        if (standIn >= 0 && standIn != fd) {
            ::close(standIn);
        }
    }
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
    // Not blocking, so that a named pipe is refused instead of waited on.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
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
    if (!S_ISREG(info.st_mode)) {
        ThrowNotRegular("Не удалось открыть файл", path);
    }
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    std::string content;
    if (info.st_size > 0) {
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
    const PlacedFile target = PlaceFinalFile(requested, kWriteFailed);
    struct stat old {};
    if (::fstatat(target.folder.get(), target.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            ThrowSystemError(kWriteFailed, requested, errno);
        }
        RemoveLeftoverFiles(target.folder.get(), target.name);
        WriteNewFile(target, requested, bytes, fileMode);
        SyncFolder(target.folder.get());
        return;
    }
    if (S_ISDIR(old.st_mode)) {
        ThrowSystemError(kWriteFailed, requested, EISDIR);
    }
    if (!S_ISREG(old.st_mode)) {
        ThrowNotRegular(kWriteFailed, requested);
    }
    const mode_t mode = fileMode == FileMode::OwnerOnly ? 0600 : old.st_mode & 07777;
    RemoveLeftoverFiles(target.folder.get(), target.name);
    const int error = ReplaceByNewFile(target, requested, bytes, [&](int fd) {
        // Keeps the group where the folder allows it; failing to is not an error.
        [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        return ::fchmod(fd, mode) == 0;
    });
    if (error != 0) {
        ThrowSystemError(kWriteFailed, requested, error);
    }
    SyncFolder(target.folder.get());
}

void SaveFile(const std::filesystem::path& requested, std::string_view bytes) {
    const PlacedFile target = PlaceFinalFile(requested, kWriteFailed);
    const int folder = target.folder.get();
    FileDescriptor current;
    struct stat old {};
    // Another save may put its new file in place between the open and the
    // look at it: then the file is opened again.
    for (int attempt = 0; attempt < 10 && (current.get() < 0 || old.st_nlink == 0); ++attempt) {
        current.reset(
            ::openat(folder, target.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (current.get() < 0) {
            if (errno != ENOENT) {
                ThrowSystemError(kWriteFailed, requested, errno);
            }
            RemoveLeftoverFiles(folder, target.name);
            WriteNewFile(target, requested, bytes, FileMode::KeepOrDefault);
            SyncFolder(folder);
            return;
        }
        if (::fstat(current.get(), &old) != 0) {
            ThrowSystemError(kWriteFailed, requested, errno);
        }
    }
    if (S_ISDIR(old.st_mode)) {
        ThrowSystemError(kWriteFailed, requested, EISDIR);
    }
    if (!S_ISREG(old.st_mode)) {
        ThrowNotRegular(kWriteFailed, requested);
    }
    // A file marked read-only stays so, for the superuser too.
    const int refused = ::faccessat(folder, target.name.c_str(), W_OK, AT_EACCESS) != 0 ? errno
                        : (old.st_mode & 0222) == 0                                     ? EACCES
                                                                                        : 0;
    if (refused != 0) {
        ThrowSystemError(kWriteFailed, requested, refused);
    }
    RemoveLeftoverFiles(folder, target.name);

    // A new file in the old one's place keeps everything only where the folder
    // takes it and the file has no other name; owner, group, attributes and
    // the exact mode are tried on it.
    const mode_t mode = old.st_mode & 07777;
    const bool renamed = old.st_nlink == 1 && ::faccessat(folder, ".", W_OK, AT_EACCESS) == 0 &&
                         ReplaceByNewFile(target, requested, bytes, [&](int fd) {
                             struct stat made {};
                             return ::fchown(fd, old.st_uid, old.st_gid) == 0 &&
                                    CopyAttributes(current.get(), fd) && ::fchmod(fd, mode) == 0 &&
                                    ::fstat(fd, &made) == 0 && (made.st_mode & 07777) == mode;
                         }) == 0;
    if (!renamed) {
        WriteInPlace(target, requested, current.get(), old, bytes);
    }
    SyncFolder(folder);
}

}  // namespace nbx
