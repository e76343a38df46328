#include "platform/utf8_text.h"

#include "platform/ansi_codepage.h"
#include "platform/vector_lookup.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef NBX_X86_VECTORS
#include <immintrin.h>
#endif

namespace nbx {

std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    return lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

std::optional<Utf8Char> DecodeUtf8At(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
        return Utf8Char{lead, 1};
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return std::nullopt;  // a continuation byte, C0, C1 or F5..FF
    }
    if (at + length > bytes.size()) {
        return std::nullopt;  // cut short
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code = code << 6 | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;  // overlong, beyond Unicode, or a surrogate
    }
    return Utf8Char{code, length};
}

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// A valid two-byte sequence at `at`: a lead C2..DF and a continuation byte.
bool IsTwoByte(const unsigned char* bytes, std::size_t at, std::size_t size) {
    return static_cast<unsigned>(bytes[at] - 0xC2) <= 0xDF - 0xC2 && at + 1 < size &&
           IsContinuation(bytes[at + 1]);
}

// The length of the run of ASCII that starts `in[0, size)`, copied to `out`
// when `kCopy`, which then has room for `size` bytes. Many bytes a step: the
// vectors store a whole step and count only its ASCII.
template <bool kCopy>
std::size_t AsciiRunPortable(const unsigned char* in, std::size_t size, unsigned char* out) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        if constexpr (kCopy) {
            std::memcpy(out + i, &word, 8);
        }
        const std::uint64_t high = word & 0x8080808080808080u;
        if (high != 0) {
            // The bytes are in memory order in the word on every processor
            // this builds for but big-endian ones, which take the byte loop.
            if constexpr (std::endian::native == std::endian::little) {
                return i + static_cast<std::size_t>(std::countr_zero(high)) / 8;
            }
            break;
        }
    }
    for (; i < size && in[i] < 0x80; ++i) {
        if constexpr (kCopy) {
            out[i] = in[i];
        }
    }
    return i;
}

#ifdef NBX_X86_VECTORS
template <bool kCopy>
__attribute__((target("ssse3,popcnt"))) std::size_t AsciiRunSsse3(const unsigned char* in,
                                                           std::size_t size, unsigned char* out) {
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if constexpr (kCopy) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
        }
        if (const int high = _mm_movemask_epi8(bytes); high != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(high)));
        }
    }
    return i + AsciiRunPortable<kCopy>(in + i, size - i, kCopy ? out + i : nullptr);
}

template <bool kCopy>
__attribute__((target("avx2,popcnt"))) std::size_t AsciiRunAvx2(const unsigned char* in, std::size_t size,
                                                         unsigned char* out) {
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        if constexpr (kCopy) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bytes);
        }
        if (const int high = _mm256_movemask_epi8(bytes); high != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(high)));
        }
    }
    return i + AsciiRunPortable<kCopy>(in + i, size - i, kCopy ? out + i : nullptr);
}
#endif

template <bool kCopy>
std::size_t AsciiRun(VectorPath path, const unsigned char* in, std::size_t size,
                     unsigned char* out) {
#ifdef NBX_X86_VECTORS
    if (path >= VectorPath::kAvx2) {
        return AsciiRunAvx2<kCopy>(in, size, out);
    }
    if (path == VectorPath::kSsse3) {
        return AsciiRunSsse3<kCopy>(in, size, out);
    }
#endif
    return AsciiRunPortable<kCopy>(in, size, out);
}

