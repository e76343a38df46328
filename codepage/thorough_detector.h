// Names the code page of a whole Russian text by the letter pairs it makes in each 8-bit code
// page, beside the UTF-16 and UTF-8 tests. Reads any amount of text in constant memory.
#pragma once

#include "codepage/detector.h"
#include "platform/utf16_text.h"
#include "platform/utf8_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nbx {

// Feed it the text block by block, in order, then ask for the Result(); the blocks may be cut
// anywhere, even inside a character. In this order:
// - UTF-16 (kUnicode): the UTF-16LE test of LooksLikeUtf16Text on all the bytes; a text that
//   starts with the mark FF FE needs only plausible characters, not the share of Latin and
//   Cyrillic ones;
// - UTF-8 (kUtf8): valid UTF-8 with a character of more than one byte, as LooksLikeUtf8Text;
// - Windows-1251 when no byte is 80h or above (ASCII, or nothing);
// - otherwise the 8-bit code page whose reading of the bytes is the most likely Russian: the
//   log-probabilities of its letter pairs (case folded, with the word boundary as a letter),
//   less a cost for each byte that would be no letter there (a box-drawing character, a
//   control, a letter of another alphabet) and for a capital right after a small letter. On
//   equal scores Windows-1251 wins over KOI8-R, and KOI8-R over CP866.
class ThoroughDetector {
  public:
    ThoroughDetector();
    void Feed(std::string_view block);
    CodePageId Result() const;

  private:
    // How often each byte follows each other in the text, and its first and
    // last byte: all that the readings' scores depend on, counted once for
    // the three code pages.
    class PairCounts {
      public:
        PairCounts();
        void Feed(std::string_view block);
        bool Empty() const { return first_ < 0; }
        int First() const { return first_; }
        int Last() const { return last_; }
        // How often byte `second` followed byte `first`.
        std::uint64_t Count(unsigned first, unsigned second) const;

      private:
        void Fold();

        std::vector<std::uint32_t> counts_;  // by first << 8 | second
        std::vector<std::uint64_t> folded_;  // for texts of more than 4 GiB
        std::uint64_t sinceFold_ = 0;
        int first_ = -1;
        int last_ = -1;
    };

    // The score of the text read in one 8-bit code page, from its classes.
    std::int64_t Score(const std::array<std::uint8_t, 256>& classes) const;

    Utf16TextCheck utf16_;
    Utf8TextCheck utf8_;
    bool highByte_ = false;
    PairCounts pairs_;
};

}  // namespace nbx
