#include "tools/text_lines.h"

#include "platform/line_breaks.h"

namespace nbx {

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    LineBreakScan breaks(text);
    for (std::size_t at = 0; at < text.size();) {
        const LineBreak next = breaks.Next(at);
        lines.push_back(text.substr(at, next.at - at));
        if (next.length == 0) {
            break;
        }
        at = next.at + next.length;
    }
    return lines;
}

}  // namespace nbx
