/*
 * Serves the replaceable clock if one is set, else the system's count cut to 32 bits.
 */
#include "platform/tick_count.h"

#include <utility>

namespace nbx {
namespace {

std::function<std::uint32_t()>& Source() {
    static std::function<std::uint32_t()> source;
    return source;
}

}  // namespace

std::uint32_t GetTickCount() {
    if (const auto& source = Source()) {
        return source();
    }
    // The cast keeps the low 32 bits: 2^32 + 5 reads 5.
    return static_cast<std::uint32_t>(SystemTickCount());
}

void SetTickCountSource(std::function<std::uint32_t()> clock) {
    Source() = std::move(clock);
}

}  // namespace nbx
