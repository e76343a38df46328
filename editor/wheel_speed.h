// Lines scrolled per mouse-wheel notch, beyond the control's own scrolling;
// the low 8 bits of the "WheelSpeed" setting.
#pragma once

#include <cstdint>

namespace nbx {

inline std::uint8_t WheelSpeed = 2;

}  // namespace nbx
