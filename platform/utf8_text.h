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

// The same test fed block by block; a character may be split between blocks.
class Utf8TextCheck {
  public:
    void Feed(std::string_view block);
    // The answer is no, whatever follows.
    bool Failed() const { return failed_; }
    // The answer for all the bytes fed.
    bool Finish() const { return !failed_ && pendingSize_ == 0 && multibyte_; }

  private:
    char pending_[4] = {};
    std::size_t pendingSize_ = 0;
    bool multibyte_ = false;
    bool failed_ = false;
};

// One character of UTF-8: its code point and its length in bytes.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;
};
// The character at `at`; nothing for a sequence that is not valid UTF-8 or
// is cut short by the end of `bytes`.
std::optional<Utf8Char> DecodeUtf8At(std::string_view bytes, std::size_t at);
// The length a sequence with this lead byte has; 0 when it is no lead byte.
std::size_t Utf8SequenceLength(unsigned char lead);

// Valid UTF-8 `bytes` (a leading byte-order mark left out) in the program's
// 8-bit code page; nothing when they hold a character that code page lacks,
// so that nothing is ever turned into "?" unseen. `firstMissing` then tells
// the byte position of the first such character.
std::optional<std::string> Utf8ToAnsi(std::string_view bytes, std::size_t* firstMissing = nullptr);

// The same for a look at a text: every character the code page lacks, and
// every byte that is no UTF-8, as one "?".
std::string Utf8ToAnsiReplacing(std::string_view bytes);

// Appends a character as UTF-8.
void AppendUtf8(char32_t code, std::string& bytes);

// The 8-bit text as UTF-8; every byte has its character.
std::string AnsiToUtf8(std::string_view text);

}  // namespace nbx
