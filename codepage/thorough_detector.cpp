#include "codepage/thorough_detector.h"

#include "platform/utf16_text.h"
#include "platform/utf8_text.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <numeric>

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

// Below this many pairs of letters the letters of a text stand mostly alone (a keymap, a
// table of characters, a word among code), and their pairs with the word boundary say more
// about one-letter words than about the code page: single letters decide instead.
constexpr std::int64_t kFewPairs = 4;

// Costs of the single-letter reading, from how often Russian text has such a byte among its
// letters: a common sign about one in a hundred, a rare one one in ten thousand; a letter that
// starts a word costs its share (о 2.2, ф 5.4). A letter of the other case than the letter
// before it on its line, Latin or Russian, costs 2: capitals stand beside capitals (`F` Ф,
// `КОД`), small letters beside small ones; a Latin word says nothing.
constexpr int kLoneSignCost = 460;
constexpr int kLoneRareSignCost = 920;
constexpr int kLoneBoxCost = 700;
constexpr int kLoneOddCost = 1150;
constexpr int kCaseChangeCost = 200;

bool IsLatinLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsLetter(std::uint8_t cls) {
    return cls != kBoundary && (cls & kLetterMask) < kPairClasses;
}

// 100 ln of each letter's share among the letters of Russian text (the boundary's entry
// unused), from the pair table: how often its chain of letters and boundaries visits each.
const std::array<int, kPairClasses>& LetterLogShares() {
    static const std::array<int, kPairClasses> shares = [] {
        std::array<double, kPairClasses> visits{};
        visits.fill(1.0 / kPairClasses);
        for (int round = 0; round < 100; ++round) {
            std::array<double, kPairClasses> next{};
            for (int a = 0; a < kPairClasses; ++a) {
                for (int b = 0; b < kPairClasses; ++b) {
                    next[b] += visits[a] * std::exp(kPairLogProb[a][b] / 100.0);
                }
            }
            const double total = std::accumulate(next.begin(), next.end(), 0.0);
            std::transform(next.begin(), next.end(), visits.begin(),
                           [total](double v) { return v / total; });
        }
        const double letters = std::accumulate(visits.begin() + 1, visits.end(), 0.0);
        std::array<int, kPairClasses> logs{};
        for (int b = 1; b < kPairClasses; ++b) {
            logs[b] = static_cast<int>(std::lround(100 * std::log(visits[b] / letters)));
        }
        return logs;
    }();
    return shares;
}

}  // namespace

ThoroughDetector::PairScore::PairScore(const std::array<std::uint8_t, 256>& classes)
    : classes_(&classes), letterShares_(&LetterLogShares()) {
    static_assert(kLetterClasses == kPairClasses);
}

void ThoroughDetector::PairScore::LoneLetter(int letter, bool small) {
    const LineCase letterCase = small ? LineCase::kSmall : LineCase::kCapital;
    const bool inWord = previous_ != kBoundary;
    afterLatinLetter_ = false;
    // A letter after a letter keeps its pair; one that starts a word costs its share, not
    // the likelihood of starting a word, and the word's end costs nothing.
    lone_ += inWord ? kPairLogProb[previous_][letter] : (*letterShares_)[letter];
    // Inside a word only a capital after a small letter changes the case ("Файл" does not).
    if (lineCase_ != LineCase::kNone && lineCase_ != letterCase && (!inWord || !small)) {
        lone_ -= kCaseChangeCost;
    }
    lineCase_ = letterCase;
}

void ThoroughDetector::PairScore::LoneOther(unsigned char byte, std::uint8_t cls) {
    if (byte < 0x80) {
        const bool latin = IsLatinLetter(static_cast<char>(byte));
        if (latin) {
            // Only a Latin letter standing alone, as the keys of a keymap do, tells the case
            // of the letters beside it; a word (an option, an abbreviation, English) stands
            // beside either case.
            lineCase_ = afterLatinLetter_ ? LineCase::kNone
                        : byte <= 'Z'     ? LineCase::kCapital
                                          : LineCase::kSmall;
        } else if (byte == '\n' || byte == '\r') {
            lineCase_ = LineCase::kNone;
        }
        afterLatinLetter_ = latin;
        return;
    }
    afterLatinLetter_ = false;
    switch (cls) {
        case kSign:
            lone_ -= kLoneSignCost;
            break;
        case kRareSign:
            lone_ -= kLoneRareSignCost;
            break;
        case kBox:
            lone_ -= previousBox_ == byte ? kBoxRepeatCost : kLoneBoxCost;
            break;
        case kOdd:
            lone_ -= kLoneOddCost;
            break;
        default:
            break;
    }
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
            if (pairs_ < kFewPairs) {
                LoneLetter(letter, small);
            }
            score_ += kPairLogProb[previous_][letter];
            if (previous_ != kBoundary) {
                ++pairs_;
                if (previousSmall_ && !small) {
                    score_ -= kCapitalAfterSmallCost;
                }
            }
            previous_ = letter;
            previousSmall_ = small;
            previousBox_ = -1;
            continue;
        }
        Boundary();
        if (pairs_ < kFewPairs) {
            LoneOther(static_cast<unsigned char>(c), cls);
        }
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
    highByte_ = highByte_ || std::any_of(block.begin(), block.end(), [](char c) {
                    return static_cast<unsigned char>(c) >= 0x80;
                });
    pairs_.Feed(block);
    // The readings byte by byte, ASCII too (a Latin letter's neighbours tell
    // whether it stands alone), until each has its few pairs: from then on
    // only the pair counts decide, so where the readings stop changes nothing.
    constexpr std::size_t kStep = 4096;
    for (std::size_t at = 0; at < block.size() && !manyPairs_; at += kStep) {
        const std::string_view part = block.substr(at, kStep);
        for (PairScore& score : scores_) {
            score.Feed(part);
        }
        manyPairs_ = std::all_of(scores_.begin(), scores_.end(),
                                 [](const PairScore& s) { return s.Pairs() >= kFewPairs; });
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
    const bool fewPairs = std::all_of(scores_.begin(), scores_.end(),
                                      [](const PairScore& s) { return s.Pairs() < kFewPairs; });
    const auto score = [fewPairs](const PairScore& s) {
        return fewPairs ? s.LoneScore() : s.Score();
    };
    const std::array<std::int64_t, 3> scores =
        manyPairs_
            ? std::array<std::int64_t, 3>{Score(kWin1251Classes), Score(kKoi8rClasses),
                                          Score(kCp866Classes)}
            : std::array<std::int64_t, 3>{score(scores_[0]), score(scores_[1]), score(scores_[2])};
    std::size_t best = 0;
    for (std::size_t i = 1; i < scores.size(); ++i) {
        if (scores[i] > scores[best]) {
            best = i;
        }
    }
    return kIds[best];
}

}  // namespace nbx
