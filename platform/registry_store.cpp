/*
 * Keeps keys and values in one text file that is read afresh for each operation. Opening a key
 * loads the document without a lock and copies out the values of that key. Changes go through
 * Impl::Change, which locks, reads again, lets a callback edit the document and replaces the file
 * if the callback returns true. The document it returns then refreshes the key object, so the key
 * also picks up what other processes wrote. SetAside takes the same lock but renames the file
 * instead of rewriting it.
 */
#include "platform/registry_store.h"

#include "platform/posix_file.h"
#include "platform/registry_key_parts.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

namespace nbx {
namespace {

namespace fs = std::filesystem;

// ---- keys in the file's content ----

bool InKey(const std::string& folded, const std::string& key) {
    return folded == key || (folded.size() > key.size() &&
                             folded.compare(0, key.size(), key) == 0 && folded[key.size()] == '\\');
}

// The key exists when its section does or when one of its subkeys' does.
bool KeyExists(const RegDocument& doc, const std::string& folded) {
    return std::any_of(doc.sections.begin(), doc.sections.end(), [&](const RegSection& section) {
        return InKey(section.FoldedPath(), folded);
    });
}

// Values come in file order. The result is empty for a key that exists through its subkeys alone.
std::vector<RegValue> ValuesOf(const RegDocument& doc, const std::string& folded) {
    std::vector<RegValue> values;
    for (const RegSection& section : doc.sections) {
        if (section.FoldedPath() == folded) {
            for (const RegEntry& entry : section.Entries()) {
                if (entry.value) {
                    values.push_back(*entry.value);
                }
            }
        }
    }
    return values;
}

// The reference points into doc.sections, so adding another section can invalidate it. `changed`
// is set but never cleared, which lets a caller gather the outcome of several steps in one flag.
RegSection& EnsureSection(RegDocument& doc, const std::string& path, bool& changed) {
    if (RegSection* section = doc.FindSection(FoldCase(path))) {
        return *section;
    }
    changed = true;
    return doc.sections.emplace_back(path);
}

void SetValue(RegSection& section, const RegValue& value, bool& changed) {
    if (RegEntry* entry = section.FindValue(FoldCase(value.name))) {
        // The comparison covers the kind as well as the content, so the number 1 replaces the text
        // "1". Equal data leaves `changed` alone and so spares a rewrite; the name keeps its
        // spelling in the file.
        if (entry->value->data != value.data) {
            entry->value->data = value.data;
            changed = true;
        }
    } else {
        section.AddValue(value);
        changed = true;
    }
}

// ---- the file itself ----

// Creates the missing folders above the file, private to the user.
void MakeFolders(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        return;
    }
    // The recursion ends at the first folder that exists, at the root, which is its own parent, or
    // at the empty parent of a relative path.
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        MakeFolders(parent);
    }
    // Another process may create the folder between the stat and the mkdir, so EEXIST counts as
    // success.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        ThrowSystemError("Не удалось создать папку", folder, errno);
    }
}

// The data file is replaced by rename, so its inode changes with every write;
// the lock lives on a sibling file that stays.
class WriteLock {
  public:
    explicit WriteLock(const fs::path& file) : fd_(-1) {
        const fs::path lockPath = file.string() + ".lock";
        // Without O_CLOEXEC a program started meanwhile would inherit the descriptor and could
        // hold the lock after it is closed here.
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            ThrowSystemError("Не удалось заблокировать файл", lockPath, errno);
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                // close may overwrite errno, so it is saved first. The descriptor is closed by
                // hand because a constructor that throws gets no destructor call.
                const int error = errno;
                ::close(fd_);
                ThrowSystemError("Не удалось заблокировать файл", lockPath, error);
            }
        }
    }
    // A copy would close the same descriptor a second time and let the lock go early.
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    ~WriteLock() { ::close(fd_); }  // closing releases the lock

  private:
    int fd_;
};

// Only a plain file is ever opened: a FIFO would hang the reader, and a
// device could be endless.
void CheckPlainFile(const fs::path& file, const fs::path& target) {
    struct stat info {};
    // A failing stat passes: a missing file is a normal start, and other errors are left to the
    // read that follows.
    if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        throw ForeignSettingsFile(file, "это не обычный файл");
    }
}

