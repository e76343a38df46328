// The settings store on Windows: the registry itself, through its wide
// calls. Each operation opens the key, reads or writes, and closes it again.
#include "platform/registry_store.h"

#include "platform/registry_key_parts.h"
#include "platform/windows/windows_file.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <utility>

namespace nbx {
namespace {

using windows::Narrow;
using windows::Widen;

// Closes the key when the scope ends.
class OpenedKey {
  public:
    OpenedKey() = default;
    // A copy would close the same handle a second time.
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;
    ~OpenedKey() {
        if (key_ != nullptr) {
            ::RegCloseKey(key_);
        }
    }
    // The open call stores its handle here without closing an earlier one, so each OpenedKey
    // serves a single open.
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

// Registry calls return their error code instead of setting GetLastError, so the caller passes the
// status on.
[[noreturn]] void ThrowRegistryError(const std::string& what, LSTATUS error) {
    throw FileError(what + ": " + windows::SystemMessage(static_cast<unsigned long>(error)));
}

struct KeyName {
    HKEY root;
    std::wstring subkey;
};

// The root and subkey of a normalised path, within `sandbox` when it is
// not empty: there the roots are keys of their own under
// HKEY_CURRENT_USER\<sandbox>.
KeyName Locate(const std::wstring& sandbox, const std::string& path) {
    static const std::pair<const char*, HKEY> kRoots[] = {
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},     {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {"HKEY_USERS", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    };
    // "HKEY_CURRENT_USER\Software" splits into the root name and "Software"; a path without a
    // backslash is all root name, with an empty rest.
    const std::size_t split = path.find('\\');
    const std::string rootName = path.substr(0, split);
    const std::wstring rest = split == std::string::npos ? L"" : Widen(path.substr(split + 1));
    if (!sandbox.empty()) {
        // With the sandbox "Box", "HKEY_USERS\A" becomes the subkey "Box\HKEY_USERS\A". An empty
        // rest adds no trailing backslash.
        return {HKEY_CURRENT_USER,
                sandbox + L"\\" + Widen(rootName) + (rest.empty() ? L"" : L"\\" + rest)};
    }
    for (const auto& [name, root] : kRoots) {
        if (FoldCase(rootName) == FoldCase(name)) {
            return {root, rest};
        }
    }
    throw std::invalid_argument("Недопустимый путь раздела реестра \"" + path + "\"");
}

// The key's values in the registry's order; kinds the program does not use
// are left out.
std::vector<RegValue> ReadValues(HKEY key, const std::string& path) {
    DWORD count = 0;
    DWORD longestName = 0;
    DWORD longestData = 0;
    LSTATUS status = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        &count, &longestName, &longestData, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
        ThrowRegistryError("Не удалось прочитать раздел реестра \"" + path + "\"", status);
    }
    std::vector<RegValue> values;
    // The longest name is counted in characters without its terminating null, which RegEnumValueW
    // needs room for; the longest data is counted in bytes.
    std::wstring name(longestName + 1, L'\0');
    std::vector<BYTE> data(longestData + sizeof(wchar_t));
    for (DWORD index = 0; index < count; ++index) {
        // Both lengths go in as the buffer's capacity and come back as the value's actual size, so
        // they are set afresh for each value.
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = REG_NONE;
        status = ::RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(),
                                 &dataSize);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;  // another writer removed values meanwhile
        }
        // This includes ERROR_MORE_DATA, when a value outgrew the buffers after they were
        // measured.
        if (status != ERROR_SUCCESS) {
            ThrowRegistryError("Не удалось прочитать раздел реестра \"" + path + "\"", status);
        }
        RegValue value{Narrow(std::wstring_view(name.data(), nameLength)), {}};
        // A REG_DWORD of any other size matches no branch below either and is left out.
        if (type == REG_DWORD && dataSize == sizeof(std::int32_t)) {
            std::int32_t number = 0;
            std::memcpy(&number, data.data(), sizeof number);
            value.data = number;
        } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
            // The size is in bytes; the division drops an odd last byte, so 5 bytes give 2
            // characters.
            std::wstring_view text(reinterpret_cast<const wchar_t*>(data.data()),
                                   dataSize / sizeof(wchar_t));
            // The stored size counts the terminating null if the writer included it, and the
            // registry does not insist on one. "ab" stored in 6 bytes gives 3 characters, trimmed
            // to 2; without a terminator nothing is trimmed.
            while (!text.empty() && text.back() == L'\0') {
                text.remove_suffix(1);
            }
            value.data = Narrow(text);
        } else if (type == REG_BINARY) {
            // The buffer fits the longest value of the key, so only the first dataSize bytes
            // belong to this one.
            value.data = std::vector<std::uint8_t>(data.begin(), data.begin() + dataSize);
        } else {
            continue;
        }
        values.push_back(std::move(value));
    }
    return values;
}

