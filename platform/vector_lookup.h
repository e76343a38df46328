// A table of 128 bytes looked up by 32 indices at once on AVX2. Header only,
// as vector_path.h, for the conversion library.
#pragma once

#include "platform/vector_path.h"

#ifdef NBX_X86_VECTORS
#include <immintrin.h>

#include <cstdint>

namespace nbx {

// The table in eight rows of sixteen, each row in both lanes.
struct Table128Avx2 {
    __m256i rows[8];
};

__attribute__((target("avx2"))) inline Table128Avx2 LoadTable128Avx2(const std::uint8_t* table) {
    Table128Avx2 loaded;
    for (int r = 0; r < 8; ++r) {
        loaded.rows[r] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * r)));
    }
    return loaded;
}

// The entry of bits 0..6 of each index (bit 7 is not looked at): a byte
// shuffle for each row, then a tree of blends that picks the row by bits 4,
// 5 and 6, each shifted up to the bit a blend looks at.
__attribute__((target("avx2"), always_inline)) inline __m256i LookUp128Avx2(
    const Table128Avx2& table, __m256i index) {
    const __m256i low = _mm256_and_si256(index, _mm256_set1_epi8(0x0F));
    __m256i found[8];
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) {
        found[r] = _mm256_shuffle_epi8(table.rows[r], low);
    }
    const __m256i bit4 = _mm256_slli_epi16(index, 3);
    const __m256i bit5 = _mm256_slli_epi16(index, 2);
    const __m256i bit6 = _mm256_add_epi8(index, index);
    for (int r = 0; r < 4; ++r) {
        found[r] = _mm256_blendv_epi8(found[2 * r], found[2 * r + 1], bit4);
    }
    for (int r = 0; r < 2; ++r) {
        found[r] = _mm256_blendv_epi8(found[2 * r], found[2 * r + 1], bit5);
    }
    return _mm256_blendv_epi8(found[0], found[1], bit6);
}

}  // namespace nbx
#endif
