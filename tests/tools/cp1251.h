// Fixture texts are written in UTF-8 and turned into the editor's
// Windows-1251 bytes by the system's iconv, not by our own tables.
#pragma once

#include <string>

#include "tests/support/iconv_text.h"

namespace nbx::test {

inline std::string Cp1251(const char* utf8) {
    return Iconv("UTF-8", "CP1251", utf8);
}

}  // namespace nbx::test
