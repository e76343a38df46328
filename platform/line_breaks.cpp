#include "platform/line_breaks.h"

#include <algorithm>
#include <cstring>

namespace nbx {
namespace {

std::size_t Find(std::string_view text, char byte, std::size_t from) {
    const void* found = std::memchr(text.data() + from, byte, text.size() - from);
    return found != nullptr
               ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
               : text.size();
}

}  // namespace

LineBreak LineBreakScan::Next(std::size_t from) {
    const std::size_t size = text_.size();
    if (!found_ || cr_ < from) {
        cr_ = Find(text_, '\r', from);
    }
    if (!found_ || lf_ < from) {
        lf_ = Find(text_, '\n', from);
    }
    found_ = true;
    if (cr_ < lf_) {
        // With no LF, lf_ is the size, which a CR at the end stands just before.
        return {cr_, cr_ + 1 == lf_ && lf_ < size ? 2u : 1u};
    }
    return lf_ < size ? LineBreak{lf_, 1} : LineBreak{size, 0};
}

bool AllBreaksCrLf(std::string_view text) {
    // Each LF after a CR, and no CR besides: CRs are counted in one pass that
    // vectorises, where looking at each CR would be a call per line.
    std::size_t feeds = 0;
    for (std::size_t at = Find(text, '\n', 0); at < text.size(); at = Find(text, '\n', at + 1)) {
        if (at == 0 || text[at - 1] != '\r') {
            return false;
        }
        ++feeds;
    }
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r')) == feeds;
}

std::string WithLineBreak(std::string_view text, std::string_view lineBreak) {
    std::string out;
    out.reserve(text.size());
    ForEachLine(text, [&](std::string_view line, std::size_t breakLength) {
        out.append(line);
        if (breakLength > 0) {
            out.append(lineBreak);
        }
    });
    return out;
}

}  // namespace nbx
