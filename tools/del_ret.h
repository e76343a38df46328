// Removal of superfluous line breaks: the lines inside a paragraph are joined
// into one, the breaks between paragraphs stay.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nbx {

// How the removal reports to its window. Each may be left empty.
struct DelRetHooks {
    std::function<void(int percent)> setProgress;  // the gauge, 0..99
    std::function<bool()> cancelPressed;           // the cancel flag, polled
    std::function<void()> processEvents;           // let pending events through
};

struct DelRetResult {
    std::string text;        // the new text; partial when cancelled
    bool cancelled = false;  // the cancel flag was set at the end: keep the old text
    std::size_t shortLineLimit = 0;
};

// The lines (without their breaks, as SplitLines gives them) in, the new
// text out. Lines of at most half the average length (taken over the first
// 20000 lines) keep their break unless they begin with a small letter; so do
// lines that begin with a tab or four blanks; an empty or one-blank line is a
// paragraph break. The hooks are called between lines in the first pass and
// for every joined line that no other rule took in the second.
DelRetResult RemoveLineBreaks(const std::vector<std::string_view>& lines,
                              const DelRetHooks& hooks = {});

// The same on a whole text split as the editor splits it, with no progress
// or cancel: what norbix-tool unwrap writes.
std::string UnwrapText(std::string_view text);

}  // namespace nbx