// Without vectors: ASCII and the Cyrillic block (D0 or D1 and a continuation
// byte) eight bytes a turn, checked whole as a word. Each byte is looked up
// in `places` (wordPlaces_) by an index made of its own byte and the bit of
// the lead before it, so no byte waits for the length of the character
// before it; each is stored where the bytes before it that are no leads put
// it, and a lead's store is overwritten by its continuation's. The turns
// step a whole word, so the next word's load does not wait for this one.
// Stops before a word with anything else or a character the code page
// lacks; a lead that ends the last word is left to the caller. Returns the
// bytes read; `to` moves past the bytes written. Where the bytes of a word
// are not in memory order (big-endian) nothing is read here.
template <bool kWrite>
std::size_t DecodeCyrillicWords(const unsigned char* in, std::size_t size, unsigned char*& to,
                                const std::uint16_t* places, bool allLetters) {
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    if constexpr (std::endian::native != std::endian::little) {
        return 0;
    }
    unsigned char* out = to;
    std::size_t i = 0;
    std::uint64_t last = 0;       // the word before, for the lead of its last byte
    std::uint64_t lastLeads = 0;  // its leads, bit 7 of each
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        const std::uint64_t high = word & kHigh;
        const std::uint64_t continuations = high & ~(word << 1);
        // D0 or D1: the byte with bit 0 cleared is D0.
        const std::uint64_t other = (word ^ 0xD0D0D0D0D0D0D0D0u) & 0xFEFEFEFEFEFEFEFEu;
        const std::uint64_t leads = ~(((other & kLow7) + kLow7) | other) & kHigh;
        const std::uint64_t leadBefore = leads << 8 | lastLeads >> 56;
        // Every upper byte a lead or a continuation, each continuation after a lead.
        if (((high ^ continuations ^ leads) | (continuations ^ leadBefore)) != 0) {
            break;
        }
        const std::uint64_t before = word << 8 | last >> 56;
        // A continuation after D1 looks up the second half of the block; a
        // lead looks up its byte without bit 7, ASCII, which nothing lacks.
        const std::uint64_t index = (word | (continuations >> 1 & before << 6)) ^ leads;
        // Where each byte goes: how many bytes before it in the word are no leads.
        const std::uint64_t kept = ~leads >> 7 & kOnes;
        const std::uint64_t upTo = kept * kOnes;
        const std::uint64_t offsets = upTo - kept;
        if constexpr (kWrite) {
            unsigned missing = 0;
#pragma GCC unroll 8
            for (int k = 0; k < 64; k += 8) {
                const std::uint16_t entry = places[index >> k & 0xFF];
                missing |= entry;
                out[offsets >> k & 0xFF] = static_cast<unsigned char>(entry);
            }
            if ((missing & 0x100) != 0) {
                break;
            }
        } else {
            // Only checked: the letters А..я without a look-up where the code
            // page has them all. A continuation's index less 80 is 10..4F
            // for a letter; plus 70, its bits 7 and 6 are then 10, and no
            // byte carries into the next.
            const std::uint64_t shifted = (index & kLow7) + 0x7070707070707070u;
            const std::uint64_t letters = shifted & ~(shifted << 1) & kHigh;
            if ((continuations & ~(allLetters ? letters : 0)) != 0) {
                unsigned missing = 0;
#pragma GCC unroll 8
                for (int k = 0; k < 64; k += 8) {
                    missing |= places[index >> k & 0xFF];
                }
                if ((missing & 0x100) != 0) {
                    break;
                }
            }
        }
        out += upTo >> 56;
        last = word;
        lastLeads = leads;
    }
    to = out;
    // A lead whose continuation was not decoded is read again.
    return i - (lastLeads >> 63);
}

#ifdef NBX_X86_VECTORS
// Shuffles that put the bytes of a vector where the vector kernels need them.
struct Shuffles {
    // Eight characters of ASCII and Cyrillic, each as its first byte and a
    // second one, interleaved: by the mask of the two-byte ones, which bytes
    // make their UTF-8 (0x80 for none).
    std::array<std::array<std::uint8_t, 16>, 256> expand{};
    // By the mask of eight bytes to keep, the kept ones moved to the front.
    std::array<std::array<std::uint8_t, 8>, 256> compact{};
};

constexpr Shuffles MakeShuffles() {
    Shuffles shuffles;
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::size_t to = 0;
        std::size_t kept = 0;
        for (unsigned j = 0; j < 8; ++j) {
            shuffles.expand[mask][to++] = static_cast<std::uint8_t>(2 * j);
            if ((mask >> j & 1) != 0) {
                shuffles.expand[mask][to++] = static_cast<std::uint8_t>(2 * j + 1);
                shuffles.compact[mask][kept++] = static_cast<std::uint8_t>(j);
            }
        }
        for (; to < 16; ++to) {
            shuffles.expand[mask][to] = 0x80;
        }
        for (; kept < 8; ++kept) {
            shuffles.compact[mask][kept] = 0x80;
        }
    }
    return shuffles;
}

constexpr Shuffles kShuffles = MakeShuffles();

// A 128-entry table in eight rows of sixteen, looked up by the low seven
// bits of each byte of an index: one byte shuffle a row, chosen by the
// index's high bits.
struct Table128 {
    __m128i rows[8];
};

__attribute__((target("ssse3"))) inline Table128 LoadTable128(const std::uint8_t* table) {
    Table128 loaded;
    for (int r = 0; r < 8; ++r) {
        loaded.rows[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * r));
    }
    return loaded;
}

