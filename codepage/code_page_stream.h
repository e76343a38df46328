// The code pages of norbix-tool, and the conversion of a text that comes
// block by block out of an 8-bit one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/utf8_text.h"

namespace nbx {

enum class CodePage { Win, Dos, Koi, Utf8 };

// The characters of Windows-1251, CP866 or KOI8-R, for UTF-8 both ways.
const Utf8CodePage& CodePageCharacters(CodePage page);

// Converts blocks of an 8-bit code page into another code page, UTF-8
// included, as the library's conversions do; with `drawTables` CP866's box
// characters become ASCII look-alikes, whatever the target.
class EightBitStream {
  public:
    EightBitStream(CodePage from, CodePage to, bool drawTables);

    // Appends the converted `block` to `out`.
    void Append(std::string_view block, std::string& out);

  private:
    // The library's conversion of a block between two 8-bit code pages;
    // `out` may be `in`.
    using Step = void (*)(const char* in, std::size_t size, bool drawTables, char* out);

    bool drawTables_;
    Step toWin_ = nullptr;
    Step fromWin_ = nullptr;
    // To UTF-8: the characters of the source, and the drawing of its tables.
    const Utf8CodePage* page_ = nullptr;
    Step draw_ = nullptr;
    std::string drawn_;
};

}  // namespace nbx
