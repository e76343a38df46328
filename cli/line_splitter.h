// The editor's lines (SplitLines) of a text that comes block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/line_breaks.h"

namespace nbx::cli {

// Splits at CR LF, a lone CR or a lone LF, also when a CR LF is split between
// blocks. `sink.Part(bytes, position)` gets the bytes of a line (a line may
// come in several parts, `position` counting from the start of the text),
// `sink.End()` its end. As with SplitLines, an empty last line after a final
// break is no line.
class LineSplitter {
  public:
    template <class Sink>
    void Feed(std::string_view block, Sink& sink) {
        std::size_t at = 0;
        if (afterCr_ && !block.empty()) {
            afterCr_ = false;
            at = block[0] == '\n' ? 1 : 0;
        }
        LineBreakScan breaks(block);
        while (at < block.size()) {
            const LineBreak next = breaks.Next(at);
            if (next.at != at) {
                sink.Part(block.substr(at, next.at - at), position_ + at);
                lineOpen_ = true;
            }
            if (next.length == 0) {
                break;
            }
            sink.End();
            lineOpen_ = false;
            at = next.at + next.length;
            // A CR that ends the block may be the first half of a CR LF.
            afterCr_ = at == block.size() && next.length == 1 && block[next.at] == '\r';
        }
        position_ += block.size();
    }

    // The end of the text: a last line without a break ends here.
    template <class Sink>
    void Finish(Sink& sink) {
        if (lineOpen_) {
            sink.End();
            lineOpen_ = false;
        }
    }

  private:
    std::uint64_t position_ = 0;
    bool afterCr_ = false;
    bool lineOpen_ = false;
};

}  // namespace nbx::cli