__attribute__((target("ssse3"), always_inline)) inline __m128i LookUp128(const Table128& table,
                                                                         __m128i index) {
    const __m128i low = _mm_and_si128(index, _mm_set1_epi8(0x0F));
    const __m128i row = _mm_and_si128(_mm_srli_epi16(index, 4), _mm_set1_epi8(0x07));
    __m128i found = _mm_setzero_si128();
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) {
        const __m128i inRow = _mm_cmpeq_epi8(row, _mm_set1_epi8(static_cast<char>(r)));
        found = _mm_or_si128(found, _mm_and_si128(inRow, _mm_shuffle_epi8(table.rows[r], low)));
    }
    return found;
}

// Sixteen bytes a step of ASCII and two-byte Cyrillic UTF-8 decoded into the
// code page (`bytes`, cyrillicBytes_), or when not `kWrite` only checked
// against the characters it has (`present`, a bit for each); stops before the
// first step that holds anything else or a character the code page lacks.
// Returns the bytes read; `to` moves past the bytes written (never more).
template <bool kWrite>
__attribute__((target("ssse3,popcnt"))) std::size_t DecodeCyrillicSsse3(
    const unsigned char* in, std::size_t size, unsigned char*& to, const std::uint8_t* bytes,
    const std::uint8_t* present) {
    const __m128i presentBits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(present));
    const Table128 table = LoadTable128(bytes);
    const __m128i bitOf = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const auto isLead = [](__m128i v) __attribute__((target("ssse3"))) {
        return _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE))),
                              _mm_set1_epi8(static_cast<char>(0xD0)));
    };
    // The steps do not wait for each other: each is sixteen bytes on, and a
    // lead at the end of one is read again, as the byte before the next.
    std::size_t i = 0;
    bool endsInLead = false;
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i before =
            i == 0 ? _mm_slli_si128(chunk, 1)
                   : _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i - 1));
        const __m128i ascii = _mm_cmpgt_epi8(chunk, _mm_set1_epi8(-1));
        const __m128i lead = isLead(chunk);
        const __m128i continuation = _mm_cmplt_epi8(chunk, _mm_set1_epi8(-64));
        const int leads = _mm_movemask_epi8(lead);
        // Every byte one of the three, and each continuation after a lead.
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(ascii, lead), continuation)) != 0xFFFF ||
            _mm_movemask_epi8(continuation) != _mm_movemask_epi8(isLead(before))) {
            break;
        }
        const __m128i afterD1 = _mm_cmpeq_epi8(before, _mm_set1_epi8(static_cast<char>(0xD1)));
        const __m128i place = _mm_or_si128(_mm_and_si128(chunk, _mm_set1_epi8(0x3F)),
                                           _mm_and_si128(afterD1, _mm_set1_epi8(0x40)));
        if constexpr (!kWrite) {
            const __m128i row =
                _mm_shuffle_epi8(presentBits, _mm_and_si128(_mm_srli_epi16(place, 3),
                                                            _mm_set1_epi8(0x0F)));
            const __m128i bit = _mm_shuffle_epi8(bitOf, _mm_and_si128(place, _mm_set1_epi8(7)));
            const __m128i lacking = _mm_cmpeq_epi8(_mm_and_si128(row, bit), _mm_setzero_si128());
            if (_mm_movemask_epi8(_mm_and_si128(continuation, lacking)) != 0) {
                break;
            }
        } else {
            const __m128i found = LookUp128(table, place);
            if (_mm_movemask_epi8(_mm_and_si128(
                    continuation, _mm_cmpeq_epi8(found, _mm_setzero_si128()))) != 0) {
                break;
            }
            const __m128i decoded =
                _mm_or_si128(_mm_and_si128(continuation, found), _mm_and_si128(ascii, chunk));
            // The leads go.
            const unsigned keep = ~static_cast<unsigned>(leads) & 0xFFFF;
            const __m128i low = _mm_loadl_epi64(
                reinterpret_cast<const __m128i*>(kShuffles.compact[keep & 0xFF].data()));
            const __m128i high = _mm_add_epi8(
                _mm_loadl_epi64(
                    reinterpret_cast<const __m128i*>(kShuffles.compact[keep >> 8].data())),
                _mm_set1_epi8(8));
            const __m128i packed = _mm_shuffle_epi8(decoded, _mm_unpacklo_epi64(low, high));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to), packed);
            to += std::popcount(keep & 0xFF);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_srli_si128(packed, 8));
            to += std::popcount(keep >> 8);
        }
        endsInLead = (leads & 0x8000) != 0;
    }
    // A lead whose continuation was not decoded is read again.
    return endsInLead ? i - 1 : i;
}