// The alternative held by value.data picks the registry type: a number REG_DWORD, a string REG_SZ,
// bytes REG_BINARY. An existing value of that name is overwritten, its type included.
void WriteValue(HKEY key, const std::string& path, const RegValue& value) {
    const std::wstring name = Widen(value.name);
    LSTATUS status = ERROR_SUCCESS;
    if (const auto* number = std::get_if<std::int32_t>(&value.data)) {
        status = ::RegSetValueExW(key, name.c_str(), 0, REG_DWORD,
                                  reinterpret_cast<const BYTE*>(number), sizeof *number);
    } else if (const auto* text = std::get_if<std::string>(&value.data)) {
        const std::wstring wide = Widen(*text);
        // The size is in bytes and counts the terminating null: "ab" takes (2 + 1) * 2 = 6.
        status = ::RegSetValueExW(key, name.c_str(), 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(wide.c_str()),
                                  static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    } else {
        const auto& bytes = std::get<std::vector<std::uint8_t>>(value.data);
        status = ::RegSetValueExW(key, name.c_str(), 0, REG_BINARY, bytes.data(),
                                  static_cast<DWORD>(bytes.size()));
    }
    if (status != ERROR_SUCCESS) {
        ThrowRegistryError(
            "Не удалось записать параметр \"" + value.name + "\" в раздел \"" + path + "\"",
            status);
    }
}

}  // namespace

// Shared by the store, its copies and the keys it opens. It holds the sandbox name but no open
// handle, so a RegistryKey can reopen its path later.
struct RegistryStore::Impl {
    std::wstring sandbox;

    // Opens the key; false when it is missing and `create` is false.
    bool OpenKey(const std::string& path, bool create, REGSAM access, OpenedKey& key) const {
        const KeyName name = Locate(sandbox, path);
        // RegCreateKeyExW opens a key that exists already and makes missing parent keys too, so
        // `create` suits both cases.
        const LSTATUS status =
            create ? ::RegCreateKeyExW(name.root, name.subkey.c_str(), 0, nullptr,
                                       REG_OPTION_NON_VOLATILE, access, nullptr, key.out(), nullptr)
                   : ::RegOpenKeyExW(name.root, name.subkey.c_str(), 0, access, key.out());
        if (status == ERROR_FILE_NOT_FOUND && !create) {
            return false;
        }
        // Other failures, such as denied access, throw, so false means just that the key is
        // missing.
        if (status != ERROR_SUCCESS) {
            ThrowRegistryError("Не удалось открыть раздел реестра \"" + path + "\"", status);
        }
        return true;
    }
};

RegistryStore::RegistryStore(std::filesystem::path file) : impl_(std::make_shared<Impl>()) {
    // The path serves as the name of the sandbox key, not as a file; an empty one selects the real
    // roots.
    impl_->sandbox = file.native();
}
RegistryStore::~RegistryStore() = default;
RegistryStore::RegistryStore(const RegistryStore&) = default;
RegistryStore& RegistryStore::operator=(const RegistryStore&) = default;

std::filesystem::path RegistryStore::DefaultPath() {
    return {};
}

// The result is a snapshot: the values are read here and the handle is closed on return. A missing
// key, when `create` is false, comes back with exists_ false and no values read.
RegistryKey RegistryStore::Open(std::string_view keyPath, bool create) const {
    RegistryKey key(impl_, NormalisedKeyPath(keyPath));
    OpenedKey opened;
    key.exists_ = impl_->OpenKey(key.path_, create, KEY_READ, opened);
    if (key.exists_) {
        key.values_ = ReadValues(opened.get(), key.path_);
    }
    return key;
}

bool RegistryStore::DeleteKey(std::string_view keyPath) const {
    const std::string path = NormalisedKeyPath(keyPath);
    const KeyName name = Locate(impl_->sandbox, path);
    // Given a subkey, this removes that key itself with all its values and subkeys.
    const LSTATUS status = ::RegDeleteTreeW(name.root, name.subkey.c_str());
    if (status == ERROR_FILE_NOT_FOUND) {
        return false;
    }
    if (status != ERROR_SUCCESS) {
        ThrowRegistryError("Не удалось удалить раздел реестра \"" + path + "\"", status);
    }
    return true;
}

std::filesystem::path RegistryStore::SetAside() const {
    return {};  // the registry is never a file to set aside
}

void RegistryKey::WriteValues(const std::vector<RegValue>& values) {
    // Comes before the key is opened, so if it throws, nothing has been written.
    CheckStorable(values);
    if (!exists_) {
        throw FileError("Раздел \"" + path_ + "\" отсутствует в реестре");
    }
    OpenedKey key;
    // Created again when another program removed it meanwhile, as the file
    // store adds its section back.
    store_->OpenKey(path_, true, KEY_READ | KEY_SET_VALUE, key);
    // Values of the key that are not in the list stay as they are. If one write throws, the
    // earlier ones remain in the registry and values_ is not refreshed.
    for (const RegValue& value : values) {
        WriteValue(key.get(), path_, value);
    }
    // Read back, which is why KEY_READ is asked for above, so that values_ also shows what other
    // programs changed since the last read.
    values_ = ReadValues(key.get(), path_);
}

bool RegistryKey::DeleteValue(std::string_view name) {
    if (!exists_) {
        return false;
    }
    OpenedKey key;
    // The key has gone since it was opened, so the remembered values go too. exists_ stays true,
    // and a later WriteValues creates the key again.
    if (!store_->OpenKey(path_, false, KEY_READ | KEY_SET_VALUE, key)) {
        values_.clear();
        return false;
    }
    const LSTATUS status = ::RegDeleteValueW(key.get(), Widen(name).c_str());
    // A value already absent is no error: values_ is still refreshed, and the result is false.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        ThrowRegistryError("Не удалось удалить параметр \"" + std::string(name) + "\"", status);
    }
    values_ = ReadValues(key.get(), path_);
    return status == ERROR_SUCCESS;
}

}  // namespace nbx