// The file's content read; a file that cannot be read at all is reported with
// its path. Reached through a link, it is somebody else's file, not a broken
// settings file to set aside.
RegDocument ParseFile(std::string_view content, const fs::path& file, const fs::path& target) {
    try {
        return ParseRegistryText(content);
    } catch (const MalformedRegistryText& error) {
        if (target != file) {
            throw ForeignSettingsFile(file, "ссылка ведёт к файлу \"" + target.string() +
                                                "\", который не является файлом настроек");
        }
        throw UnreadableSettingsFile(file, error.what());
    }
}

}  // namespace

ForeignSettingsFile::ForeignSettingsFile(const std::filesystem::path& path,
                                         const std::string& reason)
    : FileError("Файл настроек \"" + path.string() + "\" не используется: " + reason) {}

// The base is initialised before path_, so the message is built before the path is moved from.
UnreadableSettingsFile::UnreadableSettingsFile(std::filesystem::path path, std::string reason)
    : FileError("Файл настроек \"" + path.string() + "\" не удаётся прочитать: " + reason),
      path_(std::move(path)) {}

// Store copies and opened keys share this object, so a key stays usable after its store is gone.
// It holds the path alone, no content.
struct RegistryStore::Impl {
    fs::path file;

    // No lock is needed to read: the file is replaced by rename, so a reader gets the old text or
    // the new one whole. A missing file reads as an empty document.
    RegDocument Load() const {
        const fs::path target = FinalTarget(file);
        CheckPlainFile(file, target);
        std::optional<std::string> content = ReadFileIfExists(target);
        return content ? ParseFile(*content, file, target) : RegDocument{};
    }

    // One locked read, change and replace; the file is written only when the
    // change reports that something changed.
    RegDocument Change(const std::function<bool(RegDocument&)>& change) const {
        // The order matters. The check comes before anything is created, so a FIFO or device gets
        // no lock file, and the folders must exist before the lock file can be opened in them.
        // Lock, read and write all use the resolved target, so a link stays in place and its file
        // is the one replaced.
        const fs::path target = FinalTarget(file);
        CheckPlainFile(file, target);
        MakeFolders(FolderOf(target));
        WriteLock lock(target);
        // The read must come after the lock; a document loaded earlier could lack another
        // process's change, and writing it back would undo that change. If parsing throws, nothing
        // is written.
        std::optional<std::string> content = ReadFileIfExists(target);
        RegDocument doc = content ? ParseFile(*content, file, target) : RegDocument{};
        if (change(doc)) {
            WriteFileReplacing(target, SerializeRegistryText(doc), FileMode::OwnerOnly);
        }
        return doc;
    }
};

RegistryStore::RegistryStore(std::filesystem::path file) : impl_(std::make_shared<Impl>()) {
    impl_->file = std::move(file);
}
RegistryStore::~RegistryStore() = default;
RegistryStore::RegistryStore(const RegistryStore&) = default;
RegistryStore& RegistryStore::operator=(const RegistryStore&) = default;

std::filesystem::path RegistryStore::DefaultPath() {
    fs::path config;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as the base-directory rules say.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // An unset or empty HOME falls back to the user database, and failing that to the current
        // folder, giving "./.config".
        if (!home || !*home) {
            const passwd* user = ::getpwuid(::getuid());
            home = user ? user->pw_dir : nullptr;
        }
        config = fs::path(home && *home ? home : ".") / ".config";
    }
    return config / "Quorvane" / "Norbix.reg";
}

RegistryKey RegistryStore::Open(std::string_view keyPath, bool create) const {
    RegistryKey key(impl_, NormalisedKeyPath(keyPath));
    const std::string folded = FoldCase(key.path_);
    // The first look takes no lock, so opening an existing key creates and writes nothing.
    RegDocument doc = impl_->Load();
    key.exists_ = KeyExists(doc, folded);
    if (!key.exists_ && create) {
        doc = impl_->Change([&](RegDocument& fresh) {
            bool changed = false;
            // Another process may have added the key since the unlocked look, so it is checked
            // again under the lock.
            if (!KeyExists(fresh, folded)) {
                EnsureSection(fresh, key.path_, changed);
            }
            return changed;
        });
        key.exists_ = true;
    }
    key.values_ = ValuesOf(doc, folded);
    key.skipped_ = std::move(doc.skipped);
    return key;
}

