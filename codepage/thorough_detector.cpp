#include "codepage/thorough_detector.h"

#include "platform/utf16_text.h"
#include "platform/utf8_text.h"

#include <algorithm>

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

}  // namespace

void ThoroughDetector::PairScore::Boundary() {
    if (previous_ != kBoundary) {
        score_ += kPairLogProb[previous_][kBoundary];
        previous_ = kBoundary;
    }
}

void ThoroughDetector::PairScore::Feed(std::string_view block) {
    for (const char c : block) {
        const std::uint8_t cls = (*classes_)[static_cast<unsigned char>(c)];
        if (IsLetter(cls)) {
            const int letter = cls & kLetterMask;
            const bool small = (cls & kCapital) == 0;
            score_ += kPairLogProb[previous_][letter];
            if (previous_ != kBoundary && previousSmall_ && !small) {
                score_ -= kCapitalAfterSmallCost;
            }
            previous_ = letter;
            previousSmall_ = small;
            previousBox_ = -1;
            continue;
        }
        Boundary();
        switch (cls) {
            case kSign:
                score_ -= kSignCost;
                break;
            case kRareSign:
                score_ -= kRareSignCost;
                break;
            case kBox:
                score_ -= previousBox_ == static_cast<unsigned char>(c) ? kBoxRepeatCost : kBoxCost;
                break;
            case kOdd:
                score_ -= kOddCost;
                break;
            default:
                break;
        }
        previousBox_ = cls == kBox ? static_cast<unsigned char>(c) : -1;
    }
}

std::int64_t ThoroughDetector::PairScore::Score() const {
    // The end of the text ends the last word.
    return score_ + (previous_ != kBoundary ? kPairLogProb[previous_][kBoundary] : 0);
}

ThoroughDetector::ThoroughDetector(std::optional<std::uint64_t> totalSize)
    : utf16_(totalSize),
      scores_{PairScore(kWin1251Classes), PairScore(kKoi8rClasses), PairScore(kCp866Classes)} {}

void ThoroughDetector::Feed(std::string_view block) {
    FeedUnicodeTests(block);
    FeedLetters(block);
}

void ThoroughDetector::FeedUnicodeTests(std::string_view block) {
    if (!utf16_.Failed()) {
        utf16_.Feed(block);
    }
    if (!utf8_.Failed()) {
        utf8_.Feed(block);
    }
}

void ThoroughDetector::FeedLetters(std::string_view block) {
    if (!highByte_ && std::none_of(block.begin(), block.end(),
                                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return;  // ASCII scores the same in every code page
    }
    highByte_ = true;
    for (PairScore& score : scores_) {
        score.Feed(block);
    }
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
    constexpr std::array<CodePageId, 3> kIds = {kWin1251, kKoi8r, kCp866};
    std::size_t best = 0;
    for (std::size_t i = 1; i < scores_.size(); ++i) {
        if (scores_[i].Score() > scores_[best].Score()) {
            best = i;
        }
    }
    return kIds[best];
}

}  // namespace nbx
