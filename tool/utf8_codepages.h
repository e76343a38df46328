// The characters of the tool's code pages, for conversion to and from UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nbx::tool {

enum class CodePage { Win, Dos, Koi, Utf8 };

// One 8-bit code page (Windows-1251, CP866 or KOI8-R) both ways: each byte's
// character, and each character's byte (-1 for one it lacks).
class CharacterTable {
  public:
    explicit CharacterTable(CodePage page);

    char16_t CharacterOf(unsigned char byte) const { return characters_[byte]; }
    int ByteOf(char32_t code) const { return code < 0x10000 ? bytes_[code] : -1; }

  private:
    std::array<char16_t, 256> characters_{};
    std::array<std::int16_t, 0x10000> bytes_{};
};

// Appends the UTF-8 form of each byte of `text`.
void AppendUtf8(const CharacterTable& table, std::string_view text, std::string& out);

// UTF-8 to an 8-bit code page, block by block; a character may be split
// between blocks. A leading byte-order mark is left out. A character the
// code page lacks, or a byte that is no UTF-8, becomes "?" when replacing;
// otherwise the conversion stops there and Fault tells its byte position.
class Utf8Decoder {
  public:
    Utf8Decoder(const CharacterTable& table, bool replace) : table_(table), replace_(replace) {}

    // False once a fault stopped the conversion.
    bool Feed(std::string_view block, bool last, std::string& out);
    std::uint64_t Fault() const { return fault_; }

  private:
    const CharacterTable& table_;
    bool replace_;
    std::string work_;
    std::uint64_t position_ = 0;  // of work_[0] in the input
    bool markChecked_ = false;
    bool skippingTail_ = false;  // of a broken sequence, already one "?"
    std::uint64_t fault_ = 0;
};

}  // namespace nbx::tool
