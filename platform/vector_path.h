// Which vector instructions the byte scans use: the best the processor has,
// or a lesser one named by the environment variable NORBIX_VECTOR_PATH
// ("portable", "ssse3", "avx2", "avx512"), so that each path can be measured
// and compared on one machine. Header only, so that the conversion library
// needs no other library for it.
#pragma once

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define NBX_X86_VECTORS 1
#endif

namespace nbx {

// In order: each path may use what the ones before it use.
enum class VectorPath { kPortable, kSsse3, kAvx2, kAvx512 };

inline constexpr VectorPath kVectorPaths[] = {VectorPath::kPortable, VectorPath::kSsse3,
                                              VectorPath::kAvx2, VectorPath::kAvx512};

inline const char* VectorPathName(VectorPath path) {
    switch (path) {
        case VectorPath::kSsse3:
            return "ssse3";
        case VectorPath::kAvx2:
            return "avx2";
        case VectorPath::kAvx512:
            return "avx512";
        case VectorPath::kPortable:
            break;
    }
    return "portable";
}

// The best path this processor runs. The 512-bit one needs the byte
// permutes of AVX-512 VBMI, which the code-page lookups are built on.
inline VectorPath BestVectorPath() {
#ifdef NBX_X86_VECTORS
    static const VectorPath best = [] {
        if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw")) {
            return VectorPath::kAvx512;
        }
        if (__builtin_cpu_supports("avx2")) {
            return VectorPath::kAvx2;
        }
        // The 128-bit path counts bits with POPCNT too, which a few of the
        // first processors with SSSE3 lack.
        return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt")
                   ? VectorPath::kSsse3
                   : VectorPath::kPortable;
    }();
    return best;
#else
    return VectorPath::kPortable;
#endif
}

inline bool HasVectorPath(VectorPath path) {
    return path <= BestVectorPath();
}

// The path the scans take: the best one, or the one the environment asks
// for when this processor has it. An unknown name changes nothing.
inline VectorPath ActiveVectorPath() {
    static const VectorPath active = [] {
        const VectorPath best = BestVectorPath();
        const char* wanted = std::getenv("NORBIX_VECTOR_PATH");
        if (wanted == nullptr) {
            return best;
        }
        for (const VectorPath path : kVectorPaths) {
            if (std::strcmp(wanted, VectorPathName(path)) == 0) {
                return path < best ? path : best;
            }
        }
        return best;
    }();
    return active;
}

}  // namespace nbx