// The same 32 bytes a step; the leads are dropped from each eight bytes by
// the same compacting shuffles.
template <bool kWrite>
__attribute__((target("avx2,popcnt"))) std::size_t DecodeCyrillicAvx2(const unsigned char* in,
                                                                      std::size_t size,
                                                                      unsigned char*& to,
                                                                      const std::uint8_t* bytes,
                                                                      const std::uint8_t* present) {
    const __m256i presentBits =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(present)));
    const Table128Avx2 table = LoadTable128Avx2(bytes);
    const __m256i bitOf =
        _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                         32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i leadBits = _mm256_set1_epi8(static_cast<char>(0xFE));
    const __m256i leadValue = _mm256_set1_epi8(static_cast<char>(0xD0));
    // In a local, which the stores through it cannot change.
    unsigned char* out = to;
    std::size_t i = 0;
    bool endsInLead = false;
    for (; i + 32 <= size; i += 32) {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        // Each byte's predecessor: the first step has none before it.
        const __m256i before =
            i == 0 ? _mm256_alignr_epi8(chunk, _mm256_permute2x128_si256(chunk, chunk, 0x08), 15)
                   : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i - 1));
        const __m256i ascii = _mm256_cmpgt_epi8(chunk, _mm256_set1_epi8(-1));
        const __m256i lead = _mm256_cmpeq_epi8(_mm256_and_si256(chunk, leadBits), leadValue);
        const __m256i continuation = _mm256_cmpgt_epi8(_mm256_set1_epi8(-64), chunk);
        const auto leads = static_cast<std::uint32_t>(_mm256_movemask_epi8(lead));
        if (static_cast<std::uint32_t>(_mm256_movemask_epi8(
                _mm256_or_si256(_mm256_or_si256(ascii, lead), continuation))) != 0xFFFFFFFFu ||
            _mm256_movemask_epi8(continuation) !=
                _mm256_movemask_epi8(
                    _mm256_cmpeq_epi8(_mm256_and_si256(before, leadBits), leadValue))) {
            break;
        }
        const __m256i afterD1 =
            _mm256_cmpeq_epi8(before, _mm256_set1_epi8(static_cast<char>(0xD1)));
        const __m256i place = _mm256_or_si256(_mm256_and_si256(chunk, _mm256_set1_epi8(0x3F)),
                                              _mm256_and_si256(afterD1, _mm256_set1_epi8(0x40)));
        if constexpr (!kWrite) {
            const __m256i row = _mm256_shuffle_epi8(
                presentBits, _mm256_and_si256(_mm256_srli_epi16(place, 3), nibble));
            const __m256i bit =
                _mm256_shuffle_epi8(bitOf, _mm256_and_si256(place, _mm256_set1_epi8(7)));
            const __m256i lacking =
                _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), _mm256_setzero_si256());
            if (_mm256_movemask_epi8(_mm256_and_si256(continuation, lacking)) != 0) {
                break;
            }
        } else {
            const __m256i letter = LookUp128Avx2(table, place);
            if (_mm256_movemask_epi8(_mm256_and_si256(
                    continuation, _mm256_cmpeq_epi8(letter, _mm256_setzero_si256()))) != 0) {
                break;
            }
            const __m256i decoded = _mm256_or_si256(_mm256_and_si256(continuation, letter),
                                                    _mm256_and_si256(ascii, chunk));
            // The leads go, eight bytes at a time.
            const std::uint32_t keep = ~leads;
            std::uint64_t order[4];
            for (int k = 0; k < 4; ++k) {
                std::memcpy(&order[k], kShuffles.compact[keep >> (8 * k) & 0xFF].data(), 8);
            }
            const __m256i shuffle = _mm256_add_epi8(
                _mm256_setr_epi64x(
                    static_cast<long long>(order[0]), static_cast<long long>(order[1]),
                    static_cast<long long>(order[2]), static_cast<long long>(order[3])),
                _mm256_setr_epi64x(0, 0x0808080808080808, 0, 0x0808080808080808));
            const __m256i packed = _mm256_shuffle_epi8(decoded, shuffle);
            const __m128i first = _mm256_castsi256_si128(packed);
            const __m128i second = _mm256_extracti128_si256(packed, 1);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), first);
            out += std::popcount(keep & 0xFF);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_srli_si128(first, 8));
            out += std::popcount(keep >> 8 & 0xFF);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), second);
            out += std::popcount(keep >> 16 & 0xFF);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_srli_si128(second, 8));
            out += std::popcount(keep >> 24);
        }
        endsInLead = (leads & 0x80000000u) != 0;
    }
    to = out;
    // A lead whose continuation was not decoded is read again.
    return endsInLead ? i - 1 : i;
}

