// Temporary files with a name of the documented form (prefix, eight
// hexadecimal digits, suffix) that nobody else can have prepared: each is
// created exclusively, never through a symbolic link, readable by its owner
// only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace nbx {

// `folder` ending in exactly one separator.
std::string WithOneTrailingSeparator(std::string folder);

// A number from the system's random source, so that no other user can
// foresee the name of a temporary file and take it first.
std::uint32_t NextRandom();

// Creates `folder`/`prefix`XXXXXXXX`suffix` holding `content`, drawing new
// digits from `draw` while the name is taken, and returns its path. Throws
// FileError, also for a prefix or suffix holding "/" or a NUL.
std::filesystem::path CreateTempFile(const std::filesystem::path& folder, std::string_view prefix,
                                     std::string_view suffix, std::string_view content,
                                     const std::function<std::uint32_t()>& draw = NextRandom);

}  // namespace nbx
