/*
 * Tells whether a lock key's indicator is lit, as 1 or 0: from the injected set of three states
 * while there is one, otherwise from Windows.
 */
#include "platform/key_states.h"

#include <windows.h>

namespace nbx {
namespace {

std::optional<std::array<bool, 3>>& Injected() {
    static std::optional<std::array<bool, 3>> injected;
    return injected;
}

}  // namespace

std::int32_t GetKeyState(LockKey key) {
    if (const auto& injected = Injected()) {
        return (*injected)[static_cast<std::size_t>(key)] ? 1 : 0;
    }
    // The LockKey value is the index, as in the injected array, so both follow that enum's order.
    static constexpr int kVirtualKeys[] = {VK_NUMLOCK, VK_CAPITAL, VK_SCROLL};
    // The low bit is the toggle: the indicator lit.
    return (::GetKeyState(kVirtualKeys[static_cast<int>(key)]) & 1) != 0 ? 1 : 0;
}

void InjectKeyStates(std::optional<std::array<bool, 3>> states) {
    Injected() = states;
}

}  // namespace nbx
