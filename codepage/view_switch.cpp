#include "codepage/view_switch.h"

#include "codepage/detector.h"
#include "codepage/norbixcore/NorbixLib.hpp"
#include "codepage/view_encoding.h"

namespace nbx {

ViewSwitch PlanViewSwitch(int tag, std::uint8_t v) {
    switch (tag) {
        case kCp866:  // "Dos866": any other view than WIN and DOS is left as if it were KOI
            if (v == kViewDos) {
                return {{}, kViewDos, false, true};
            }
            if (v == kViewWin) {
                return {{Conversion::DosToWin}, kViewDos, true, false};
            }
            return {{Conversion::WinToKoi8, Conversion::DosToWin}, kViewDos, true, false};
        case kKoi8r:  // "KOI-8": any other view than WIN and KOI is left as if it were DOS
            if (v == kViewKoi) {
                return {{}, kViewKoi, false, true};
            }
            if (v == kViewWin) {
                return {{Conversion::Koi8ToWin}, kViewKoi, true, false};
            }
            return {{Conversion::WinTo866, Conversion::Koi8ToWin}, kViewKoi, true, false};
        default:  // "Win1251"
            if (v == kViewKoi) {
                return {{Conversion::WinToKoi8}, kViewWin, false, false};
            }
            if (v == kViewDos) {
                return {{Conversion::WinTo866}, kViewWin, false, false};
            }
            return {{}, kViewWin, false, v == kViewWin};
    }
}

std::string ApplyConversion(Conversion conversion, std::string_view text, bool drawTables) {
    switch (conversion) {
        case Conversion::WinToKoi8:
            return lib::WinToKoi8(text);
        case Conversion::WinTo866:
            return lib::WinTo866(text);
        case Conversion::DosToWin:
            return lib::DosToWin(text, drawTables);
        case Conversion::Koi8ToWin:
            break;
    }
    return lib::Koi8ToWin(text);
}

}  // namespace nbx
