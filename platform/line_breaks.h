// Line breaks as the editor counts them: CR LF, a lone CR and a lone LF are
// each one break, whatever system the text came from.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nbx {

struct LineBreak {
    std::size_t at = 0;
    std::size_t length = 0;  // 2 for CR LF, 1 for a lone CR or LF, 0 for none
};

// The length of the break at `at` in `text`: 2 for CR LF, 1 for a lone CR
// or LF, 0 for any other byte and past the end. Inline: scanners ask it at
// every CR and LF they meet.
inline std::size_t LineBreakLengthAt(std::string_view text, std::size_t at) {
    if (at >= text.size() || (text[at] != '\r' && text[at] != '\n')) {
        return 0;
    }
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// The breaks of a text from its start on. Each CR and LF is looked for with
// memchr once, so a text of lone CRs is not scanned to its end at every LF
// (nor one of LFs at every CR).
class LineBreakScan {
  public:
    explicit LineBreakScan(std::string_view text) : text_(text) {}
    // The first break at or after `from`, which never goes back between
    // calls; {size, 0} when there is none. A CR that ends the text is a break
    // of one byte: in a text that comes block by block an LF may follow.
    LineBreak Next(std::size_t from);

  private:
    std::string_view text_;
    // The next CR and LF at or after the last `from`; the size for none.
    std::size_t cr_ = 0;
    std::size_t lf_ = 0;
    bool found_ = false;
};

// `take(line, breakLength)` for each line of `text`, without its break, and
// the length of that break (0 for a last line that has none). An empty text
// has no lines, and a break at the end starts none.
template <class Take>
void ForEachLine(std::string_view text, Take&& take) {
    LineBreakScan breaks(text);
    for (std::size_t at = 0; at < text.size();) {
        const LineBreak next = breaks.Next(at);
        take(text.substr(at, next.at - at), next.length);
        at = next.at + next.length;
        if (next.length == 0) {
            break;
        }
    }
}

// Whether every break of `text` is CR LF (so written as CR LF it stays as it is).
bool AllBreaksCrLf(std::string_view text);

// Whether the byte at `at` is the LF of a CR LF, which starts no break of
// its own; `crBefore` tells, for `at` 0, whether the byte before `bytes` was
// a CR. Inline: scans that find CRs and LFs many bytes at once ask it at each.
inline bool IsLfOfCrLf(const char* bytes, std::size_t at, bool crBefore) {
    return bytes[at] == '\n' && (at > 0 ? bytes[at - 1] == '\r' : crBefore);
}

// `text` with every break written as `lineBreak`.
std::string WithLineBreak(std::string_view text, std::string_view lineBreak);

// Every break of `text` written as CR LF, in place, so that a large text is
// never held twice; the lines before the first lone CR or LF stay where they
// are, untouched.
void MakeBreaksCrLf(std::string& text);

}  // namespace nbx
