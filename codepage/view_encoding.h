// How the editor's text was obtained from the document's file; the document
// (nbx::Document) holds one of these.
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

}  // namespace nbx
