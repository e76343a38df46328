// Conversions by the system's own code-page tables, where there is no iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nbx::test {

// `text` from one code page to another, named as iconv names them ("CP1251",
// "CP866", "KOI8-R", "UTF-8", "UTF-16LE"); nothing when a character of the
// text is missing from either.
std::optional<std::string> ConvertWithSystemTables(const char* from, const char* to,
                                                   std::string_view text);

}  // namespace nbx::test
