// When a key pressed in the editor begins a new undo step.
#pragma once

#include <array>
#include <cstdint>

namespace nbx {

// Keys are numbered as Windows numbers its virtual keys, the numbering the
// rule was written in; the editor control maps Qt's keys onto it.
inline constexpr int kVkSpace = 32;

// Keys that never begin a step: moving the caret, modifiers, lock and system
// keys. Home appears twice, as in the list the rule was given with.
inline constexpr std::array<int, 21> kNoStepKeys = {38, 40, 37, 39, 36, 16, 17, 3,  18,  19, 20,
                                                    27, 33, 34, 35, 36, 91, 92, 93, 144, 145};

// Milliseconds after the last step beyond which any other key begins one.
inline constexpr std::int64_t kStepDelay = 4000;

// Whether the key-down of `virtualKey` at tick `now` begins an undo step when
// the last step began at tick `lastStepTime`: Space always; a key of
// kNoStepKeys never; any other key when the two ticks lie more than
// kStepDelay apart, their difference taken as a signed 32-bit number so that
// the tick count's wrap-around does not matter.
bool KeyBeginsUndoStep(int virtualKey, std::uint32_t now, std::uint32_t lastStepTime);

}  // namespace nbx
