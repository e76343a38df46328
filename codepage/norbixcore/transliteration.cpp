/*
 * Converts Windows-1251 text to Latin letters and back, with the one list kCodes behind both
 * directions. The tables for reading Latin are built from it at compile time, and a set of codes
 * they cannot hold stops the build. LatinLength gives the number of bytes ToLatin writes for a
 * whole text. ToLatin and ToRussian each work on a range of the input and carry the output
 * position in outPos, so a text can be done in pieces, each starting where the last call returned.
 */
#include "codepage/norbixcore/transliteration.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace nbx::core {
namespace {

// Windows-1251: а..я are E0..FF and А..Я C0..DF, both in alphabetical order
// without ё; ё is B8 and Ё is A8.
constexpr unsigned char kSmallA = 0xE0;
constexpr unsigned char kCapitalA = 0xC0;
constexpr unsigned char kSmallYo = 0xB8;
constexpr unsigned char kCapitalYo = 0xA8;

// Latin codes of а..я, then ё.
constexpr std::array<std::string_view, 33> kCodes = {
    "a", "b", "v", "g", "d", "e", "zh", "z",  "i",   "j", "k",  "l", "m",  "n",  "o",  "p", "r",
    "s", "t", "u", "f", "x", "c", "ch", "sh", "shh", "w", "yi", "q", "eh", "yu", "ya", "yo"};
// ё comes last because its byte lies outside the alphabetical run; the indexes 0 to 31 are plain
// offsets from kSmallA or kCapitalA.
constexpr std::size_t kYoIndex = 32;

constexpr bool IsSmall(unsigned char b) {
    return b >= kSmallA || b == kSmallYo;
}
constexpr bool IsCapital(unsigned char b) {
    return (b >= kCapitalA && b < kSmallA) || b == kCapitalYo;
}
constexpr unsigned char Capital(unsigned char small) {
    return small == kSmallYo ? kCapitalYo : static_cast<unsigned char>(small - 0x20);
}

// Index into kCodes of a Russian letter of either case.
constexpr std::size_t CodeIndex(unsigned char b) {
    // ё has to be caught first: B8 and A8 lie below kCapitalA, so the subtraction below would wrap
    // to a huge index. For the rest both cases meet: ж is E6 and Ж is C6, both give 6, the place
    // of "zh".
    if (b == kSmallYo || b == kCapitalYo) {
        return kYoIndex;
    }
    return b >= kSmallA ? b - kSmallA : b - kCapitalA;
}

constexpr bool IsLatin(unsigned char b) {
    // Setting bit 0x20 folds the capitals onto the small letters. A byte from 80 up keeps its high
    // bit and stays above 'z', so no Russian letter passes.
    return (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
}
constexpr unsigned char LatinSmall(unsigned char b) {
    return IsLatin(b) ? static_cast<unsigned char>(b | 0x20) : b;
}
constexpr unsigned char LatinCapital(char c) {
    return static_cast<unsigned char>(c & ~0x20);
}

constexpr unsigned char SmallOf(std::size_t codeIndex) {
    return codeIndex == kYoIndex ? kSmallYo : static_cast<unsigned char>(kSmallA + codeIndex);
}

constexpr std::size_t IndexOf(std::string_view code) {
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        if (kCodes[i] == code) {
            return i;
        }
    }
    return kCodes.size();
}

// Small Russian letter of each Latin letter read alone: the letter whose code
// it is, and for the two that are no code of their own, х and ы.
constexpr std::array<unsigned char, 26> kSingle = [] {
    std::array<unsigned char, 26> t{};
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        if (kCodes[i].size() == 1) {
            t[kCodes[i][0] - 'a'] = SmallOf(i);
        }
    }
    t['h' - 'a'] = SmallOf(IndexOf("x"));
    t['y' - 'a'] = SmallOf(IndexOf("yi"));
    for (unsigned char c : t) {
        // A gap would put a zero byte into the Russian text; thrown during constant evaluation, it
        // is a compile error instead.
        if (c == 0) {
            throw "a Latin letter without a Russian one";
        }
    }
    return t;
}();

// For each Latin letter, the codes longer than one letter that start with it,
// longest first, so that the first that matches is the greedy choice.
struct LongCodes {
    std::array<std::uint8_t, 4> index;
    std::uint8_t count;
};

