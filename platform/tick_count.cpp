#include "platform/tick_count.h"

#include <chrono>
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
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void SetTickCountSource(std::function<std::uint32_t()> clock) {
    Source() = std::move(clock);
}

}  // namespace nbx