bool RegistryStore::DeleteKey(std::string_view keyPath) const {
    const std::string folded = FoldCase(NormalisedKeyPath(keyPath));
    // Looking first avoids creating folders and a lock file when there is nothing to delete.
    if (!KeyExists(impl_->Load(), folded)) {
        return false;
    }
    bool removed = false;
    impl_->Change([&](RegDocument& doc) {
        const auto before = doc.sections.size();
        std::erase_if(doc.sections, [&](const RegSection& section) {
            return InKey(section.FoldedPath(), folded);
        });
        // The answer comes from the locked read, so it is false if another process removed the key
        // after the first look.
        removed = doc.sections.size() != before;
        return removed;
    });
    return removed;
}

std::filesystem::path RegistryStore::SetAside() const {
    const fs::path target = FinalTarget(impl_->file);
    if (target != impl_->file) {
        return {};  // the file a link leads to is never moved
    }
    CheckPlainFile(impl_->file, target);
    // WriteLock does not create folders, so a missing file has to be ruled out before the lock is
    // taken.
    if (!ReadFileIfExists(target)) {
        return {};
    }
    WriteLock lock(target);
    // Another copy may have moved or replaced the file while this one waited for the lock, so only
    // what is there now decides.
    std::optional<std::string> content = ReadFileIfExists(target);
    if (!content) {
        return {};
    }
    try {
        ParseRegistryText(*content);
        return {};
    } catch (const MalformedRegistryText&) {
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, ".broken-%Y%m%d-%H%M%S", &local);
    const std::string base = target.string() + stamp;
    fs::path aside = base;
    struct stat info {};
    // rename silently replaces an existing file, so a free name is sought first. lstat also counts
    // a dangling link as taken.
    for (int n = 2; ::lstat(aside.c_str(), &info) == 0; ++n) {
        aside = base + "-" + std::to_string(n);
    }
    if (::rename(target.c_str(), aside.c_str()) != 0) {
        ThrowSystemError("Не удалось переименовать файл", target, errno);
    }
    SyncFolder(FolderOf(target));
    return aside;
}

// The texts are checked before the file is locked, and the file is written once after the last
// value, so either the whole list is stored or none of it. If anything throws, the held values
// stay as they were.
void RegistryKey::WriteValues(const std::vector<RegValue>& values) {
    CheckStorable(values);
    if (!exists_) {
        throw FileError("Раздел \"" + path_ + "\" отсутствует в файле настроек \"" +
                        store_->file.string() + "\"");
    }
    RegDocument doc = store_->Change([&](RegDocument& fresh) {
        bool changed = false;
        // Adds the section if the key exists through subkeys alone or was deleted by another
        // process since it was opened. The reference stays good through the loop, which adds
        // values but no sections.
        RegSection& section = EnsureSection(fresh, path_, changed);
        for (const RegValue& value : values) {
            SetValue(section, value, changed);
        }
        return changed;
    });
    const std::string folded = FoldCase(path_);
    values_ = ValuesOf(doc, folded);
    skipped_ = std::move(doc.skipped);
}

bool RegistryKey::DeleteValue(std::string_view name) {
    if (!exists_) {
        return false;
    }
    const std::string folded = FoldCase(path_);
    const std::string foldedName = FoldCase(name);
    bool removed = false;
    RegDocument doc = store_->Change([&](RegDocument& fresh) {
        // Unlike a write, a delete never adds a section. `removed` doubles as the change report,
        // so a missing value leaves the file untouched, yet the held values are refreshed either
        // way.
        if (RegSection* section = fresh.FindSection(folded)) {
            removed = section->RemoveValue(foldedName);
        }
        return removed;
    });
    values_ = ValuesOf(doc, folded);
    skipped_ = std::move(doc.skipped);
    return removed;
}

}  // namespace nbx
