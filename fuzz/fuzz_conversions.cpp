// Every conversion of the library on any text, with the round trips that
// must hold: to KOI8-R or CP866 and back gives the text again, and so does
// transliterating Russian text that holds no Latin letter.
#include "codepage/norbixcore/NorbixLib.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (nbx::lib::Koi8ToWin(nbx::lib::WinToKoi8(text)) != text ||
        nbx::lib::DosToWin(nbx::lib::WinTo866(text), false) != text) {
        std::abort();
    }
    nbx::lib::DosToWin(text, true);
    const std::string latin = nbx::lib::english(text);
    nbx::lib::Russian(text);
    bool hasLatin = false;
    for (const char c : text) {
        hasLatin |= (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    if (!hasLatin && nbx::lib::Russian(latin) != text) {
        std::abort();
    }
    return 0;
}
