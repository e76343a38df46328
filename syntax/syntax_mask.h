// Which files are highlighted on opening: the syntax mask is a blank-separated
// list of extensions without dots ("pas dfm dpr").
#pragma once

#include <string_view>

namespace nbx {

// `extension` with its leading dot, and `mask`, both already in lower case.
// Only the first occurrence of the extension in the mask is looked at, and
// it must start a word of the mask and be followed by a blank three places
// after its start or lie within the mask's last four characters; so the test
// fits extensions of three letters, and the first letters of a listed word
// match too (".pa" in "pas").
bool ExtensionInMask(std::string_view extension, std::string_view mask);

// ExtensionInMask for a file's name or path: its extension (from the last dot
// of the last path component; none without a dot) and the mask, both
// lower-cased in ASCII.
bool FileNameInMask(std::string_view fileName, std::string_view mask);

}  // namespace nbx
