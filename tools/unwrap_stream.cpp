/*
 * Joins wrapped lines into running text: a line's bytes pass through once four are known, and its
 * end becomes a space or line break as RuleForLine decides.
 */
#include "tools/unwrap_stream.h"

#include <algorithm>

namespace nbx {

void UnwrapStream::Part(std::string_view part, std::uint64_t) {
    length_ += part.size();
    if (head_.size() < 4) {
        const std::size_t taken = std::min(part.size(), 4 - head_.size());
        head_.append(part.substr(0, taken));
        part.remove_prefix(taken);
        // Parts "ab" and "cdef" return here first, then write "abcd" and leave "ef" for the append
        // below.
        if (head_.size() < 4) {
            return;
        }
        if (!headWritten_) {
            out_ += head_;
            headWritten_ = true;
        }
    }
    out_ += part;
}

void UnwrapStream::End() {
    const LineBreakRule rule = RuleForLine(head_, length_, limit_);
    // Still unwritten means under four bytes, so a break can yet go in front.
    if (!headWritten_) {
        if (rule == LineBreakRule::kParagraph) {
            out_ += "\r\n";
        }
        out_ += head_;
    }
    out_ += rule == LineBreakRule::kKeep || rule == LineBreakRule::kParagraph ? "\r\n" : " ";
    head_.clear();
    headWritten_ = false;
    length_ = 0;
}

}  // namespace nbx