// Sixteen bytes a step of ASCII and two-byte characters checked as UTF-8;
// stops before the first step that holds anything else. `multibyte` is set
// when a step held a lead byte.
__attribute__((target("ssse3"))) std::size_t TwoByteRunSsse3(const unsigned char* in,
                                                             std::size_t size, bool& multibyte) {
    // A lead C2..DF, as signed bytes -62..-33.
    const auto isLead = [](__m128i v) __attribute__((target("ssse3"))) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)),
                             _mm_cmplt_epi8(v, _mm_set1_epi8(-32)));
    };
    std::size_t i = 0;
    int leads = 0;
    int lastLeads = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i before =
            i == 0 ? _mm_slli_si128(chunk, 1)
                   : _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i - 1));
        const __m128i lead = isLead(chunk);
        const __m128i continuation = _mm_cmplt_epi8(chunk, _mm_set1_epi8(-64));
        const __m128i ascii = _mm_cmpgt_epi8(chunk, _mm_set1_epi8(-1));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(ascii, lead), continuation)) != 0xFFFF ||
            _mm_movemask_epi8(continuation) != _mm_movemask_epi8(isLead(before))) {
            break;
        }
        lastLeads = _mm_movemask_epi8(lead);
        leads |= lastLeads;
    }
    multibyte |= leads != 0;
    // A lead whose continuation was not looked at is read again.
    return (lastLeads & 0x8000) != 0 ? i - 1 : i;
}

// The other way: sixteen bytes a step of ASCII and characters of the
// Cyrillic block, by `places` (cyrillicPlaces_), into UTF-8; stops before
// the first step that holds another character. `to` has room for 32 bytes a
// step and moves past the bytes written.
__attribute__((target("ssse3,popcnt"))) std::size_t EncodeCyrillicSsse3(const unsigned char* in,
                                                                 std::size_t size,
                                                                 unsigned char*& to,
                                                                 const std::uint8_t* places) {
    const Table128 table = LoadTable128(places);
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i upper = _mm_cmplt_epi8(chunk, _mm_setzero_si128());
        const __m128i place = LookUp128(table, chunk);
        if (_mm_movemask_epi8(_mm_and_si128(
                upper, _mm_cmpeq_epi8(place, _mm_set1_epi8(static_cast<char>(0xFF))))) != 0) {
            break;
        }
        const __m128i lead = _mm_or_si128(
            _mm_and_si128(_mm_srli_epi16(place, 6), _mm_set1_epi8(0x01)),
            _mm_set1_epi8(static_cast<char>(0xD0)));
        const __m128i continuation =
            _mm_or_si128(_mm_and_si128(place, _mm_set1_epi8(0x3F)),
                         _mm_set1_epi8(static_cast<char>(0x80)));
        const __m128i first = _mm_or_si128(_mm_and_si128(upper, lead), _mm_andnot_si128(upper, chunk));
        const unsigned twoByte = static_cast<unsigned>(_mm_movemask_epi8(upper));
        const __m128i halves[2] = {_mm_unpacklo_epi8(first, continuation),
                                   _mm_unpackhi_epi8(first, continuation)};
        for (int half = 0; half < 2; ++half) {
            const unsigned mask = twoByte >> (8 * half) & 0xFF;
            const __m128i shuffle =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffles.expand[mask].data()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(halves[half], shuffle));
            to += 8 + std::popcount(mask);
        }
    }
    return i;
}
#endif

}  // namespace

