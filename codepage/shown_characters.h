// The characters an 8-bit document's Windows-1251 bytes stand for on the
// screen. A Windows-1251 document shows each byte's own character; a KOI8-R
// or CP866 document, held converted to Windows-1251, shows the character its
// byte has in the file's code page, so that the box drawing of a DOS table
// is drawn with real line-drawing characters and survives the round trip.
#pragma once

#include "editor/document_form.h"

#include <array>
#include <cstdint>

namespace nbx {

class ShownCharacters {
  public:
    char16_t CharacterOf(unsigned char byte) const { return characters_[byte]; }
    // The byte that shows `unit`; -1 for a character the document lacks.
    int ByteOf(char16_t unit) const { return bytes_[unit]; }

    // The table of one of the 8-bit charsets (kUtf8 gives Windows-1251's).
    static const ShownCharacters& Of(TextCharset charset);

  private:
    explicit ShownCharacters(TextCharset charset);
    std::array<char16_t, 256> characters_{};
    std::array<std::int16_t, 0x10000> bytes_{};
};

}  // namespace nbx
