// The states of the three lock keys, as the status line shows them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace nbx {

enum class LockKey { NumLock = 0, CapsLock = 1, ScrollLock = 2 };

// Non-zero while the key is on, that is while its keyboard indicator is lit.
// On Windows the system's own toggle state; on Linux read from the X
// server's keyboard indicators when the program runs on X11 (the xcb
// platform), and elsewhere every key reads as off.
std::int32_t GetKeyState(LockKey key);

// Makes GetKeyState report `states` (Num, Caps, Scroll in this order) instead
// of the keyboard; nullopt reads the keyboard again. For tests.
void InjectKeyStates(std::optional<std::array<bool, 3>> states);

}  // namespace nbx
