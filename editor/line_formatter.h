// What formats the lines of a text one by one, each from the state the line
// before it ended in: the editor has the lines an edit touches formatted
// again through it, and those after them while their states change.
#pragma once

#include <string_view>
#include <vector>

#include "syntax/rtf_reader.h"

namespace nbx {

class LineFormatter {
  public:
    virtual ~LineFormatter() = default;

    // The state before the first line.
    virtual int FirstState() const = 0;
    // Replaces `runs` by the formats of `line` (its bytes without the line
    // break, in order and without gaps) when scanned from `stateBefore`;
    // returns the state at its end.
    virtual int FormatLine(std::string_view line, int stateBefore, std::vector<RtfRun>& runs) = 0;
};

}  // namespace nbx
