#include "codepage/norbixcore/translate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/vector_lookup.h"

#ifdef NBX_X86_VECTORS
#include <immintrin.h>
#endif

namespace nbx::core {
namespace {

// Texts from this size on take two bytes a look-up, through a table of every
// pair of bytes: 128 KiB, built the first time such a text needs it.
constexpr std::size_t kPairsFrom = 64u << 10;

using PairTable = std::array<std::uint16_t, 1u << 16>;

// The pair table of `table`, kept for the program's life (a few tables are
// ever used); nothing when a dozen others already are, or there is no memory.
// Kept by the table's bytes, not its address: a table on the stack may give
// its address to another one later.
const PairTable* PairsOf(const Table& table) {
    struct Kept {
        Table table;
        std::unique_ptr<PairTable> pairs;
    };
    static std::mutex mutex;
    static std::vector<Kept> kept;
    std::lock_guard lock(mutex);
    for (const Kept& k : kept) {
        if (k.table == table) {
            return k.pairs.get();
        }
    }
    if (kept.size() >= 12) {
        return nullptr;
    }
    try {
        auto pairs = std::make_unique<PairTable>();
        for (unsigned pair = 0; pair < pairs->size(); ++pair) {
            // The two bytes in memory order, whatever the order of the
            // processor, as the loop reads them.
            const auto index = static_cast<std::uint16_t>(pair);
            unsigned char bytes[2];
            std::memcpy(bytes, &index, 2);
            bytes[0] = table[bytes[0]];
            bytes[1] = table[bytes[1]];
            std::memcpy(&(*pairs)[pair], bytes, 2);
        }
        kept.push_back({table, std::move(pairs)});
        return kept.back().pairs.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Two words of eight bytes a turn, each read and written whole: a byte
// written is never read again when `out` is `in`, and the look-ups of a
// word do not wait for each other. The bytes keep their places in the word
// on either byte order. `Entry` is a byte of `table` or, by PairsOf, two.
template <class Entry, std::size_t kEntries>
void TranslateWords(const unsigned char* in, unsigned char* out, std::size_t n,
                    const std::array<Entry, kEntries>& table) {
    constexpr int kBits = 8 * sizeof(Entry);
    const auto translated = [&table](std::uint64_t word) {
        std::uint64_t result = 0;
#pragma GCC unroll 8
        for (int k = 0; k < 64; k += kBits) {
            result |= std::uint64_t{table[word >> k & (kEntries - 1)]} << k;
        }
        return result;
    };
    for (std::size_t i = 0; i + 16 <= n; i += 16) {
        std::uint64_t words[2];
        std::memcpy(words, in + i, 16);
        words[0] = translated(words[0]);
        words[1] = translated(words[1]);
        std::memcpy(out + i, words, 16);
    }
}

void TranslatePortable(const unsigned char* in, unsigned char* out, std::size_t n,
                       const Table& table) {
    const PairTable* pairs = n >= kPairsFrom ? PairsOf(table) : nullptr;
    if (pairs != nullptr) {
        TranslateWords(in, out, n, *pairs);
    } else {
        TranslateWords(in, out, n, table);
    }
    for (std::size_t i = n / 16 * 16; i < n; ++i) {
        out[i] = table[in[i]];
    }
}

#ifdef NBX_X86_VECTORS
// The tables keep ASCII as it is (tables.h), so only the upper half is looked
// up: one byte shuffle for each of its eight rows of sixteen, chosen by the
// high nibble.
__attribute__((target("ssse3"))) void TranslateSsse3(const unsigned char* in, unsigned char* out,
                                                     std::size_t n, const Table& table) {
    __m128i rows[8];
    for (int row = 0; row < 8; ++row) {
        rows[row] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data() + 0x80 + 16 * row));
    }
    const __m128i nibble = _mm_set1_epi8(0x0F);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i low = _mm_and_si128(bytes, nibble);
        const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
        // ASCII stays; an upper byte takes the entry of its row.
        __m128i result = _mm_andnot_si128(_mm_cmplt_epi8(bytes, _mm_setzero_si128()), bytes);
#pragma GCC unroll 8
        for (int row = 0; row < 8; ++row) {
            const __m128i inRow = _mm_cmpeq_epi8(high, _mm_set1_epi8(static_cast<char>(8 + row)));
            result = _mm_or_si128(result, _mm_and_si128(inRow, _mm_shuffle_epi8(rows[row], low)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), result);
    }
    TranslatePortable(in + i, out + i, n - i, table);
}

// The upper half of the table by shuffles and blends, 32 bytes a step.
__attribute__((target("avx2"))) void TranslateAvx2(const unsigned char* in, unsigned char* out,
                                                   std::size_t n, const Table& table) {
    const Table128Avx2 upperHalf = LoadTable128Avx2(table.data() + 0x80);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i upper = LookUp128Avx2(upperHalf, bytes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_blendv_epi8(bytes, upper, bytes));
    }
    TranslatePortable(in + i, out + i, n - i, table);
}

// 64 bytes a step: two-table byte permutes look up the lower and the upper
// half of the table, and the top bit of each byte picks between them.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void TranslateAvx512(const unsigned char* in,
                                                                            unsigned char* out,
                                                                            std::size_t n,
                                                                            const Table& table) {
    const __m512i t0 = _mm512_loadu_si512(table.data());
    const __m512i t1 = _mm512_loadu_si512(table.data() + 64);
    const __m512i t2 = _mm512_loadu_si512(table.data() + 128);
    const __m512i t3 = _mm512_loadu_si512(table.data() + 192);
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i bytes = _mm512_loadu_si512(in + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, bytes, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, bytes, t3);
        const __mmask64 upper = _mm512_movepi8_mask(bytes);
        _mm512_storeu_si512(out + i, _mm512_mask_blend_epi8(upper, low, high));
    }
    TranslatePortable(in + i, out + i, n - i, table);
}
#endif

}  // namespace

