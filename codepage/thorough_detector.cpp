#include "codepage/thorough_detector.h"

#include "platform/utf16_text.h"
#include "platform/utf8_text.h"

#include <cstring>

namespace nbx {
namespace {

#include "codepage/russian_pairs.inc"

// Byte classes beyond the letters (see russian_pairs.inc).
constexpr std::uint8_t kLetterMask = 0x3F;
constexpr std::uint8_t kCapital = 0x40;
constexpr std::uint8_t kBoundary = 0;
constexpr std::uint8_t kSign = 34;
constexpr std::uint8_t kRareSign = 35;
constexpr std::uint8_t kBox = 36;
constexpr std::uint8_t kOdd = 37;

// Costs in the table's unit (hundredths of ln), against about 250 for an ordinary letter
// pair: a sign stands for a boundary, so it pays about what a letter would; box drawing comes
// in lines of one character repeated, so a repeat costs little.
constexpr int kSignCost = 250;
constexpr int kRareSignCost = 700;
constexpr int kBoxCost = 500;
constexpr int kBoxRepeatCost = 20;
constexpr int kOddCost = 900;
constexpr int kCapitalAfterSmallCost = 400;

bool IsLetter(std::uint8_t cls) {
    return cls != kBoundary && (cls & kLetterMask) < kPairClasses;
}

// Whether a byte of `block` is 80h or above, eight bytes a turn.
bool HasHighByte(std::string_view block) {
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= block.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, block.data() + i, 8);
        any |= word;
    }
    for (; i < block.size(); ++i) {
        any |= static_cast<unsigned char>(block[i]);
    }
    return (any & 0x8080808080808080u) != 0;
}

}  // namespace

ThoroughDetector::PairCounts::PairCounts() : counts_(std::size_t{1} << 16) {}

void ThoroughDetector::PairCounts::Feed(std::string_view block) {
    if (block.empty()) {
        return;
    }
    // A counter holds 4 GiB of pairs; before that the counts go on.
    if (sinceFold_ + block.size() >= UINT32_MAX) {
        Fold();
    }
    sinceFold_ += block.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    unsigned previous = bytes[0];
    std::size_t i = 1;
    if (last_ < 0) {
        first_ = bytes[0];
    } else {
        ++counts_[static_cast<unsigned>(last_) << 8 | previous];
    }
    // One counter a byte and no branch; two bytes a turn, so that the
    // increment of a pair that comes twice in a row waits less.
    for (; i + 2 <= block.size(); i += 2) {
        const unsigned a = bytes[i];
        const unsigned b = bytes[i + 1];
        ++counts_[previous << 8 | a];
        ++counts_[a << 8 | b];
        previous = b;
    }
    if (i < block.size()) {
        ++counts_[previous << 8 | bytes[i]];
        previous = bytes[i];
    }
    last_ = static_cast<int>(previous);
}

void ThoroughDetector::PairCounts::Fold() {
    folded_.resize(counts_.size());
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        folded_[i] += counts_[i];
        counts_[i] = 0;
    }
    sinceFold_ = 0;
}

std::uint64_t ThoroughDetector::PairCounts::Count(unsigned first, unsigned second) const {
    const std::size_t at = first << 8 | second;
    return counts_[at] + (folded_.empty() ? 0 : folded_[at]);
}

namespace {

// What a reading remembers of the byte before: the letter it is (0 for none),
// whether that letter is small, and whether the byte is box drawing.
struct Before {
    int letter = kBoundary;
    bool small = false;
    int box = -1;  // the byte, when it is box drawing
};

Before After(const std::array<std::uint8_t, 256>& classes, unsigned byte) {
    const std::uint8_t cls = classes[byte];
    if (IsLetter(cls)) {
        return {cls & kLetterMask, (cls & kCapital) == 0, -1};
    }
    return {kBoundary, false, cls == kBox ? static_cast<int>(byte) : -1};
}

// What `byte` adds to the score after `before`: a letter its pair with the
// letter before, anything else the end of a word and its own cost.
std::int64_t ScoreOf(const std::array<std::uint8_t, 256>& classes, const Before& before,
                     unsigned byte) {
    const std::uint8_t cls = classes[byte];
    if (IsLetter(cls)) {
        const int letter = cls & kLetterMask;
        const bool small = (cls & kCapital) == 0;
        std::int64_t score = kPairLogProb[before.letter][letter];
        if (before.letter != kBoundary && before.small && !small) {
            score -= kCapitalAfterSmallCost;
        }
        return score;
    }
    std::int64_t score = before.letter != kBoundary ? kPairLogProb[before.letter][kBoundary] : 0;
    switch (cls) {
        case kSign:
            score -= kSignCost;
            break;
        case kRareSign:
            score -= kRareSignCost;
            break;
        case kBox:
            score -= before.box == static_cast<int>(byte) ? kBoxRepeatCost : kBoxCost;
            break;
        case kOdd:
            score -= kOddCost;
            break;
        default:
            break;
    }
    return score;
}

}  // namespace

std::int64_t ThoroughDetector::Score(const std::array<std::uint8_t, 256>& classes) const {
    if (pairs_.Empty()) {
        return 0;
    }
    // The text starts as after a word, and its end ends the last word.
    std::int64_t score = ScoreOf(classes, Before{}, static_cast<unsigned>(pairs_.First()));
    for (unsigned first = 0; first < 256; ++first) {
        const Before before = After(classes, first);
        for (unsigned second = 0; second < 256; ++second) {
            if (const std::uint64_t count = pairs_.Count(first, second)) {
                score += static_cast<std::int64_t>(count) * ScoreOf(classes, before, second);
            }
        }
    }
    const Before end = After(classes, static_cast<unsigned>(pairs_.Last()));
    return score + (end.letter != kBoundary ? kPairLogProb[end.letter][kBoundary] : 0);
}

ThoroughDetector::ThoroughDetector() = default;

void ThoroughDetector::Feed(std::string_view block) {
    utf16_.Feed(block);
    utf8_.Feed(block);
    if (!highByte_ && !HasHighByte(block)) {
        return;  // ASCII scores the same in every code page
    }
    highByte_ = true;
    pairs_.Feed(block);
}

CodePageId ThoroughDetector::Result() const {
    // The checks end on copies, so more text can still be fed.
    if (Utf16TextCheck utf16 = utf16_; utf16.Finish() || utf16.MarkedAndPlausible()) {
        return kUnicode;
    }
    if (utf8_.Finish()) {
        return kUtf8;
    }
    if (!highByte_) {
        return kWin1251;
    }
    // In the order of the ties.
    constexpr std::array<CodePageId, 3> kIds = {kWin1251, kKoi8r, kCp866};
    const std::array<std::int64_t, 3> scores = {Score(kWin1251Classes), Score(kKoi8rClasses),
                                                Score(kCp866Classes)};
    std::size_t best = 0;
    for (std::size_t i = 1; i < scores.size(); ++i) {
        if (scores[i] > scores[best]) {
            best = i;
        }
    }
    return kIds[best];
}

}  // namespace nbx
