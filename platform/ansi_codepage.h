// The 8-bit code page of the program, always Windows-1251 whatever the locale.
// The document is 8-bit text; the widgets show Unicode. This mapping is where
// the two meet, and it is a bijection on the 256 bytes (the unassigned byte
// 98h stands for U+0098), so any file survives being shown and saved.
#pragma once

#include <cstdint>

namespace nbx::ansi {

// The code point that the byte stands for.
char16_t ToUnicode(unsigned char byte);

// The byte for a UTF-16 unit; '?' (the code page's default character) for a
// unit that Windows-1251 lacks, surrogates included.
unsigned char FromUnicode(char16_t unit);

}  // namespace nbx::ansi
