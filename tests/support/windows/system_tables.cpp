// The system's own code-page tables, through UTF-16.
#include "tests/support/windows/system_tables.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nbx::test {
namespace {

// ToWide and FromWide handle these two themselves, since the Win32 conversion calls do not accept
// them as code pages.
constexpr UINT kUtf16 = 1200;
constexpr UINT kUtf16BigEndian = 1201;

// iconv's "//TRANSLIT" after a name: what the code page lacks becomes its
// nearest character or "?" instead of an error.
constexpr std::string_view kTranslit = "//TRANSLIT";

// Names must match the table exactly, case included; one it does not list throws.
UINT CodePageOf(std::string_view name) {
    static const std::pair<std::string_view, UINT> kNames[] = {
        {"CP1251", 1251},   {"CP866", 866},       {"KOI8-R", 20866},
        {"UTF-8", CP_UTF8}, {"UTF-16LE", kUtf16}, {"UTF-16BE", kUtf16BigEndian},
    };
    if (name.ends_with(kTranslit)) {
        name.remove_suffix(kTranslit.size());
    }
    for (const auto& [known, codePage] : kNames) {
        if (name == known) {
            return codePage;
        }
    }
    throw std::runtime_error("no code page for " + std::string(name));
}

// Swapping twice gives the start again, so one function serves both directions: 0x0410 becomes
// 0x1004 and back.
std::wstring SwapBytes(std::wstring units) {
    for (wchar_t& unit : units) {
        unit = static_cast<wchar_t>(((unit & 0xFF) << 8) | ((unit >> 8) & 0xFF));
    }
    return units;
}

std::optional<std::wstring> ToWide(UINT codePage, std::string_view text) {
    if (codePage == kUtf16 || codePage == kUtf16BigEndian) {
        std::wstring wide(text.size() / 2, L'\0');
        std::memcpy(wide.data(), text.data(), wide.size() * 2);
        return codePage == kUtf16 ? wide : SwapBytes(wide);
    }
    const int size = static_cast<int>(text.size());
    // This first call has no buffer and only counts the units. MB_ERR_INVALID_CHARS makes
    // malformed input fail instead of being replaced.
    const int units =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    // The call also returns 0 for an empty text, which is no error here and gives an empty string.
    if (units == 0 && size != 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), units);
    return wide;
}

std::optional<std::string> FromWide(UINT codePage, const std::wstring& wide, bool translit) {
    if (codePage == kUtf16 || codePage == kUtf16BigEndian) {
        const std::wstring units = codePage == kUtf16 ? wide : SwapBytes(wide);
        return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
    }
    const int size = static_cast<int>(wide.size());
    BOOL lossy = FALSE;
    // For UTF-8 the system call demands a null pointer here and refuses WC_NO_BEST_FIT_CHARS. With
    // translit, replaced characters go unreported and near matches are allowed.
    BOOL* lossyOut = codePage == CP_UTF8 || translit ? nullptr : &lossy;
    const DWORD flags = codePage == CP_UTF8 || translit ? 0 : WC_NO_BEST_FIT_CHARS;
    const int bytes =
        ::WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, lossyOut);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(codePage, flags, wide.data(), size, text.data(), bytes, nullptr,
                          lossyOut);
    // With near matches off, a character the code page lacks becomes the default one and sets this
    // flag.
    if (lossy) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

std::optional<std::string> ConvertWithSystemTables(const char* from, const char* to,
                                                   std::string_view text) {
    // UTF-16 is the middle step. The name in `to` is looked up only once the text has been read,
    // and only a suffix on `to`, not on `from`, turns on translit.
    const std::optional<std::wstring> wide = ToWide(CodePageOf(from), text);
    return wide ? FromWide(CodePageOf(to), *wide, std::string_view(to).ends_with(kTranslit))
                : std::nullopt;
}

}  // namespace nbx::test
