#include "codepage/thorough_detector.h"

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

// The length of the UTF-8 sequence that `lead` starts, 0 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Where the last character of `block` starts when the block ends inside it, else its size.
std::size_t CutCharacter(std::string_view block) {
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, block.size()); ++back) {
        const auto byte = static_cast<unsigned char>(block[block.size() - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte: its lead is further back
        }
        return SequenceLength(byte) > back ? block.size() - back : block.size();
    }
    return block.size();
}

bool PlausibleLowCharacter(unsigned u) {
    return (u >= 0x09 && u <= 0x0D) || (u >= 0x20 && u <= 0x7E) || u >= 0xA0;
}

}  // namespace

void ThoroughDetector::Utf16Test::Feed(std::string_view block) {
    for (const char c : block) {
        if (failed_) {
            return;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (pendingByte_ < 0) {
            pendingByte_ = byte;
            continue;
        }
        const unsigned unit = static_cast<unsigned>(pendingByte_) | unsigned{byte} << 8;
        pendingByte_ = -1;
        if (unitsRead_++ == 0 && unit == 0xFEFF) {
            marked_ = true;  // the mark at the start is no text
            continue;
        }
        Unit(unit);
    }
}

void ThoroughDetector::Utf16Test::Unit(unsigned unit) {
    if (pendingNul_) {
        failed_ = true;  // a NUL with text after it
        return;
    }
    const unsigned high = unit >> 8;
    if (pendingHighSurrogate_) {
        pendingHighSurrogate_ = false;
        if (unit < 0xDC00 || unit > 0xDFFF) {
            failed_ = true;
        }
        units_ += 1;
        others_ += 1;
        return;
    }
    if (unit == 0) {
        pendingNul_ = true;
        return;
    }
    units_ += 1;
    if (high == 0x00) {
        failed_ = !PlausibleLowCharacter(unit);
        return;
    }
    if (high == 0x04) {
        return;
    }
    others_ += 1;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        pendingHighSurrogate_ = true;
    } else if ((unit >= 0xDC00 && unit <= 0xDFFF) || unit >= 0xFFFE) {
        failed_ = true;
    }
}

bool ThoroughDetector::Utf16Test::Passed() const {
    if (failed_ || pendingByte_ >= 0 || pendingHighSurrogate_ || units_ == 0) {
        return false;
    }
    // With the mark the text says what it is; without, most of it must be Latin or Cyrillic.
    return marked_ || others_ <= units_ / 4;
}

void ThoroughDetector::Utf8Test::Check(std::string_view whole) {
    if (LooksLikeUtf8Text(whole)) {
        multibyte_ = true;
    } else if (std::any_of(whole.begin(), whole.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        valid_ = false;  // not plain ASCII either
    }
}

void ThoroughDetector::Utf8Test::Feed(std::string_view block) {
    if (!valid_) {
        return;
    }
    if (!carry_.empty()) {
        const std::size_t length = SequenceLength(static_cast<unsigned char>(carry_[0]));
        const std::size_t take = std::min(length - carry_.size(), block.size());
        carry_.append(block.substr(0, take));
        block.remove_prefix(take);
        if (carry_.size() < length) {
            return;
        }
        Check(carry_);
        carry_.clear();
    }
    const std::size_t cut = CutCharacter(block);
    Check(block.substr(0, cut));
    carry_.assign(block.substr(cut));
}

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

ThoroughDetector::ThoroughDetector()
    : scores_{PairScore(kWin1251Classes), PairScore(kKoi8rClasses), PairScore(kCp866Classes)} {}

void ThoroughDetector::Feed(std::string_view block) {
    utf16_.Feed(block);
    utf8_.Feed(block);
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
    if (utf16_.Passed()) {
        return kUnicode;
    }
    if (utf8_.Passed()) {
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
