// Fixture texts in other code pages, made by the system's iconv so that the
// tests do not trust our own tables.
#pragma once

#include <string>
#include <string_view>

namespace nbx::test {

// `text` converted from one iconv encoding to another; fails the test
// (throws) when iconv cannot convert it.
std::string Iconv(const char* from, const char* to, std::string_view text);

}  // namespace nbx::test
