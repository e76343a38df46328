// The removal of superfluous line breaks on a text that comes line part by
// line part (the sink of a line splitter: Part, then End for each line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/del_ret.h"

namespace nbx {

// The sum of the lengths of the first lines, for the short-line limit.
struct LineLengthSum {
    void Part(std::string_view part, std::uint64_t) {
        if (lines < kAverageLines) {
            sum += part.size();
        }
    }
    void End() { ++lines; }

    std::size_t sum = 0;
    std::size_t lines = 0;
};

// Appends each line to `out` with what the removal puts around it. A line's
// first four bytes wait until it is known to be no paragraph break.
class UnwrapStream {
  public:
    UnwrapStream(std::size_t shortLineLimit, std::string& out)
        : limit_(shortLineLimit), out_(out) {}

    void Part(std::string_view part, std::uint64_t);
    void End();

  private:
    std::size_t limit_;
    std::string& out_;
    std::string head_;
    bool headWritten_ = false;
    std::size_t length_ = 0;
};

}  // namespace nbx
