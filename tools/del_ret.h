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

// The average line length is taken from this many lines at most, the first.
inline constexpr std::size_t kAverageLines = 20000;

// Half the average length of the first lines, `sum` their lengths and
// `count` how many (0 for none).
std::size_t ShortLineLimit(std::size_t sum, std::size_t count);

// What the removal writes around a line, by the first rule that applies.
enum class LineBreakRule {
    kParagraph,  // empty or one blank: a break before the line and after it
    kJoin,       // begins with a small letter: a blank after it
    kKeep,       // short, or begins with a tab or four blanks: its break after it
    kJoinOther,  // any other line: a blank after it
};

// `head` holds the first min(4, length) bytes of a line of `length` bytes.
LineBreakRule RuleForLine(std::string_view head, std::size_t length, std::size_t shortLineLimit);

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
