#include "platform/line_breaks.h"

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

void MakeBreaksCrLf(std::string& text) {
    std::size_t lone = 0;
    LineBreakScan scan(text);
    for (std::size_t at = 0; at < text.size();) {
        const LineBreak next = scan.Next(at);
        if (next.length == 0) {
            break;
        }
        lone += next.length == 1 ? 1 : 0;
        at = next.at + next.length;
    }
    if (lone == 0) {
        return;
    }
    // From the end on, each line moves on by the CRs and LFs added before it,
    // until none are left to add.
    std::size_t end = text.size();  // of the old text still to move
    text.resize(text.size() + lone);
    std::size_t to = text.size();
    char* bytes = text.data();
    while (to > end) {
        std::size_t lineStart = end;
        while (lineStart > 0 && bytes[lineStart - 1] != '\n' && bytes[lineStart - 1] != '\r') {
            --lineStart;
        }
        to -= end - lineStart;
        std::memmove(bytes + to, bytes + lineStart, end - lineStart);
        // The break before the line, which the loop's test says is there.
        const std::size_t last = lineStart - 1;
        end = IsLfOfCrLf(bytes, last, false) ? last - 1 : last;
        to -= 2;
        bytes[to] = '\r';
        bytes[to + 1] = '\n';
    }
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
