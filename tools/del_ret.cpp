#include "tools/del_ret.h"

#include <algorithm>

#include "tools/text_lines.h"

namespace nbx {
namespace {

// The average is taken from the first lines only, so that the first pass
// stays short on long texts.
constexpr std::size_t kAverageLines = 20000;

bool StartsWithSmallLetter(std::string_view line) {
    const auto first = static_cast<unsigned char>(line[0]);
    return (first >= 'a' && first <= 'z') || first >= 0xE0;  // а..я, not ё
}

// Progress, then the cancel flag, then the events: the order the window
// relies on, so that a cancel pressed meanwhile is seen at the next line.
bool Step(const DelRetHooks& hooks, std::size_t done, std::size_t total) {
    if (hooks.setProgress) {
        hooks.setProgress(static_cast<int>(done * 100 / total));
    }
    if (hooks.cancelPressed && hooks.cancelPressed()) {
        return false;
    }
    if (hooks.processEvents) {
        hooks.processEvents();
    }
    return true;
}

}  // namespace

DelRetResult RemoveLineBreaks(const std::vector<std::string_view>& lines,
                              const DelRetHooks& hooks) {
    DelRetResult result;
    const std::size_t sampled = std::min(lines.size(), kAverageLines);
    std::size_t sum = 0;
    for (std::size_t i = 0; i < sampled; ++i) {
        sum += lines[i].size();
        if (!Step(hooks, i, sampled)) {
            break;
        }
    }
    // Still divided by all sampled lines when the pass was left early.
    result.shortLineLimit = sampled == 0 ? 0 : sum / sampled / 2;

    std::size_t size = 0;
    for (const std::string_view line : lines) {
        size += line.size() + 4;
    }
    std::string& out = result.text;
    out.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || line == " ") {
            out += "\r\n";
            out += line;
            out += "\r\n";
        } else if (StartsWithSmallLetter(line)) {
            out += line;
            out += ' ';
        } else if (line.size() <= result.shortLineLimit || line[0] == '\t' ||
                   line.starts_with("    ")) {
            out += line;
            out += "\r\n";
        } else {
            out += line;
            out += ' ';
            if (!Step(hooks, i, lines.size())) {
                break;
            }
        }
    }
    result.cancelled = hooks.cancelPressed && hooks.cancelPressed();
    return result;
}

std::string UnwrapText(std::string_view text) {
    return RemoveLineBreaks(SplitLines(text)).text;
}

}  // namespace nbx
