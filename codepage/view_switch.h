// What the "Win1251", "Dos866" and "KOI-8" commands do to the whole text for
// each view encoding: which conversions run, in which order, and how the
// view encoding changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nbx {

enum class Conversion { WinToKoi8, WinTo866, DosToWin, Koi8ToWin };

struct ViewSwitch {
    std::vector<Conversion> conversions;  // of the whole text, in this order
    std::uint8_t newEncoding;
    // The new encoding is set before the first conversion (and a stopped
    // conversion then undoes the command) rather than after the last one.
    bool setFirst;
    // Nothing to convert: the progress gauge and the cancel button are hidden.
    bool hideGauge;
};

// `tag` is the command's tag, a CodePageId: kWin1251 "Win1251", kCp866
// "Dos866", kKoi8r "KOI-8". A Unicode document is first turned back into
// its file's bytes, which are then switched as from WIN.
ViewSwitch PlanViewSwitch(int tag, std::uint8_t viewEncoding);

// One conversion of the whole text through the conversion library;
// `drawTables` for DosToWin.
std::string ApplyConversion(Conversion conversion, std::string_view text, bool drawTables);

}  // namespace nbx