void TranslateOn(VectorPath path, const unsigned char* in, unsigned char* out, std::size_t n,
                 const Table& table) {
    switch (path) {
#ifdef NBX_X86_VECTORS
        case VectorPath::kAvx512:
            TranslateAvx512(in, out, n, table);
            return;
        case VectorPath::kAvx2:
            TranslateAvx2(in, out, n, table);
            return;
        case VectorPath::kSsse3:
            TranslateSsse3(in, out, n, table);
            return;
#endif
        default:
            TranslatePortable(in, out, n, table);
    }
}

void Translate(const unsigned char* in, unsigned char* out, std::size_t n, const Table& table) {
    TranslateOn(ActiveVectorPath(), in, out, n, table);
}

TranslateTeam::TranslateTeam(const unsigned char* in, unsigned char* out, std::size_t size,
                             const Table& table) noexcept
    : in_(in), out_(out), table_(table) {
    if (size < kMinSize) {
        return;
    }
    const unsigned threads = std::min(std::thread::hardware_concurrency(), kMaxThreads);
    if (threads < 2) {
        return;
    }
    // Helpers wait for this lock before they look at anything.
    std::lock_guard lock(mutex_);
    try {
        helpers_.reserve(threads - 1);
        for (unsigned part = 1; part < threads; ++part) {
            helpers_.emplace_back(&TranslateTeam::Helper, this, part);
        }
    } catch (...) {
        // Fewer threads than hoped (or none) is only slower.
    }
    parts_ = helpers_.size() + 1;
}

TranslateTeam::~TranslateTeam() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    work_.notify_all();
    for (std::thread& t : helpers_) {
        t.join();
    }
}

void TranslateTeam::Share(unsigned part, std::size_t from, std::size_t to) const noexcept {
    const std::size_t length = to - from;
    const std::size_t begin = from + length / parts_ * part;
    const std::size_t end = part + 1 == parts_ ? to : begin + length / parts_;
    Translate(in_ + begin, out_ + begin, end - begin, table_);
}

void TranslateTeam::Run(std::size_t from, std::size_t to) noexcept {
    if (helpers_.empty()) {
        Translate(in_ + from, out_ + from, to - from, table_);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        from_ = from;
        to_ = to;
        pending_ = static_cast<unsigned>(helpers_.size());
        ++generation_;
    }
    work_.notify_all();
    Share(0, from, to);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
}

void TranslateTeam::Helper(unsigned part) noexcept {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) {
            return;
        }
        seen = generation_;
        const std::size_t from = from_;
        const std::size_t to = to_;
        lock.unlock();
        Share(part, from, to);
        lock.lock();
        if (--pending_ == 0) {
            done_.notify_one();
        }
    }
}

}  // namespace nbx::core
