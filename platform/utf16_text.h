// Tells UTF-16LE text from 8-bit text by looking at the bytes alone.
#pragma once

#include <cstdint>
#include <optional>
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

// The same test fed block by block, for a file too big to hold. Each unit is
// judged once the next one has come, since a NUL unit is only allowed last.
class Utf16TextCheck {
  public:
    // With the total size known, 8-bit text is given up on early (a text
    // that starts with the mark FF FE is not: its characters decide).
    explicit Utf16TextCheck(std::optional<std::uint64_t> totalSize = std::nullopt);

    void Feed(std::string_view block);
    // The answer is no, whatever follows.
    bool Failed() const { return failed_; }
    // The answer for all the bytes fed.
    bool Finish();
    // After Finish: the mark FF FE led the text, and every unit was a
    // plausible character, in any script (the share of Latin and Cyrillic
    // ones aside). A marked text needs no more to be UTF-16.
    bool MarkedAndPlausible() const { return marked_ && plausible_; }

  private:
    void Take(unsigned unit);
    void Judge(unsigned unit);

    std::uint64_t allowedOthersAtMost_;
    bool seenUnit_ = false;
    int oddByte_ = -1;
    std::optional<unsigned> pending_;
    std::uint64_t units_ = 0;
    std::uint64_t others_ = 0;
    bool lowSurrogateDue_ = false;
    bool failed_ = false;
    bool marked_ = false;
    bool plausible_ = false;
};

// `bytes` read as UTF-16LE code units up to the first unit 0000h (an odd
// last byte ignored, a leading byte-order mark FF FE skipped: it is no
// text), in the program's 8-bit code page; what it lacks becomes "?".
std::string Utf16LeToAnsi(std::string_view bytes);

}  // namespace nbx
