// The pictures of the commands, by their numbers 0 to 37: icons of the
// desktop's theme, and small drawn ones where a theme has nothing fitting.
#pragma once

#include <QIcon>

namespace nbx {

inline constexpr int kImageCount = 38;

// The picture for image number `index`; a null icon outside 0..37.
QIcon ImageListIcon(int index);

}  // namespace nbx
