// Tells UTF-16LE text from 8-bit text by looking at the bytes alone.
#pragma once

#include <string>
#include <string_view>

namespace nbx {

// True when `bytes` look like UTF-16LE text made mostly of Latin or Cyrillic letters.
//
// The buffer must have an even length (a UTF-16 file always has). An FF FE mark at the start
// and one NUL character at the end are allowed and not judged; what remains must hold at least
// one unit. Every unit must be a plausible text character: no other NUL, no C0 control except
// tab, LF, VT, FF and CR, no C1 control, no unpaired surrogate, no FFFE or FFFF (FFFE is a
// byte-swapped mark, so UTF-16BE is not taken). At least three units in four must have the high
// byte 00h (Latin, digits, punctuation, spaces, breaks) or 04h (Cyrillic).
//
// Plain 8-bit text has neither 00h nor 04h anywhere, so it never passes, whatever its length.
// One linear pass that stops as soon as the answer is known to be no.
bool LooksLikeUtf16Text(std::string_view bytes);

// `bytes` read as UTF-16LE code units up to the first unit 0000h (an odd
// last byte ignored, a leading byte-order mark FF FE skipped: it is no
// text), in the program's 8-bit code page; what it lacks becomes "?".
std::string Utf16LeToAnsi(std::string_view bytes);

}  // namespace nbx
