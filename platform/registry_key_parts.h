// What the two settings stores share behind registry_store.h: the checks of
// key paths and values, made before either store is touched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_format.h"

namespace nbx {

// The canonical spelling of `path` (NormaliseKeyPath); std::invalid_argument
// for a path that names no key.
std::string NormalisedKeyPath(std::string_view path);

// std::invalid_argument unless every name and text of `values` can be stored.
void CheckStorable(const std::vector<RegValue>& values);

}  // namespace nbx
