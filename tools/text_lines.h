// The editor's lines of an 8-bit text.
#pragma once

#include <string_view>
#include <vector>

namespace nbx {

// The lines as the editor holds them: split at CR LF, a lone CR or a lone LF,
// each without its break. An empty last line after a final break is not
// counted, so an empty text has no lines and "a\r\n" has one.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace nbx
