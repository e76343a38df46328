/*
 * Rewrites a text line by line in two passes: the first averages the line lengths into a
 * short-line limit, the second asks RuleForLine what to write around each line and appends it to
 * the result. Step reports progress, polls for cancel and lets events through between lines.
 * UnwrapText runs the same passes without hooks.
 */
#include "tools/del_ret.h"

#include <algorithm>

#include "tools/text_lines.h"

namespace nbx {
namespace {

// The line must not be empty; RuleForLine rules that out first. The cast keeps bytes from 0x80 up
// positive where char is signed, or the 0xE0 test would fail.
bool StartsWithSmallLetter(std::string_view line) {
    const auto first = static_cast<unsigned char>(line[0]);
    return (first >= 'a' && first <= 'z') || first >= 0xE0;  // а..я, not ё
}

// Progress, then the cancel flag, then the events: the order the window
// relies on, so that a cancel pressed meanwhile is seen at the next line.
bool Step(const DelRetHooks& hooks, std::size_t done, std::size_t total) {
    // Both callers pass `done` below `total`, so there is no division by 0 and the gauge ends at
    // 99: 199 of 200 gives 99.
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

// Lengths adding up to 250 over 4 lines give 250 / 4 = 62, then 31.
std::size_t ShortLineLimit(std::size_t sum, std::size_t count) {
    return count == 0 ? 0 : sum / count / 2;
}

LineBreakRule RuleForLine(std::string_view head, std::size_t length, std::size_t shortLineLimit) {
    if (length == 0 || (length == 1 && head[0] == ' ')) {
        return LineBreakRule::kParagraph;
    }
    // Comes before the length test: a short line that begins with a small letter still loses its
    // break.
    if (StartsWithSmallLetter(head)) {
        return LineBreakRule::kJoin;
    }
    if (length <= shortLineLimit || head[0] == '\t' || head.starts_with("    ")) {
        return LineBreakRule::kKeep;
    }
    return LineBreakRule::kJoinOther;
}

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
    result.shortLineLimit = ShortLineLimit(sum, sampled);

    std::size_t size = 0;
    for (const std::string_view line : lines) {
        // 4 is the most a line gains, the two CRLF pairs of kParagraph, so the text never outgrows
        // the reserve.
        size += line.size() + 4;
    }
    std::string& out = result.text;
    out.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        switch (RuleForLine(line.substr(0, 4), line.size(), result.shortLineLimit)) {
            case LineBreakRule::kParagraph:
                out += "\r\n";
                out += line;
                out += "\r\n";
                continue;
            case LineBreakRule::kJoin:
                out += line;
                out += ' ';
                continue;
            case LineBreakRule::kKeep:
                out += line;
                out += "\r\n";
                continue;
            case LineBreakRule::kJoinOther:
                out += line;
                out += ' ';
                break;
        }
        // Reached for kJoinOther only, as the other rules continue past it; a cancel waits for the
        // next such line.
        if (!Step(hooks, i, lines.size())) {
            break;
        }
    }
    result.cancelled = hooks.cancelPressed && hooks.cancelPressed();
    return result;
}

std::string UnwrapText(std::string_view text) {
    return RemoveLineBreaks(SplitLines(text)).text;
}

}  // namespace nbx
