/*
 * Decides from a key and two tick counts whether an undo step begins; it keeps no state, so the
 * caller remembers the last step's time.
 */
#include "editor/step_keys.h"

#include <algorithm>

namespace nbx {

bool KeyBeginsUndoStep(int virtualKey, std::uint32_t now, std::uint32_t lastStepTime) {
    if (virtualKey == kVkSpace) {
        return true;
    }
    if (std::find(kNoStepKeys.begin(), kNoStepKeys.end(), virtualKey) != kNoStepKeys.end()) {
        return false;
    }
    // Widened before negating: the difference may be -2^31.
    std::int64_t elapsed = static_cast<std::int32_t>(now - lastStepTime);
    if (elapsed < 0) {
        elapsed = -elapsed;
    }
    // Exactly 4000 does not yet begin a step.
    return elapsed > kStepDelay;
}

}  // namespace nbx
