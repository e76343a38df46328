// The 8-bit code page of the program, always Windows-1251 whatever the locale.
// The document is 8-bit text; the widgets show Unicode. This mapping is where
// the two meet, and it is a bijection on the 256 bytes (the unassigned byte
// 98h stands for U+0098), so any file survives being shown and saved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nbx::ansi {

// The code point that the byte stands for.
char16_t ToUnicode(unsigned char byte);

// The byte for a UTF-16 unit; '?' (the code page's default character) for a
// unit that Windows-1251 lacks, surrogates included.
unsigned char FromUnicode(char16_t unit);

// The code page's case mapping: ASCII letters and the Cyrillic pairs of
// Windows-1251 (А..Я and а..я, Ё, Ђ, Ѓ, Є, Ѕ, І, Ї, Ј, Љ, Њ, Ћ, Ќ, Ў, Џ, Ґ and
// their small forms). Every other byte maps to itself, µ included, whose
// capital the code page lacks.
unsigned char ToUpper(unsigned char byte);
unsigned char ToLower(unsigned char byte);

// The whole text mapped byte by byte.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

// True for the bytes that stand for letters (with or without case).
bool IsLetter(unsigned char byte);

}  // namespace nbx::ansi
