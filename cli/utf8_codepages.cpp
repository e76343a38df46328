/*
 * Picks the table of characters by which a code page is converted to or from UTF-8, filling those
 * of CP866 and KOI8-R from per-byte functions.
 */
#include "cli/utf8_codepages.h"

#include "platform/oem_characters.h"

namespace nbx::cli {
namespace {

Utf8CodePage PageOf(char16_t (*character)(unsigned char)) {
    std::array<char16_t, 256> characters{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        characters[byte] = character(static_cast<unsigned char>(byte));
    }
    return Utf8CodePage(characters);
}

}  // namespace

const Utf8CodePage& CodePageCharacters(CodePage page) {
    // Both are built on the first call, whichever page is asked for, and then shared by later
    // calls.
    static const Utf8CodePage dos = PageOf(Cp866Character);
    static const Utf8CodePage koi = PageOf(Koi8rCharacter);
    switch (page) {
        case CodePage::Dos:
            return dos;
        case CodePage::Koi:
            return koi;
        case CodePage::Win:
        case CodePage::Utf8:
            break;
    }
    return Utf8CodePage::Ansi();
}

}  // namespace nbx::cli
