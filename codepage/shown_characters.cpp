/*
 * Builds, for each 8-bit charset, a table from Windows-1251 byte to shown character and its
 * reverse. The constructor finds the file's byte for each of the 256 values, then looks up that
 * byte's character in the file's code page. Of creates the three tables and hands out references
 * to them.
 */
#include "codepage/shown_characters.h"

#include "codepage/norbixcore/NorbixLib.h"
#include "codepage/norbixcore/NorbixLib.hpp"
#include "platform/ansi_codepage.h"
#include "platform/oem_characters.h"

#include <string>

namespace nbx {

ShownCharacters::ShownCharacters(TextCharset charset) {
    std::string bytes(256, '\0');
    for (int byte = 0; byte < 256; ++byte) {
        bytes[static_cast<std::size_t>(byte)] = static_cast<char>(byte);
    }
    // Each Windows-1251 byte back to the file's byte, by the library's own
    // pairing, quietly: this is no conversion the user watches.
    std::string fileBytes = bytes;
    if (charset == TextCharset::kAnsiShownAsDos || charset == TextCharset::kAnsiShownAsKoi) {
        SetShowProgress(0);
        fileBytes =
            charset == TextCharset::kAnsiShownAsDos ? lib::WinTo866(bytes) : lib::WinToKoi8(bytes);
        SetShowProgress(1);
    }
    // Zero is a real byte, so characters without one need -1; the loop below then overwrites the
    // entries that have a byte.
    bytes_.fill(-1);
    for (int byte = 0; byte < 256; ++byte) {
        const auto file = static_cast<unsigned char>(fileBytes[static_cast<std::size_t>(byte)]);
        const char16_t character = charset == TextCharset::kAnsiShownAsDos ? Cp866Character(file)
                                   : charset == TextCharset::kAnsiShownAsKoi
                                       ? Koi8rCharacter(file)
                                       : ansi::ToUnicode(file);
        characters_[static_cast<std::size_t>(byte)] = character;
        // Should two bytes show the same character, the higher one is kept for the way back.
        bytes_[character] = static_cast<std::int16_t>(byte);
    }
}

const ShownCharacters& ShownCharacters::Of(TextCharset charset) {
    // The first call builds all three tables, whichever is asked for; they then last for the rest
    // of the program.
    static const ShownCharacters win(TextCharset::kAnsi);
    static const ShownCharacters dos(TextCharset::kAnsiShownAsDos);
    static const ShownCharacters koi(TextCharset::kAnsiShownAsKoi);
    switch (charset) {
        case TextCharset::kAnsiShownAsDos:
            return dos;
        case TextCharset::kAnsiShownAsKoi:
            return koi;
        default:
            return win;
    }
}

}  // namespace nbx
