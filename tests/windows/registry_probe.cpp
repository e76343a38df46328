// Writes every value of the settings key into the real registry through the
// settings store, then prints what the store reads back, one value a line:
// the name, its kind as `reg query` names it, and its data as `reg query`
// shows it. tests/windows/check_registry.py compares that with `reg query`.
#include "platform/registry_store.h"
#include "settings/settings_defaults.h"

#include <cstdio>
#include <string>

namespace {

std::string Shown(const nbx::RegData& data) {
    char buffer[16];
    if (const auto* number = std::get_if<std::int32_t>(&data)) {
        std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned>(*number));
        return buffer;
    }
    if (const auto* text = std::get_if<std::string>(&data)) {
        return *text;
    }
    std::string hex;
    for (const std::uint8_t byte : std::get<std::vector<std::uint8_t>>(data)) {
        std::snprintf(buffer, sizeof buffer, "%02X", byte);
        hex += buffer;
    }
    return hex;
}

}  // namespace

int main() {
    std::vector<nbx::RegValue> values = nbx::DefaultSettings();
    std::vector<std::uint8_t> panels(64), place(16);
    for (std::size_t i = 0; i < panels.size(); ++i) {
        panels[i] = static_cast<std::uint8_t>(i * 7);
    }
    for (std::size_t i = 0; i < place.size(); ++i) {
        place[i] = static_cast<std::uint8_t>(0xF0 + i);
    }
    values.push_back({"Panels", panels});
    values.push_back({"PosData", place});
    values.push_back({"SyntaxMask", std::string("pas dfm dpr txt")});
    values.push_back({"FontExample", std::string("Съешь ещё")});

    const nbx::RegistryStore store(nbx::RegistryStore::DefaultPath());
    store.Open(nbx::kSettingsKey, true).WriteValues(values);
    const nbx::RegistryKey key = store.Open(nbx::kSettingsKey, false);
    for (const nbx::RegValue& value : key.Values()) {
        static const char* const kKinds[] = {"REG_DWORD", "REG_SZ", "REG_BINARY"};
        std::printf("%s\t%s\t%s\n", value.name.c_str(),
                    kKinds[static_cast<int>(nbx::KindOf(value.data))], Shown(value.data).c_str());
    }
    return 0;
}
