// The settings store: registry keys and values. On Windows they are the
// registry's own (platform/windows/registry_store.cpp). Elsewhere they are
// kept in one text file laid out like a REGEDIT4 export (UTF-8; the layout is
// in registry_format.h). Nothing is cached between operations: a key object
// reads the file when it is opened, and every write locks the file, reads it
// again, changes it and replaces it whole, so two running copies lose none of
// each other's values and a crash never leaves a torn file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "platform/registry_format.h"

namespace nbx {

// The file cannot be parsed at all: its first non-empty line is not REGEDIT4,
// or it is not UTF-8. Nothing is ever written over such a file; see
// RegistryStore::SetAside.
class UnreadableSettingsFile : public FileError {
  public:
    UnreadableSettingsFile(std::filesystem::path path, std::string reason);
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The settings path names something that is not a settings file of ours: a
// FIFO, a device, or a link to a file that is no settings file. Such a file
// is never read whole, moved, replaced or given a lock file beside it.
class ForeignSettingsFile : public FileError {
  public:
    ForeignSettingsFile(const std::filesystem::path& path, const std::string& reason);
};

class RegistryKey;

// Key paths are "ROOT\sub\key"; the abbreviations HKCU, HKLM, HKCR, HKU and
// HKCC stand for the full root names. Paths and value names match without
// regard to letter case (Latin and Cyrillic); the file keeps the spelling that
// was written first. Texts, names and paths must be UTF-8 without line breaks,
// otherwise std::invalid_argument. Failures of the file throw FileError.
class RegistryStore {
  public:
    // On Windows `file` names no file: empty for the registry's own roots,
    // otherwise a key under HKEY_CURRENT_USER that holds a private copy of
    // the roots, each a subkey of its name (a store of its own for a test).
    explicit RegistryStore(std::filesystem::path file);
    ~RegistryStore();
    RegistryStore(const RegistryStore&);
    RegistryStore& operator=(const RegistryStore&);

    // $XDG_CONFIG_HOME/Quorvane/Norbix.reg, $XDG_CONFIG_HOME defaulting to
    // $HOME/.config; on Windows empty, the registry itself.
    static std::filesystem::path DefaultPath();

    // Reads the file and gives the key's values as they are now. A missing
    // key is created at once when `create` is true (missing folders too);
    // otherwise the key object reports Exists() false, reads nothing and
    // refuses writes with FileError. Throws UnreadableSettingsFile.
    RegistryKey Open(std::string_view keyPath, bool create) const;

    // Removes the key and all its subkeys. False when there was none.
    bool DeleteKey(std::string_view keyPath) const;

    // Moves an unreadable file out of the way, to "<name>.broken-YYYYMMDD-HHMMSS"
    // (with "-2", "-3", ... when that name is taken), and gives its new path.
    // Gives an empty path when the file is missing or readable by now (another
    // running copy set it aside first), and always on Windows. The content is
    // never deleted.
    std::filesystem::path SetAside() const;

  private:
    friend class RegistryKey;
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// An opened key: reads answer from what was read when it was opened (or by
// its last write); each write goes to the file at once.
class RegistryKey {
  public:
    bool Exists() const { return exists_; }
    const std::string& Path() const { return path_; }

    bool ValueExists(std::string_view name) const;
    std::optional<RegValueKind> KindOf(std::string_view name) const;
    // Empty when the value is missing or of another kind.
    std::optional<std::int32_t> ReadInteger(std::string_view name) const;
    std::optional<std::string> ReadString(std::string_view name) const;
    std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view name) const;
    // The key's values in file order, names as spelled in the file.
    const std::vector<RegValue>& Values() const { return values_; }
    // Lines of the whole file that are kept out of the values.
    const std::vector<SkippedLine>& SkippedLines() const { return skipped_; }

    void WriteInteger(std::string_view name, std::int32_t value);
    void WriteString(std::string_view name, std::string_view utf8);
    void WriteBinary(std::string_view name, std::span<const std::uint8_t> bytes);
    // All values in one locked read and replace of the file, in this order.
    void WriteValues(const std::vector<RegValue>& values);
    // False when there was no such value.
    bool DeleteValue(std::string_view name);

  private:
    friend class RegistryStore;
    RegistryKey(std::shared_ptr<RegistryStore::Impl> store, std::string path);
    const RegValue* Find(std::string_view name) const;

    std::shared_ptr<RegistryStore::Impl> store_;
    std::string path_;
    bool exists_ = false;
    std::vector<RegValue> values_;
    std::vector<SkippedLine> skipped_;
};

}  // namespace nbx
