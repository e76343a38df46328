// The desktop's colours for the system colour numbers of the settings.
#pragma once

#include "settings/colour_text.h"

#include <QColor>

#include <cstdint>

namespace nbx {

// The colour that system colour number `index` stands for in the current
// palette; the window colour for a number without a counterpart.
QColor SystemColour(int index);

// A colour value of the settings as the colour to paint; none and default
// stand for system colour `defaultIndex`.
QColor PaintColour(std::int32_t value, int defaultIndex = kSysWindow);

// The colour value of the settings for a painted colour: always RGB.
std::int32_t ValueOfColour(const QColor& colour);

}  // namespace nbx