constexpr std::array<LongCodes, 26> kLongCodes = [] {
    std::array<LongCodes, 26> t{};
    // The pass for three letters runs before the one for two, so 's' lists "shh" ahead of "sh".
    // The length is unsigned, and the loop ends at 1.
    for (std::size_t length = 3; length >= 2; --length) {
        for (std::size_t i = 0; i < kCodes.size(); ++i) {
            if (kCodes[i].size() == length) {
                LongCodes& entry = t[kCodes[i][0] - 'a'];
                // 'y' already fills its four places with yi, yu, ya and yo; a fifth code there
                // needs a larger array.
                if (entry.count == entry.index.size()) {
                    throw "too many codes share a first letter";
                }
                entry.index[entry.count++] = static_cast<std::uint8_t>(i);
            }
        }
    }
    return t;
}();

struct Match {
    unsigned char letter;  // small
    std::size_t length;
};

// The longest code at in[i], which is a Latin letter.
Match Longest(const unsigned char* in, std::size_t size, std::size_t i) {
    const unsigned char first = LatinSmall(in[i]);
    const LongCodes& candidates = kLongCodes[first - 'a'];
    for (std::uint8_t n = 0; n < candidates.count; ++n) {
        const std::string_view code = kCodes[candidates.index[n]];
        // A code that would run past the end of the input is skipped, not read: with "sh" as the
        // last two bytes, "shh" is passed over and "sh" still matches.
        if (code.size() > size - i) {
            continue;
        }
        // The first letter matched when the candidates were picked, so comparison starts at the
        // second.
        std::size_t k = 1;
        while (k < code.size() && LatinSmall(in[i + k]) == static_cast<unsigned char>(code[k])) {
            ++k;
        }
        if (k == code.size()) {
            return {SmallOf(candidates.index[n]), code.size()};
        }
    }
    return {kSingle[first - 'a'], 1};
}

}  // namespace

std::size_t LatinLength(const unsigned char* in, std::size_t size) noexcept {
    static constexpr std::array<std::uint8_t, 256> kLength = [] {
        std::array<std::uint8_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            // Case does not change the length: ж and Ж both count 2, whether the capital comes out
            // as Zh or ZH.
            t[b] = IsSmall(byte) || IsCapital(byte)
                       ? static_cast<std::uint8_t>(kCodes[CodeIndex(byte)].size())
                       : 1;
        }
        return t;
    }();
    std::size_t total = 0;
    for (std::size_t i = 0; i < size; ++i) {
        total += kLength[in[i]];
    }
    return total;
}

std::size_t ToLatin(const unsigned char* in, std::size_t size, std::size_t from, std::size_t to,
                    unsigned char* out, std::size_t& outPos) noexcept {
    std::size_t o = outPos;
    for (std::size_t i = from; i < to; ++i) {
        const unsigned char b = in[i];
        if (IsSmall(b)) {
            for (char c : kCodes[CodeIndex(b)]) {
                out[o++] = static_cast<unsigned char>(c);
            }
        } else if (IsCapital(b)) {
            const std::string_view code = kCodes[CodeIndex(b)];
            // The look-ahead is bounded by size, not by to, so a capital at the end of one piece
            // is written as it would be in an undivided text. Щ before У gives SHH, before у or at
            // the end of the input Shh.
            const bool allCapitals = i + 1 < size && IsCapital(in[i + 1]);
            out[o++] = LatinCapital(code[0]);
            for (std::size_t k = 1; k < code.size(); ++k) {
                out[o++] =
                    allCapitals ? LatinCapital(code[k]) : static_cast<unsigned char>(code[k]);
            }
        } else {
            out[o++] = b;
        }
    }
    outPos = o;
    return to;
}

std::size_t ToRussian(const unsigned char* in, std::size_t size, std::size_t from, std::size_t to,
                      unsigned char* out, std::size_t& outPos) noexcept {
    std::size_t o = outPos;
    std::size_t i = from;
    while (i < to) {
        const unsigned char b = in[i];
        if (!IsLatin(b)) {
            out[o++] = b;
            ++i;
            continue;
        }
        // Matching may read beyond to, up to size, so a code cut by the range's end is still taken
        // whole. The returned i can then lie past to, and the next piece must start there or the
        // code's tail would be read again.
        const Match m = Longest(in, size, i);
        // b is known to be a Latin letter here, so being below 'a' means a capital: "Zhuk" starts
        // with Z, matches two bytes and gives Ж.
        const bool capital = b < 'a';
        out[o++] = capital ? Capital(m.letter) : m.letter;
        i += m.length;
    }
    outPos = o;
    return i;
}

}  // namespace nbx::core
