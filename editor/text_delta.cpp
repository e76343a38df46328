/*
 * Finds where two texts differ and packs the differences into steps from which one text can be
 * rebuilt out of the other. The comparison strips the common start and end, then walks the middle,
 * alternating between a difference and the equal run after it. TextDelta::Between turns that list
 * into skip, insert and copy counts, with the inserted bytes kept apart in one string. AppendRange
 * replays the steps from the nearest mark, so its offsets make sense only against the same base
 * that Between was given.
 */
#include "editor/text_delta.h"

#include <algorithm>
#include <cstring>

namespace nbx {
namespace {

// Low seven bits go first, and a set high bit says that more follow. 300 is written as 0xAC 0x02:
// 300 & 0x7F is 0x2C, marked with 0x80, and 300 >> 7 is 2.
void PutNumber(std::string& script, std::size_t n) {
    while (n >= 0x80) {
        script += static_cast<char>((n & 0x7F) | 0x80);
        n >>= 7;
    }
    script += static_cast<char>(n);
}

// Leaves `at` on the byte after the number, so that successive calls read a step's three counts in
// turn. There is no bounds check: `at` must stand at the start of a number PutNumber wrote.
std::size_t TakeNumber(std::string_view script, std::size_t& at) {
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(script[at++]);
        n |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) {
            return n;
        }
    }
}

}  // namespace

