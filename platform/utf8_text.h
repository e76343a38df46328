// UTF-8 text, the form of almost every text file of today's desktops, beside
// the program's 8-bit code page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nbx {

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// True when `bytes` are valid UTF-8 (no overlong form, no surrogate, nothing
// above U+10FFFF, no sequence cut short) holding at least one character of
// more than one byte: plain ASCII is no sign of UTF-8. A byte-order mark
// counts as such a character.
bool LooksLikeUtf8Text(std::string_view bytes);

// Valid UTF-8 `bytes` (a leading byte-order mark left out) in the program's
// 8-bit code page; nothing when they hold a character that code page lacks,
// so that nothing is ever turned into "?" unseen. `firstMissing` then tells
// the byte position of the first such character.
std::optional<std::string> Utf8ToAnsi(std::string_view bytes, std::size_t* firstMissing = nullptr);

// The same for a look at a text: every character the code page lacks, and
// every byte that is no UTF-8, as one "?".
std::string Utf8ToAnsiReplacing(std::string_view bytes);

// The 8-bit text as UTF-8; every byte has its character.
std::string AnsiToUtf8(std::string_view text);
// The same as the bytes of a UTF-8 file, the byte-order mark first when `mark`.
std::string Utf8FileBytes(std::string_view text, bool mark);

}  // namespace nbx
