/*
 * Reads the steady clock, which a change of the wall time does not move, in whole milliseconds.
 */
#include "platform/tick_count.h"

#include <chrono>

namespace nbx {

std::uint64_t SystemTickCount() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace nbx
