// The program's settings key and the values written on the first start.
#pragma once

#include "platform/registry_store.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace nbx {

inline constexpr char kSettingsKey[] = "HKEY_CURRENT_USER\\Software\\Quorvane\\Norbix";

// The marker that says the defaults have been written.
inline constexpr char kDefaultsMarker[] = "ins";

// The most text the recognition samples ("CP_total"), as the options offer.
inline constexpr std::int32_t kMaxSampledText = 50000;

// The 22 defaults in the order they are written ("Cp_numpart" spelled so).
const std::vector<RegValue>& DefaultSettings();

// The default of the value `name` (any letter case); nullptr when it has none.
const RegValue* DefaultSetting(std::string_view name);

}  // namespace nbx
