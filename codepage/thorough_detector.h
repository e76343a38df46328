// Names the code page of a whole Russian text by the letter pairs it makes in each 8-bit code
// page, beside the UTF-16 and UTF-8 tests. Reads any amount of text in constant memory.
#pragma once

#include "codepage/detector.h"
#include "platform/utf16_text.h"
#include "platform/utf8_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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
//   A text with hardly any letter pairs in every code page (letters standing alone among
//   Latin text) is read by single letters instead: each letter's share in Russian text, a
//   cost for each byte that can be no letter there, and one for a letter whose case differs
//   from the letter before it on its line.
class ThoroughDetector {
  public:
    // With the total size known, 8-bit text is given up on as UTF-16 early.
    explicit ThoroughDetector(std::optional<std::uint64_t> totalSize = std::nullopt);
    void Feed(std::string_view block);
    CodePageId Result() const;

    // Feed's two halves, for a text judged by its letters on parts of it: the UTF-16 and
    // UTF-8 tests need every byte, the letters only enough of them. A text whose Unicode
    // tests were never fed is never UTF-16 or UTF-8.
    void FeedUnicodeTests(std::string_view block);
    void FeedLetters(std::string_view block);

  private:
    // The word boundary and the 33 letters.
    static constexpr int kLetterClasses = 34;

    // The reading of the bytes in one 8-bit code page.
    class PairScore {
      public:
        explicit PairScore(const std::array<std::uint8_t, 256>& classes);
        void Feed(std::string_view block);
        std::int64_t Score() const;
        // How many letters followed a letter.
        std::int64_t Pairs() const { return pairs_; }
        // The reading by single letters, complete while Pairs() is below the detector's few.
        std::int64_t LoneScore() const { return lone_; }

      private:
        enum class LineCase { kNone, kSmall, kCapital };

        void Boundary();
        void LoneLetter(int letter, bool small);
        void LoneOther(unsigned char byte, std::uint8_t cls);

        const std::array<std::uint8_t, 256>* classes_;
        const std::array<int, kLetterClasses>* letterShares_;
        std::int64_t score_ = 0;
        int previous_ = 0;  // the class of the last letter, or 0 after a non-letter
        bool previousSmall_ = false;
        int previousBox_ = -1;  // the last byte when it was box drawing
        std::int64_t pairs_ = 0;
        std::int64_t lone_ = 0;
        LineCase lineCase_ = LineCase::kNone;  // of the last letter on the line, Latin or Russian
        bool afterLatinLetter_ = false;
    };

    // How often each byte follows each other in the text, and its first and
    // last byte: all that the pair scores depend on, counted once for the
    // three code pages and without a branch.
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

    // The pair score of the text read in one 8-bit code page, from the counts.
    std::int64_t Score(const std::array<std::uint8_t, 256>& classes) const;

    Utf16TextCheck utf16_;
    Utf8TextCheck utf8_;
    bool highByte_ = false;
    std::array<PairScore, 3> scores_;  // Windows-1251, KOI8-R, CP866: the order of the ties
    // Once each reading has a few pairs, the pair counts score the text.
    bool manyPairs_ = false;
    PairCounts pairs_;
};

}  // namespace nbx
