// A monotonic millisecond clock, wrapping at 2^32 like the system tick count
// that the undo history's four-second rule was made for.
#pragma once

#include <cstdint>
#include <functional>

namespace nbx {

// Milliseconds since a fixed point in the past (system start on Linux); the
// value wraps around after about 49.7 days, so callers compare differences.
std::uint32_t GetTickCount();

// The system's own millisecond count since it started (GetTickCount64 on
// Windows, the monotonic clock elsewhere), which GetTickCount wraps.
std::uint64_t SystemTickCount();

// Makes GetTickCount read `clock` instead, so that tests can move time by
// hand; an empty function returns to the real clock.
void SetTickCountSource(std::function<std::uint32_t()> clock);

}  // namespace nbx
