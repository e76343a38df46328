// The program's settings key and the values written on the first start.
#pragma once

#include "platform/registry_store.h"

#include <string_view>
#include <vector>

namespace nbx {

inline constexpr char kSettingsKey[] = "HKEY_CURRENT_USER\\Software\\Quorvane\\Norbix";

// The marker that says the defaults have been written.
inline constexpr char kDefaultsMarker[] = "ins";

// The 22 defaults in the order they are written ("Cp_numpart" spelled so).
const std::vector<RegValue>& DefaultSettings();

// The default of the value `name` (any letter case); nullptr when it has none.
const RegValue* DefaultSetting(std::string_view name);

}  // namespace nbx
