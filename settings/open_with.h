// The "Открыть в NORBIX" entry of the desktop's file managers: a desktop
// entry whose Exec line starts the program with the chosen text file.
#pragma once

#include <string>
#include <string_view>

namespace nbx {

// The file name of the entry inside the applications folder.
inline constexpr char kOpenWithEntryName[] = "Open_with_NORBIX.desktop";

// The name the file managers show for the entry.
inline constexpr char kOpenWithName[] = "Открыть в NORBIX";

// The whole entry for the program at `executablePath`. Throws
// std::invalid_argument for a path that no entry can carry.
std::string OpenWithDesktopEntry(std::string_view executablePath);

// One argument of an Exec line, quoted and escaped by the desktop-entry
// rules so that it reaches the program whole, blanks, quotes and line
// breaks included. Throws std::invalid_argument for a path with another
// control character, which a value may not hold.
std::string QuoteExecArgument(std::string_view argument);

}  // namespace nbx
