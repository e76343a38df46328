/*
 * Gathers the line views that ForEachLine reports into a vector, ignoring the number passed with
 * each.
 */
#include "tools/text_lines.h"

#include "platform/line_breaks.h"

namespace nbx {

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    ForEachLine(text, [&lines](std::string_view line, std::size_t) { lines.push_back(line); });
    return lines;
}

}  // namespace nbx
