/*
 * One table serves both as the values written to a new settings key and as the fallback for single
 * reads, so a default changed here changes both.
 */
#include "settings/settings_defaults.h"

#include "settings/settings_records.h"

#include <algorithm>
#include <cctype>

namespace nbx {
namespace {

// Names of different length compare unequal. The cast is needed because tolower is undefined for
// negative char values.
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

const std::vector<RegValue>& DefaultSettings() {
    // The type given here fixes the kind a reader expects: `1` is read as an integer, a
    // std::string as text.
    static const std::vector<RegValue> defaults = {
        {"Font", FontRecord{}.Encode()},
        {"WheelSpeed", 2},
        {kDefaultsMarker, std::string()},
        {"DrawDosTables", 1},
        {"Cp_numpart", 300},
        {"CP_total", 15000},
        {"AutoDetectCP", 1},
        {"ShowCPDlg", 0},
        {"WordWrap", 0},
        {"StatBar", 1},
        {"FormatBar", 1},
        {"StdBar", 1},
        {"MenuBar", 1},
        {"EncBar", 1},
        {"FontExample", std::string("AaBbZz123")},
        {"FilterIndex", 1},
        {"SyntaxFile", std::string("Default.syn")},
        {"AutoSyntax", 0},
        {"EditColor", std::string("clWindow")},
        {"ShowFullPath", 0},
        {"AutoSaveDelay", 0},
        {"SyntaxMask", std::string("pas dfm dpr")},
        {"DetectWholeText", 1},
    };
    return defaults;
}

// The pointer leads into the static table and stays valid until the program ends.
const RegValue* DefaultSetting(std::string_view name) {
    for (const RegValue& value : DefaultSettings()) {
        if (SameName(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

}  // namespace nbx