Utf8CodePage::Utf8CodePage(const std::array<char16_t, 256>& characters) : characters_(characters) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char16_t code = characters[byte];
        std::string form;
        nbx::AppendUtf8(code, form);
        std::uint32_t packed = static_cast<std::uint32_t>(form.size()) << 24;
        for (std::size_t i = 0; i < form.size(); ++i) {
            packed |= static_cast<std::uint32_t>(static_cast<unsigned char>(form[i])) << (8 * i);
        }
        encoded_[byte] = packed;
        if (code < 0x800) {
            twoByte_[code] = static_cast<std::uint8_t>(byte);
        } else if (code >= 0x800) {
            wide_.emplace_back(code, static_cast<std::uint8_t>(byte));
        }
    }
    std::sort(wide_.begin(), wide_.end());
    cyrillicPlaces_.fill(0xFF);
    for (unsigned byte = 0x80; byte < 256; ++byte) {
        const char16_t code = characters[byte];
        if (code >= 0x400 && code < 0x480) {
            cyrillicBytes_[code - 0x400] = static_cast<std::uint8_t>(byte);
            cyrillicPlaces_[byte - 0x80] = static_cast<std::uint8_t>(code - 0x400);
            cyrillicPresent_[(code - 0x400) / 8] |= static_cast<std::uint8_t>(1u << (code % 8));
        }
    }
    for (unsigned index = 0; index < 256; ++index) {
        const std::uint8_t byte =
            index < 0x80 ? static_cast<std::uint8_t>(index) : cyrillicBytes_[index - 0x80];
        wordPlaces_[index] = static_cast<std::uint16_t>(byte | (index >= 0x80 && byte == 0) << 8);
    }
    allLetters_ = std::all_of(cyrillicBytes_.begin() + 0x10, cyrillicBytes_.begin() + 0x50,
                              [](std::uint8_t byte) { return byte != 0; });
}

const Utf8CodePage& Utf8CodePage::Ansi() {
    static const Utf8CodePage page = [] {
        std::array<char16_t, 256> characters{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            characters[byte] = ansi::ToUnicode(static_cast<unsigned char>(byte));
        }
        return Utf8CodePage(characters);
    }();
    return page;
}

int Utf8CodePage::ByteOf(char32_t code) const {
    if (code < 0x80) {
        return static_cast<int>(characters_[code] == code ? code : -1);
    }
    if (code < 0x800) {
        return twoByte_[code] != 0 ? twoByte_[code] : -1;
    }
    const auto found = std::lower_bound(wide_.begin(), wide_.end(),
                                        std::pair<char16_t, std::uint8_t>(code, 0));
    return found != wide_.end() && found->first == code ? found->second : -1;
}

std::size_t Utf8CodePage::DecodeRun(const unsigned char* in, std::size_t size, unsigned char* out,
                                    std::size_t& written, VectorPath path) const {
    const bool write = out != nullptr;
    std::size_t i = 0;
    std::size_t o = 0;
    // Each character gives one byte, so `out` never passes `in`.
    while (i < size) {
#ifdef NBX_X86_VECTORS
        if (path >= VectorPath::kSsse3) {
            const auto kernel =
                path >= VectorPath::kAvx2
                    ? (write ? DecodeCyrillicAvx2<true> : DecodeCyrillicAvx2<false>)
                    : (write ? DecodeCyrillicSsse3<true> : DecodeCyrillicSsse3<false>);
            unsigned char* to = write ? out + o : nullptr;
            i += kernel(in + i, size - i, to, cyrillicBytes_.data(), cyrillicPresent_.data());
            o = write ? static_cast<std::size_t>(to - out) : o;
        } else
#endif
        {
            unsigned char* to = write ? out + o : nullptr;
            i += write ? DecodeCyrillicWords<true>(in + i, size - i, to, wordPlaces_.data(),
                                                   allLetters_)
                       : DecodeCyrillicWords<false>(in + i, size - i, to, wordPlaces_.data(),
                                                    allLetters_);
            o = write ? static_cast<std::size_t>(to - out) : o;
        }
        // What the vectors left, a step's length, then the vectors again.
        const std::size_t until = std::min(size, i + 16);
        while (i < until) {
            const unsigned char lead = in[i];
            if (lead < 0x80) {
                const std::size_t run = write ? AsciiRun<true>(path, in + i, size - i, out + o)
                                              : AsciiRun<false>(path, in + i, size - i, nullptr);
                i += run;
                o += write ? run : 0;
                continue;
            }
            int byte = -1;
            std::size_t length = 2;
            if (IsTwoByte(in, i, size)) {
                byte = twoByte_[(lead & 0x1F) << 6 | (in[i + 1] & 0x3F)];
                byte = byte == 0 ? -1 : byte;
            } else if (const auto decoded = DecodeUtf8At(
                           std::string_view(reinterpret_cast<const char*>(in), size), i)) {
                byte = ByteOf(decoded->code);
                length = decoded->length;
            }
            if (byte < 0) {
                written = o;
                return i;
            }
            if (write) {
                out[o++] = static_cast<unsigned char>(byte);
            }
            i += length;
        }
    }
    written = o;
    return i;
}

