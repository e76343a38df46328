// Whether the processor permutes bytes 64 at a time (AVX-512 VBMI), which the
// code-page tables and the statistics scan use for their lookups. Header only,
// so that the conversion library needs no other library for it.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define NBX_BYTE_PERMUTE 1

namespace nbx {

inline bool HasBytePermute() {
    static const bool has =
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
    return has;
}

}  // namespace nbx
#endif
