#include "platform/save_backup.h"

#include "platform/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace nbx {
namespace {

constexpr char kNoBackup[] = "Не удалось сохранить прежний текст файла перед записью на место";

// A copy is called `KEY-name`, its note `KEY.path`, KEY eight hexadecimal
// digits: the folder's listing shows which file each copy was.
constexpr std::size_t kKeyLength = 8;
constexpr char kNoteSuffix[] = ".path";

// Past this age a copy without a note, or a note without a copy, is no
// save's that is still under way.
constexpr std::time_t kSettledSeconds = 60;

bool IsKey(std::string_view text) {
    return text.size() == kKeyLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(c) != 0; });
}

void MakeFolders(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        ThrowSystemError(kNoBackup, folder, error.value());
    }
    ::chmod(folder.c_str(), 0700);
}

// Copies `size` bytes from the start of `from` to the start of `to`; the
// system's error number, or 0.
int CopyBytes(int from, int to, off_t size) {
    std::vector<char> buffer(std::size_t{1} << 20);
    for (off_t at = 0; at < size;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<off_t>(size - at, static_cast<off_t>(buffer.size())));
        const ssize_t got = ::pread(from, buffer.data(), want, at);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            return EIO;  // shorter than it was a moment ago
        }
        if (const int error = WriteAllAt(
                to, std::string_view(buffer.data(), static_cast<std::size_t>(got)), at)) {
            return error;
        }
        at += got;
    }
    return 0;
}

}  // namespace

std::filesystem::path BackupFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::filesystem::path root;
    if (state != nullptr && *state == '/') {
        root = state;
    } else {
        const char* home = std::getenv("HOME");
        root = std::filesystem::path(home != nullptr ? home : "/") / ".local" / "state";
    }
    return root / "norbix" / "backup";
}

SaveBackup SaveBackup::Take(int source, off_t size, const std::filesystem::path& original) {
    const std::filesystem::path folder = BackupFolder();
    MakeFolders(folder);
    SaveBackup backup;
    std::string key;
    for (int attempt = 0; attempt < 100 && backup.file_.get() < 0; ++attempt) {
        char digits[kKeyLength + 1];
        std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(NextRandom()));
        key = digits;
        // A long name is cut, so that the key and it stay within a name's length.
        backup.copy_ = folder / (key + "-" + original.filename().string().substr(0, 200));
        backup.file_.reset(
            ::open(backup.copy_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (backup.file_.get() < 0 && errno != EEXIST) {
            ThrowSystemError(kNoBackup, backup.copy_, errno);
        }
    }
    if (backup.file_.get() < 0) {
        ThrowSystemError(kNoBackup, folder, EEXIST);
    }
    ::flock(backup.file_.get(), LOCK_EX);
    backup.size_ = size;
    backup.note_ = folder / (key + kNoteSuffix);
    bool noted = false;
    const auto fail = [&](int error) {
        ::unlink(backup.copy_.c_str());
        if (noted) {
            ::unlink(backup.note_.c_str());
        }
        ThrowSystemError(kNoBackup, backup.copy_, error);
    };
    if (const int error = CopyBytes(source, backup.file_.get(), size)) {
        fail(error);
    }
    if (::fsync(backup.file_.get()) != 0) {
        fail(errno);
    }
    FileDescriptor note(
        ::open(backup.note_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (note.get() < 0) {
        fail(errno);
    }
    noted = true;
    std::error_code noFolder;
    const std::filesystem::path whole = std::filesystem::absolute(original, noFolder);
    const std::string where = (noFolder ? original : whole).string() + "\n";
    if (const int error = WriteAll(note.get(), where)) {
        fail(error);
    }
    if (::fsync(note.get()) != 0) {
        fail(errno);
    }
    SyncFolder(folder);
    return backup;
}

int SaveBackup::PutBack(int target) const {
    if (const int error = CopyBytes(file_.get(), target, size_)) {
        return error;
    }
    if (::ftruncate(target, size_) != 0 || ::fsync(target) != 0) {
        return errno;
    }
    return 0;
}

void SaveBackup::Remove() {
    ::unlink(copy_.c_str());
    ::unlink(note_.c_str());
    file_.reset();
}

std::vector<InterruptedSave> InterruptedSaves() {
    const std::filesystem::path folder = BackupFolder();
    std::vector<InterruptedSave> saves;
    std::error_code error;
    std::vector<std::filesystem::path> notes;
    std::vector<std::string> keys;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == kKeyLength + sizeof kNoteSuffix - 1 && name.ends_with(kNoteSuffix) &&
            IsKey(std::string_view(name).substr(0, kKeyLength))) {
            notes.push_back(entry.path());
        }
        if (name.size() <= kKeyLength + 1 || name[kKeyLength] != '-' ||
            !IsKey(std::string_view(name).substr(0, kKeyLength))) {
            continue;
        }
        keys.push_back(name.substr(0, kKeyLength));
        FileDescriptor copy(::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (copy.get() < 0 || ::fstat(copy.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            ::flock(copy.get(), LOCK_SH | LOCK_NB) != 0) {
            continue;  // a save still under way holds its copy
        }
        // The note is written whole, ending in a line break, once the copy is
        // whole and before the file is touched: without such a note the file
        // is as it was, and the copy a part or of no use.
        const std::filesystem::path note = folder / (name.substr(0, kKeyLength) + kNoteSuffix);
        std::optional<std::string> where;
        try {
            where = ReadFileIfExists(note, 1 << 16);
        } catch (const FileError&) {
            where = "\n";  // the copy is named all the same
        }
        if (!where || !where->ends_with('\n')) {
            // A save may have made its copy a moment ago and not yet locked it.
            if (std::time(nullptr) - info.st_mtime > kSettledSeconds) {
                ::unlink(entry.path().c_str());
            }
            continue;
        }
        saves.push_back({where->substr(0, where->find('\n')), entry.path()});
    }
    // A note whose copy the user has removed goes too.
    for (const std::filesystem::path& note : notes) {
        if (std::find(keys.begin(), keys.end(), note.filename().string().substr(0, kKeyLength)) ==
            keys.end()) {
            struct stat info {};
            if (::lstat(note.c_str(), &info) == 0 &&
                std::time(nullptr) - info.st_mtime > kSettledSeconds) {
                ::unlink(note.c_str());
            }
        }
    }
    std::sort(saves.begin(), saves.end(),
              [](const InterruptedSave& a, const InterruptedSave& b) { return a.copy < b.copy; });
    return saves;
}

std::string InterruptedSavesMessage(const std::vector<InterruptedSave>& saves) {
    if (saves.empty()) {
        return {};
    }
    std::string message =
        "Сохранение файла было прервано, и файл мог остаться недописанным. Его прежний текст "
        "сохранён:\n";
    for (const InterruptedSave& save : saves) {
        message += "\n\"" + save.copy.string() + "\"";
        if (!save.original.empty()) {
            message += " — прежний текст файла \"" + save.original.string() + "\"";
        }
    }
    message += "\n\nСравните файлы и удалите копию, когда она станет не нужна.";
    return message;
}

}  // namespace nbx
