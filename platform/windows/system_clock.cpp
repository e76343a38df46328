/*
 * Counts milliseconds since Windows started, in 64 bits, so there is no wrap after 49.7 days.
 */
#include "platform/tick_count.h"

#include <windows.h>

namespace nbx {

std::uint64_t SystemTickCount() {
    return ::GetTickCount64();
}

}  // namespace nbx
