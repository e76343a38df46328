// C++ view of libNorbixCore: std::string in, std::string out, and the
// library's string released in every case.
#ifndef NORBIX_LIB_HPP
#define NORBIX_LIB_HPP

#include <new>
#include <string>
#include <string_view>

#include "codepage/norbixcore/NorbixLib.h"

namespace nbx::lib {

namespace detail {

// Copies a library result and frees it, also when the copy throws. A NULL
// result means the library ran out of memory.
inline std::string Take(NbxText text) {
    struct Release {
        NbxText text;
        ~Release() { NbxFree(text); }
    } release{text};
    if (text.data == nullptr) {
        throw std::bad_alloc();
    }
    return std::string(text.data, text.size);
}

}  // namespace detail

inline std::string WinTo866(std::string_view text) {
    return detail::Take(::WinTo866(text.data(), text.size()));
}

inline std::string WinToKoi8(std::string_view text) {
    return detail::Take(::WinToKoi8(text.data(), text.size()));
}

inline std::string Koi8ToWin(std::string_view text) {
    return detail::Take(::Koi8ToWin(text.data(), text.size()));
}

inline std::string DosToWin(std::string_view text, bool drawTables) {
    return detail::Take(::DosToWin(text.data(), text.size(), drawTables ? 1 : 0));
}

inline std::string english(std::string_view text) {
    return detail::Take(::english(text.data(), text.size()));
}

inline std::string Russian(std::string_view text) {
    return detail::Take(::Russian(text.data(), text.size()));
}

}  // namespace nbx::lib

#endif  // NORBIX_LIB_HPP
