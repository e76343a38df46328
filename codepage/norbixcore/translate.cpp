#include "codepage/norbixcore/translate.h"

#include "platform/byte_permute.h"

#include <algorithm>

#ifdef NBX_BYTE_PERMUTE
#include <immintrin.h>
#endif

namespace nbx::core {
namespace {

void TranslateBytes(const unsigned char* in, unsigned char* out, std::size_t n,
                    const Table& table) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = table[in[i]];
    }
}

#ifdef NBX_BYTE_PERMUTE
// 64 bytes a step: two-table byte permutes look up the lower and the upper
// half of the table, and the top bit of each byte picks between them.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void TranslateVbmi(const unsigned char* in,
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
    TranslateBytes(in + i, out + i, n - i, table);
}
#endif

}  // namespace

void Translate(const unsigned char* in, unsigned char* out, std::size_t n, const Table& table) {
#ifdef NBX_BYTE_PERMUTE
    if (HasBytePermute()) {
        TranslateVbmi(in, out, n, table);
        return;
    }
#endif
    TranslateBytes(in, out, n, table);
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