void Utf8CodePage::AppendUtf8(std::string_view text, std::string& out, VectorPath path) const {
    // A piece at a time, so that the room taken for three bytes a character
    // stays small.
    constexpr std::size_t kPiece = 4096;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::uint32_t* const table = encoded_.data();
    std::size_t size = out.size();
    for (std::size_t from = 0; from < text.size(); from += kPiece) {
        const std::size_t n = std::min(kPiece, text.size() - from);
        // A character's four packed bytes are stored at once.
        out.resize(size + 3 * n + 1);
        auto* const begin = reinterpret_cast<unsigned char*>(out.data()) + size;
        unsigned char* to = begin;
        const unsigned char* piece = in + from;
        std::size_t i = 0;
        // Each through the table, without a branch that Russian text would
        // mispredict at every word.
        const auto byTable = [&](std::size_t end) {
            for (; i < end; ++i) {
                const std::uint32_t form = encoded_[piece[i]];
                std::memcpy(to, &form, 4);
                to += form >> 24;
            }
        };
#ifdef NBX_X86_VECTORS
        // Sixteen bytes a step while they are ASCII and Cyrillic, else the
        // next sixteen by the table.
        while (path >= VectorPath::kSsse3 && i + 16 <= n) {
            i += EncodeCyrillicSsse3(piece + i, n - i, to, cyrillicPlaces_.data());
            if (i + 16 > n) {
                break;
            }
            byTable(i + 16);
        }
#endif
        // The rest (without vectors, all) a word of eight bytes a turn:
        // copied whole when it is ASCII, else its bytes through the table.
        for (; i + 8 <= n; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, piece + i, 8);
            if ((word & 0x8080808080808080u) == 0) {
                std::memcpy(to, &word, 8);
                to += 8;
                continue;
            }
            // The bytes from the word: read again after each store, which
            // may change them as far as the compiler knows, they would wait.
#pragma GCC unroll 8
            for (int k = 0; k < 64; k += 8) {
                const std::uint32_t form = table[word >> k & 0xFF];
                std::memcpy(to, &form, 4);
                to += form >> 24;
            }
        }
        byTable(n);
        size += static_cast<std::size_t>(to - begin);
    }
    out.resize(size);
}

bool LooksLikeUtf8Text(std::string_view bytes) {
    Utf8TextCheck check;
    check.Feed(bytes);
    return check.Finish();
}

bool IsValidUtf8(std::string_view bytes) {
    Utf8TextCheck check;
    check.Feed(bytes);
    return check.Valid();
}

void Utf8TextCheck::Feed(std::string_view block) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    const std::size_t size = block.size();
    std::size_t at = 0;
    if (pendingSize_ > 0) {
        // The character split between blocks, completed from this one.
        const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(pending_[0]));
        const std::size_t taken = std::min(length - pendingSize_, size);
        std::copy_n(block.data(), taken, pending_ + pendingSize_);
        pendingSize_ += taken;
        if (pendingSize_ < length) {
            return;
        }
        failed_ |= !DecodeUtf8At(std::string_view(pending_, length), 0);
        pendingSize_ = 0;
        multibyte_ = true;
        at = taken;
    }
    while (at < size && !failed_) {
#ifdef NBX_X86_VECTORS
        if (path_ >= VectorPath::kSsse3) {
            at += TwoByteRunSsse3(bytes + at, size - at, multibyte_);
        }
#endif
        // What the vectors left, a step's length, then the vectors again.
        const std::size_t until = std::min(size, at + 16);
        while (at < until && !failed_) {
            const unsigned char lead = bytes[at];
            if (lead < 0x80) {
                at += AsciiRun<false>(path_, bytes + at, size - at, nullptr);
                continue;
            }
            if (IsTwoByte(bytes, at, size)) {
                multibyte_ = true;
                at += 2;
                continue;
            }
            const std::size_t length = Utf8SequenceLength(lead);
            if (length > 1 && at + length > size) {
                pendingSize_ = size - at;
                std::copy_n(block.data() + at, pendingSize_, pending_);
                return;
            }
            const auto decoded = DecodeUtf8At(block, at);
            if (!decoded) {
                failed_ = true;
                return;
            }
            multibyte_ = true;
            at += decoded->length;
        }
    }
}

