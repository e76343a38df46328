#include "codepage/norbixcore/huge_pages.h"

namespace nbx::core {

// Large pages on Windows need a right that programs are not given; the
// result stays in ordinary pages.
void AskForHugePages(void*, std::size_t) noexcept {}

}  // namespace nbx::core
