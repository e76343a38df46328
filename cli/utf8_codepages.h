// The characters of the tool's code pages, for conversion to and from UTF-8.
#pragma once

#include "platform/utf8_text.h"

namespace nbx::cli {

enum class CodePage { Win, Dos, Koi, Utf8 };

// Windows-1251, CP866 or KOI8-R both ways.
const Utf8CodePage& CodePageCharacters(CodePage page);

}  // namespace nbx::cli