bool Utf8Decoder::Feed(std::string_view block, bool last, std::string& out) {
    return Take(block, last, &out);
}

bool Utf8Decoder::Check(std::string_view block, bool last) {
    return Take(block, last, nullptr);
}

bool Utf8Decoder::Take(std::string_view block, bool last, std::string* out) {
    if (failed_) {
        return false;
    }
    const std::uint64_t blockPosition = position_;
    position_ += block.size();
    std::size_t at = 0;
    if (!carry_.empty() || !markChecked_) {
        // The carried bytes completed from this block: the mark, or one
        // character (four bytes at most).
        const std::size_t carried = carry_.size();
        const std::size_t taken = std::min<std::size_t>(4, block.size());
        carry_.append(block.substr(0, taken));
        const bool all = taken == block.size() && last;
        std::size_t from = 0;
        if (!markChecked_) {
            if (carry_.size() < kUtf8Mark.size() && kUtf8Mark.starts_with(carry_) && !all) {
                return true;  // perhaps a mark, not yet whole: all of it is carried
            }
            markChecked_ = true;
            if (std::string_view(carry_).starts_with(kUtf8Mark)) {
                from = kUtf8Mark.size();
            }
        }
        const std::string stitched = std::move(carry_);
        carry_.clear();
        from += Decode(std::string_view(stitched).substr(from), blockPosition - carried + from, all,
                       out);
        if (failed_) {
            return false;
        }
        if (from < carried) {
            carry_ = stitched.substr(from);  // still cut short: this block was shorter
            return true;
        }
        at = from - carried;
    }
    at += Decode(block.substr(at), blockPosition + at, last, out);
    if (failed_) {
        return false;
    }
    carry_.assign(block.substr(at));
    return true;
}

std::size_t Utf8Decoder::Decode(std::string_view bytes, std::uint64_t position, bool last,
                                std::string* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    const std::size_t start = out != nullptr ? out->size() : 0;
    unsigned char* to = nullptr;
    if (out != nullptr) {
        out->resize(start + size);
        to = reinterpret_cast<unsigned char*>(out->data()) + start;
    }
    std::size_t o = 0;
    std::size_t at = 0;
    while (at < size) {
        if (skippingTail_) {
            while (at < size && IsContinuation(in[at])) {
                ++at;
            }
            if (at == size) {
                break;
            }
            skippingTail_ = false;
        }
        std::size_t written = 0;
        at += page_.DecodeRun(in + at, size - at, to != nullptr ? to + o : nullptr, written, path_);
        o += written;
        if (at == size) {
            break;
        }
        const std::size_t length = Utf8SequenceLength(in[at]);
        if (!last && length > 1 && at + length > size) {
            break;  // the rest of the character is in the next block
        }
        if (!replace_) {
            failed_ = true;
            fault_ = position + at;
            break;
        }
        // One "?" a character: a broken sequence takes its continuation bytes along.
        const auto decoded = DecodeUtf8At(bytes, at);
        if (to != nullptr) {
            to[o++] = '?';
        }
        at += decoded ? decoded->length : 1;
        skippingTail_ = !decoded;
    }
    if (out != nullptr) {
        out->resize(start + o);
    }
    return at;
}

std::optional<std::string> Utf8ToAnsi(std::string_view bytes, std::size_t* firstMissing) {
    Utf8Decoder decoder(Utf8CodePage::Ansi(), false);
    std::string text;
    if (!decoder.Feed(bytes, true, text)) {
        if (firstMissing) {
            *firstMissing = static_cast<std::size_t>(decoder.Fault());
        }
        return std::nullopt;
    }
    return text;
}

std::string Utf8ToAnsiReplacing(std::string_view bytes) {
    Utf8Decoder decoder(Utf8CodePage::Ansi(), true);
    std::string text;
    decoder.Feed(bytes, true, text);
    return text;
}

void AppendUtf8(char32_t code, std::string& bytes) {
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xC0 | code >> 6);
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xE0 | code >> 12);
        bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | code >> 18);
        bytes += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string AnsiToUtf8(std::string_view text) {
    std::string bytes;
    Utf8CodePage::Ansi().AppendUtf8(text, bytes);
    return bytes;
}

}  // namespace nbx
