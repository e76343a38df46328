// The "Open with NORBIX" entry of the desktop's file managers: a desktop
// entry whose Exec line starts the program with the chosen file.
#pragma once

#include <string>
#include <string_view>

namespace nbx {

// The file name of the entry inside the applications folder.
inline constexpr char kOpenWithEntryName[] = "Open_with_NORBIX.desktop";

// The whole entry for the program at `executablePath`.
std::string OpenWithDesktopEntry(std::string_view executablePath);

// One argument of an Exec line, quoted and escaped by the desktop-entry
// rules so that it reaches the program whole, blanks and quotes included.
std::string QuoteExecArgument(std::string_view argument);

}  // namespace nbx
