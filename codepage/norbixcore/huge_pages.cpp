/*
 * Asks the kernel to back the whole pages inside a buffer with huge pages, ignoring a refusal.
 */
#include "codepage/norbixcore/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace nbx::core {

void AskForHugePages(void* data, std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start; rounding inward leaves neighbouring memory out: with
    // 4096-byte pages, 10000 bytes at 5000 give 8192 to 12288.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
    if (end > begin) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace nbx::core