std::size_t CommonPrefix(std::string_view a, std::string_view b) {
    const std::size_t limit = std::min(a.size(), b.size());
    constexpr std::size_t kBlock = 4096;
    std::size_t i = 0;
    while (i + kBlock <= limit && std::memcmp(a.data() + i, b.data() + i, kBlock) == 0) {
        i += kBlock;
    }
    // Walks the block that failed the comparison, or a tail shorter than a block, to the exact
    // byte.
    while (i < limit && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// `limit` must not exceed the size of either text, since both loops index back from the ends with
// no other check.
std::size_t CommonSuffix(std::string_view a, std::string_view b, std::size_t limit) {
    constexpr std::size_t kBlock = 4096;
    std::size_t n = 0;
    while (n + kBlock <= limit && std::memcmp(a.data() + a.size() - n - kBlock,
                                              b.data() + b.size() - n - kBlock, kBlock) == 0) {
        n += kBlock;
    }
    while (n < limit && a[a.size() - n - 1] == b[b.size() - n - 1]) {
        ++n;
    }
    return n;
}

std::optional<std::pair<std::size_t, std::size_t>> Resync(std::string_view text, std::size_t i,
                                                          std::size_t textEnd,
                                                          std::string_view base, std::size_t j,
                                                          std::size_t baseEnd) {
    for (std::size_t total = 1; total <= 2 * kResyncReach; ++total) {
        // `total` is the number of bytes passed over in both texts together, so the nearest pair
        // is met first. Neither side may skip more than kResyncReach: at a total of 300 the text's
        // share runs from 44 to 256 while the base's falls from 256 to 44.
        for (std::size_t skip = total > kResyncReach ? total - kResyncReach : 0;
             skip <= std::min(total, kResyncReach); ++skip) {
            const std::size_t p = i + skip;
            const std::size_t q = j + (total - skip);
            if (p > textEnd || q > baseEnd) {
                continue;
            }
            if (p == textEnd && q == baseEnd) {
                return std::pair{p, q};
            }
            // The 32 bytes may run on into the common end, hence the bounds of the whole texts
            // here, but the place itself must lie before it. Comparing one byte first spares most
            // calls of memcmp.
            if (p + kResyncAgreeing <= text.size() && q + kResyncAgreeing <= base.size() &&
                p < textEnd && q < baseEnd && text[p] == base[q] &&
                std::memcmp(text.data() + p, base.data() + q, kResyncAgreeing) == 0) {
                return std::pair{p, q};
            }
        }
    }
    return std::nullopt;
}

std::vector<TextDifference> Differences(std::string_view text, std::string_view base) {
    std::vector<TextDifference> differences;
    const std::size_t prefix = CommonPrefix(text, base);
    // The limit keeps the common end off the common start: for "aaa" and "aa" the prefix is 2 and
    // the suffix must be 0, or the shorter text's last byte would count twice.
    const std::size_t suffix =
        CommonSuffix(text, base, std::min(text.size(), base.size()) - prefix);
    const std::size_t textEnd = text.size() - suffix;
    const std::size_t baseEnd = base.size() - suffix;
    std::size_t i = prefix;
    std::size_t j = prefix;
    while (i < textEnd || j < baseEnd) {
        // For text "abXcd" and base "abcd" both walks start at 2, and the ends 3 and 2 are reached
        // with a total of 1, which gives the difference {2, 0, 2, 1}. Resync starts at a total of
        // 1, so each turn moves on and the loop ends.
        const auto agree = Resync(text, i, textEnd, base, j, baseEnd);
        const auto [p, q] = agree.value_or(std::pair{textEnd, baseEnd});
        differences.push_back({j, q - j, i, p - i});
        const std::size_t same =
            CommonPrefix(text.substr(p, textEnd - p), base.substr(q, baseEnd - q));
        i = p + same;
        j = q + same;
    }
    return differences;
}

std::optional<TextDelta> TextDelta::Between(std::string_view text, std::string_view base) {
    const std::size_t prefix = CommonPrefix(text, base);
    const std::size_t suffix =
        CommonSuffix(text, base, std::min(text.size(), base.size()) - prefix);
    if (prefix + suffix == 0) {
        return std::nullopt;
    }
    TextDelta delta;
    Mark position;
    std::size_t steps = 0;
    const auto step = [&](std::size_t skip, std::string_view inserted, std::size_t copied) {
        // The mark is taken before the step's counts are written, so it points at the step's first
        // number. The very first step gets one at text offset 0, which AppendRange relies on.
        if (steps++ % kStepsPerMark == 0) {
            position.script = delta.script_.size();
            delta.marks_.push_back(position);
        }
        PutNumber(delta.script_, skip);
        PutNumber(delta.script_, inserted.size());
        PutNumber(delta.script_, copied);
        delta.own_.append(inserted);
        position.text += inserted.size() + copied;
        position.base += skip + copied;
        position.own += inserted.size();
    };
    // Each step removes and inserts what one difference does, then copies
    // the run the texts share up to the next.
    const std::vector<TextDifference> differences = Differences(text, base);
    const std::size_t baseEnd = base.size() - suffix;
    // Copies the common start, or the whole base when the texts are equal.
    step(0, {}, differences.empty() ? baseEnd : differences.front().at);
    for (std::size_t k = 0; k < differences.size(); ++k) {
        const TextDifference& d = differences[k];
        const std::size_t next = k + 1 < differences.size() ? differences[k + 1].at : baseEnd;
        step(d.removed, text.substr(d.from, d.added), next - d.at - d.removed);
    }
    step(0, {}, suffix);
    if (delta.own_.size() + delta.script_.size() + delta.marks_.size() * sizeof(Mark) >=
        text.size()) {
        return std::nullopt;  // held this way it would save nothing
    }
    delta.size_ = text.size();
    // StoredBytes counts capacity, so spare room left from growing would be charged to the delta.
    delta.script_.shrink_to_fit();
    delta.marks_.shrink_to_fit();
    delta.own_.shrink_to_fit();
    return delta;
}

std::size_t TextDelta::StoredBytes() const {
    return own_.capacity() + script_.capacity() + marks_.capacity() * sizeof(Mark);
}

void TextDelta::AppendRange(std::size_t from, std::size_t count, const BaseReader& base,
                            std::string& out) const {
    // The last mark at or before `from`. The mark at offset 0 means upper_bound cannot return the
    // first element, so stepping back one is valid.
    auto mark = std::upper_bound(marks_.begin(), marks_.end(), from,
                                 [](std::size_t at, const Mark& m) { return at < m.text; });
    Mark position = *(mark - 1);
    const std::size_t end = from + count;
    // The part of [at, at + length) that is wanted, read by `take`.
    const auto wanted = [&](std::size_t at, std::size_t length, auto take) {
        // With a run at 100 of length 50 and a read of 10 bytes from 120, `take` gets offset 20
        // and length 10. A run outside the range calls nothing.
        const std::size_t first = std::max(at, from);
        const std::size_t last = std::min(at + length, end);
        if (first < last) {
            take(first - at, last - first);
        }
    };
    // The counts must be read in the order Between wrote them, and the skip applied before the
    // copy. The loop stops only once `end` is reached, so from + count must not exceed size().
    while (position.text < end) {
        position.base += TakeNumber(script_, position.script);
        const std::size_t inserted = TakeNumber(script_, position.script);
        wanted(position.text, inserted, [&](std::size_t offset, std::size_t length) {
            out.append(own_, position.own + offset, length);
        });
        position.text += inserted;
        position.own += inserted;
        const std::size_t copied = TakeNumber(script_, position.script);
        wanted(position.text, copied, [&](std::size_t offset, std::size_t length) {
            base(position.base + offset, length, out);
        });
        position.text += copied;
        position.base += copied;
    }
}

}  // namespace nbx
