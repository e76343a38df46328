// How the editor's text was obtained; one value for the whole program.
#pragma once

#include <cstdint>

namespace nbx {

enum ViewEncodingKind : std::uint8_t {
    kViewWin = 0,   // taken unchanged
    kViewKoi = 1,   // converted from KOI8-R
    kViewDos = 2,   // converted from CP866
    kViewUni = 3,   // read as UTF-16
    kViewRtf = 4,   // RTF view
    kViewHtml = 5,  // HTML view
    kViewUtf8 = 6,  // decoded from UTF-8, and saved as UTF-8 again
};

inline std::uint8_t ViewEncoding = kViewWin;
// Restored into ViewEncoding when the library reports a stopped conversion.
inline std::uint8_t SavedViewEncoding = kViewWin;

}  // namespace nbx
