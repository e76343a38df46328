// The texts of the status line, apart from the window that shows them.
#pragma once

#include "editor/document_form.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nbx {

// The caret panel for the caret at (column, line), both counted from 0, on a
// line whose text (without its break) is `lineText`, 8-bit: "12: 5  ''a'' $61".
// The character shown is the one right of the caret, code 0 at the end of
// the line; codes 0, 10 and 13 show as a blank. Nothing when the column lies
// past the end of a non-empty line: the panel then keeps its text. The text
// is in the line's charset; a UTF-8 character beyond ASCII shows with its
// code point ("U+2713") instead of its byte.
std::optional<std::string> CaretPanelText(std::int32_t column, std::int32_t line,
                                          std::string_view lineText,
                                          TextCharset charset = TextCharset::kAnsi);

// The bytes of the longest character.
inline constexpr std::size_t kCaretBytes = 4;

// The same from the line's length and the bytes right of the caret (up to
// kCaretBytes of them), so that a line of megabytes need not be read.
std::optional<std::string> CaretPanelText(std::int32_t column, std::int32_t line,
                                          std::size_t lineLength, std::string_view atCaret,
                                          TextCharset charset);

// The modified mark: "*" or nothing.
const char* ModifiedPanelText(bool modified);

// The view encoding's name: "WIN", "KOI", "DOS", "UNI", "RTF", "HTML"; empty
// for a value outside 0 to 5.
const char* EncodingPanelText(std::uint8_t viewEncoding);
// The line ends Save writes, marked when the file had mixed ones.
std::string LineEndPanelText(const DocumentForm& form);

// The names drawn in the lock-key panels 4, 5 and 6; null for other panels.
const char* LockKeyPanelText(int panel);
// A lock-key panel as a screen reader reads it: the name, which a sighted
// user sees greyed while the key is off, with "выкл." then (UTF-8).
std::string LockKeyPanelSpeech(int panel, bool on);

// Left edge of a text `textWidth` wide centred between `left` and `right`,
// each half rounded towards zero.
int CentredTextLeft(int left, int right, int textWidth);

}  // namespace nbx
