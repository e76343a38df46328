// A fresh result of a few hundred megabytes costs more in page faults than
// in work: in pages of 2 MiB, where the system gives them on request, it
// takes a five-hundredth of the faults. One back-end per system.
#pragma once

#include <cstddef>

namespace nbx::core {

// Only a wish for the memory at `data`; nothing changes if it is refused.
void AskForHugePages(void* data, std::size_t size) noexcept;

}  // namespace nbx::core
