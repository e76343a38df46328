#include "codepage/detector.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <limits>

#include "platform/line_breaks.h"
#include "platform/utf16_text.h"
#include "platform/utf8_text.h"

namespace nbx {
namespace {

constexpr std::uint8_t kDos = 1;
constexpr std::uint8_t kWin = 2;
constexpr std::uint8_t kKoi = 4;

struct ByteTables {
    std::array<std::uint8_t, 256> anywhere{};    // counts wherever the byte stands
    std::array<std::uint8_t, 256> afterBlank{};  // counts only right after a space
};

constexpr ByteTables MakeByteTables() {
    ByteTables t;
    for (unsigned c = 0xA0; c <= 0xAF; ++c) {  // code page 866 а..п
        t.anywhere[c] |= kDos;
    }
    for (unsigned c = 0x80; c <= 0x8F; ++c) {  // code page 866 А..П
        t.afterBlank[c] |= kDos;
    }
    for (unsigned c : {0xE0u, 0xE5u, 0xEEu}) {  // Windows-1251 а, е, о
        t.anywhere[c] |= kWin;
    }
    for (unsigned c = 0xF0; c <= 0xFF; ++c) {  // Windows-1251 р..я
        t.anywhere[c] |= kWin;
    }
    for (unsigned c = 0xC0; c <= 0xCF; ++c) {  // Windows-1251 А..П
        t.afterBlank[c] |= kWin;
    }
    for (unsigned c = 0xC1; c <= 0xD7; ++c) {  // KOI8-R а..в in table order
        t.anywhere[c] |= kKoi;
    }
    for (unsigned c : {0xE1u, 0xE2u, 0xE4u, 0xE5u, 0xE7u, 0xE9u, 0xEAu, 0xEBu, 0xECu, 0xEDu, 0xEEu,
                       0xEFu, 0xF0u, 0xF6u, 0xF7u, 0xFAu}) {  // KOI8-R А..П
        t.afterBlank[c] |= kKoi;
    }
    return t;
}

constexpr ByteTables kTables = MakeByteTables();

int Saturated(std::int64_t count) {
    return static_cast<int>(std::min<std::int64_t>(count, std::numeric_limits<int>::max()));
}

// How far into the examined text any sample can reach: the last part's last position.
std::size_t SampledPrefixLength(std::int32_t step, std::int32_t length) {
    if (step <= 0 || length <= 0) {
        return 0;
    }
    const std::int64_t reach = (std::int64_t{step} - 1) * step + length;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(reach), SIZE_MAX));
}

// The first `limit` bytes of ExaminedText(content), built without reading further.
std::string ExaminedPrefix(std::string_view content, std::size_t limit) {
    content = content.substr(0, content.find('\0'));
    std::string text;
    text.reserve(std::min(limit, content.size() + 2));
    LineBreakScan breaks(content);
    std::size_t pos = 0;
    bool lineOpen = false;  // the last line still lacks its break
    while (pos < content.size() && text.size() < limit) {
        const LineBreak next = breaks.Next(pos);
        text.append(content.substr(pos, std::min(next.at - pos, limit - text.size())));
        if (next.length == 0) {
            lineOpen = next.at > pos;
            break;
        }
        text.append("\r\n");
        pos = next.at + next.length;
    }
    if (lineOpen) {
        text.append("\r\n");
    }
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

}  // namespace

std::string ExaminedText(std::string_view content) {
    return ExaminedPrefix(content, SIZE_MAX);
}

CodePageCounts CountCodePageBytes(std::string_view examined, std::int32_t step,
                                  std::int32_t length) {
    if (step <= 0 || length <= 0 || examined.empty()) {
        return {};
    }
    // Positions are 1-based and 64-bit: part * step + i overflows 32 bits for large settings.
    const std::int64_t p = step;
    const std::int64_t n = length;
    const std::int64_t size = static_cast<std::int64_t>(examined.size());

    // Parts are taken in order and the first position past the end stops the sampling, so the
    // parts sampled are 0..last: every part that fits, plus the first one that does not (cut at
    // the end), if there is one.
    const std::int64_t firstCut = size >= n ? (size - n) / p + 1 : 0;
    const std::int64_t last = std::min(p - 1, firstCut);
    const std::int64_t end = std::min(size, last * p + n);

    // Rather than walking up to step * length samples, visit each sampled position once and
    // weigh it by the number of sampled parts covering it; the counts are the same.
    std::int64_t dos = 0;
    std::int64_t win = 0;
    std::int64_t koi = 0;
    auto add = [&](std::int64_t x, auto timesAt) {
        const auto c = static_cast<unsigned char>(examined[static_cast<std::size_t>(x - 1)]);
        std::uint8_t hits = kTables.anywhere[c];
        if (x > 1 && examined[static_cast<std::size_t>(x - 2)] == ' ') {
            hits |= kTables.afterBlank[c];
        }
        if (hits == 0) {
            return;
        }
        const std::int64_t times = timesAt(x);
        if (hits & kDos) {
            dos += times;
        }
        if (hits & kWin) {
            win += times;
        }
        if (hits & kKoi) {
            koi += times;
        }
    };
    if (n < p) {
        // Parts with gaps between them: each sampled position belongs to one part.
        for (std::int64_t q = 0; q <= last; ++q) {
            const std::int64_t stop = std::min(q * p + n, end);
            for (std::int64_t x = q * p + 1; x <= stop; ++x) {
                add(x, [](std::int64_t) { return std::int64_t{1}; });
            }
        }
    } else {
        // Overlapping parts cover 1..end without a gap; part q covers x when
        // q * step + 1 <= x <= q * step + length.
        for (std::int64_t x = 1; x <= end; ++x) {
            add(x, [&](std::int64_t at) {
                const std::int64_t lowest = at > n ? (at - n + p - 1) / p : 0;
                const std::int64_t highest = std::min(last, (at - 1) / p);
                return highest - lowest + 1;
            });
        }
    }
    return {Saturated(dos), Saturated(win), Saturated(koi)};
}

CodePageId DecideCodePage(bool utf16, const CodePageCounts& counts) {
    if (utf16) {
        return kUnicode;
    }
    if (std::int64_t{counts.win} - counts.dos - counts.koi == 0) {
        return kWin1251;
    }
    const int most = std::max({counts.dos, counts.win, counts.koi});
    if (most == counts.koi) {
        return kKoi8r;
    }
    if (most == counts.dos) {
        return kCp866;
    }
    return kWin1251;
}

CodePageId DetectCodePage(std::string_view content, bool runUnicodeTests, std::int32_t step,
                          std::int32_t length) {
    // Bytes past the reach of the last part never count, so the rest of the text is not built;
    // the counts are the same as from the whole text.
    const std::string examined = ExaminedPrefix(content, SampledPrefixLength(step, length));
    const CodePageCounts counts = CountCodePageBytes(examined, step, length);
    const bool utf16 = runUnicodeTests && LooksLikeUtf16Text(content);
    // Today's files: valid UTF-8 overrules the counts; plain ASCII stays Windows-1251.
    if (!utf16 && runUnicodeTests && LooksLikeUtf8Text(content)) {
        return kUtf8;
    }
    return DecideCodePage(utf16, counts);
}

}  // namespace nbx
