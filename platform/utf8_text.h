// UTF-8 text, the form of almost every text file of today's desktops, beside
// the 8-bit code pages: the one codec of the editor and the tool.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vector_path.h"

namespace nbx {

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// True when `bytes` are valid UTF-8 (no overlong form, no surrogate, nothing
// above U+10FFFF, no sequence cut short) holding at least one character of
// more than one byte: plain ASCII is no sign of UTF-8. A byte-order mark
// counts as such a character.
bool LooksLikeUtf8Text(std::string_view bytes);

// True when `bytes` are valid UTF-8, plain ASCII and nothing included.
bool IsValidUtf8(std::string_view bytes);

// The same tests fed block by block; a character may be split between blocks.
class Utf8TextCheck {
  public:
    explicit Utf8TextCheck(VectorPath path = ActiveVectorPath()) : path_(path) {}
    void Feed(std::string_view block);
    // The answer is no, whatever follows.
    bool Failed() const { return failed_; }
    // Whether all the bytes fed are valid UTF-8.
    bool Valid() const { return !failed_ && pendingSize_ == 0; }
    // The answer for all the bytes fed.
    bool Finish() const { return Valid() && multibyte_; }

  private:
    VectorPath path_;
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

// An 8-bit code page both ways: each byte's character, and each character's
// byte, by tables that decode the two-byte range (Cyrillic among it) at once.
class Utf8CodePage {
  public:
    // The characters of the bytes 00..FF, all different; ASCII stands for itself.
    explicit Utf8CodePage(const std::array<char16_t, 256>& characters);
    // Windows-1251, the program's own.
    static const Utf8CodePage& Ansi();

    // -1 for a character the code page lacks.
    int ByteOf(char32_t code) const;

    // The bytes `in[0, size)` decoded into `out`, which has room for `size`
    // bytes and is not `in`, as far as they go: to their end, to a character
    // the code page lacks or a byte that is no UTF-8, or to a character cut
    // short by the end. Returns the bytes read; `written` the bytes out.
    // Without `out` the bytes are only checked, faster.
    std::size_t DecodeRun(const unsigned char* in, std::size_t size, unsigned char* out,
                          std::size_t& written, VectorPath path = ActiveVectorPath()) const;
    // The UTF-8 of `text`, appended.
    void AppendUtf8(std::string_view text, std::string& out,
                    VectorPath path = ActiveVectorPath()) const;

  private:
    std::array<char16_t, 256> characters_{};
    // Each byte's UTF-8, little-endian, and its length in the top byte.
    std::array<std::uint32_t, 256> encoded_{};
    // The byte of each character below U+0800 by its eleven bits; 0 for none.
    std::array<std::uint8_t, 0x800> twoByte_{};
    // The characters from U+0800 on, in order, with their bytes.
    std::vector<std::pair<char16_t, std::uint8_t>> wide_;
    // For the vectors, the Cyrillic block U+0400..U+047F (two bytes, D0 or
    // D1 first): the byte of each of its characters (0 for none), and of
    // each byte 80..FF its character's place there (FF for none).
    std::array<std::uint8_t, 128> cyrillicBytes_{};
    std::array<std::uint8_t, 128> cyrillicPlaces_{};
    std::array<std::uint8_t, 16> cyrillicPresent_{};  // a bit for each character it has
    // For the portable path, by ASCII and then the places of the block: the
    // byte, and bit 8 set where the code page lacks the character.
    std::array<std::uint16_t, 256> wordPlaces_{};
    bool allLetters_ = false;  // А..я, U+0410..U+044F
};

// UTF-8 to an 8-bit code page, block by block; a character may be split
// between blocks. A leading byte-order mark is left out. A character the
// code page lacks, or a byte that is no UTF-8, becomes "?" when replacing
// (a broken sequence one "?" with its continuation bytes); otherwise the
// conversion stops there and Fault tells its byte position.
class Utf8Decoder {
  public:
    Utf8Decoder(const Utf8CodePage& page, bool replace, VectorPath path = ActiveVectorPath())
        : page_(page), replace_(replace), path_(path) {}

    // For a part of a text that does not begin it: a mark there is a
    // character. Before the first block.
    void StartWithinText() { markChecked_ = true; }

    // False once a fault stopped the conversion.
    bool Feed(std::string_view block, bool last, std::string& out);
    // The same without the output: only whether, and where, it stops.
    bool Check(std::string_view block, bool last);
    std::uint64_t Fault() const { return fault_; }

  private:
    bool Take(std::string_view block, bool last, std::string* out);
    // Decodes `bytes` (at `position` of the input) into `out`, when there is
    // one, as far as the characters are whole or `last`; returns the bytes read.
    std::size_t Decode(std::string_view bytes, std::uint64_t position, bool last, std::string* out);

    const Utf8CodePage& page_;
    bool replace_;
    VectorPath path_;
    std::string carry_;  // the start of a character, or of the mark, cut by the block's end
    std::uint64_t position_ = 0;  // of the next block in the input
    bool markChecked_ = false;
    bool skippingTail_ = false;  // of a broken sequence, already one "?"
    bool failed_ = false;
    std::uint64_t fault_ = 0;
};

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
