/*
 * Answers questions about an opened key from the values it holds in memory, and turns typed writes
 * into value lists. Lookups go through Find, which compares folded names, so a read never touches
 * the file and may be older than it. The typed writers all pass through WriteValues, which checks
 * the texts, changes the file and refreshes the held values. Bad paths and texts are reported as
 * std::invalid_argument.
 */
#include "platform/registry_key_parts.h"
#include "platform/registry_store.h"

#include <stdexcept>
#include <utility>

namespace nbx {
namespace {

void CheckText(std::string_view text, const char* what) {
    if (!IsStorableText(text)) {
        throw std::invalid_argument(std::string(what) +
                                    " должен быть текстом UTF-8 без переводов строки");
    }
}

}  // namespace

// A path that names no key becomes an exception here, so callers use the result unchecked:
// "HKCU\App\" comes back as "HKEY_CURRENT_USER\App".
std::string NormalisedKeyPath(std::string_view path) {
    std::optional<std::string> normal = NormaliseKeyPath(path);
    if (!normal) {
        throw std::invalid_argument("Недопустимый путь раздела реестра \"" + std::string(path) +
                                    "\"");
    }
    return *normal;
}

// The first bad name or text throws, which refuses the whole list. Integers and bytes can hold
// anything, so for them the name alone is checked.
void CheckStorable(const std::vector<RegValue>& values) {
    for (const RegValue& value : values) {
        CheckText(value.name, "Имя параметра");
        if (const auto* text = std::get_if<std::string>(&value.data)) {
            CheckText(*text, "Значение параметра");
        }
    }
}

RegistryKey::RegistryKey(std::shared_ptr<RegistryStore::Impl> store, std::string path)
    : store_(std::move(store)), path_(std::move(path)) {}

// The pointer leads into values_, which a write or a delete replaces, so it must not be kept
// across one.
const RegValue* RegistryKey::Find(std::string_view name) const {
    const std::string folded = FoldCase(name);
    for (const RegValue& value : values_) {
        if (FoldCase(value.name) == folded) {
            return &value;
        }
    }
    return nullptr;
}

bool RegistryKey::ValueExists(std::string_view name) const {
    return Find(name) != nullptr;
}

std::optional<RegValueKind> RegistryKey::KindOf(std::string_view name) const {
    const RegValue* value = Find(name);
    if (!value) {
        return std::nullopt;
    }
    // The member of the same name hides the free function, hence the qualifier.
    return nbx::KindOf(value->data);
}

// Kinds are not converted: the text "10" gives nothing here, just as a missing value does.
std::optional<std::int32_t> RegistryKey::ReadInteger(std::string_view name) const {
    const RegValue* value = Find(name);
    if (!value || !std::holds_alternative<std::int32_t>(value->data)) {
        return std::nullopt;
    }
    return std::get<std::int32_t>(value->data);
}

std::optional<std::string> RegistryKey::ReadString(std::string_view name) const {
    const RegValue* value = Find(name);
    if (!value || !std::holds_alternative<std::string>(value->data)) {
        return std::nullopt;
    }
    return std::get<std::string>(value->data);
}

std::optional<std::vector<std::uint8_t>> RegistryKey::ReadBinary(std::string_view name) const {
    const RegValue* value = Find(name);
    if (!value || !std::holds_alternative<std::vector<std::uint8_t>>(value->data)) {
        return std::nullopt;
    }
    return std::get<std::vector<std::uint8_t>>(value->data);
}

void RegistryKey::WriteInteger(std::string_view name, std::int32_t value) {
    WriteValues({RegValue{std::string(name), value}});
}

void RegistryKey::WriteString(std::string_view name, std::string_view utf8) {
    WriteValues({RegValue{std::string(name), std::string(utf8)}});
}

void RegistryKey::WriteBinary(std::string_view name, std::span<const std::uint8_t> bytes) {
    WriteValues(
        {RegValue{std::string(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end())}});
}

}  // namespace nbx
