// The editor's lines (SplitLines) of a text that comes block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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
        const char* const begin = block.data();
        const char* const end = begin + block.size();
        const char* at = begin;
        if (afterCr_ && at != end) {
            afterCr_ = false;
            if (*at == '\n') {
                ++at;
            }
        }
        // The next LF is kept between lines, so that a text broken by lone
        // CRs is not scanned to its end for every line.
        const char* lf = nullptr;
        bool lfKnown = false;
        while (at != end) {
            if (!lfKnown || (lf != nullptr && lf < at)) {
                lf = static_cast<const char*>(
                    std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
                lfKnown = true;
            }
            const char* limit = lf != nullptr ? lf : end;
            const char* cr = static_cast<const char*>(
                std::memchr(at, '\r', static_cast<std::size_t>(limit - at)));
            const char* stop = cr != nullptr ? cr : limit;
            if (stop != at) {
                sink.Part(std::string_view(at, static_cast<std::size_t>(stop - at)),
                          position_ + static_cast<std::uint64_t>(at - begin));
                lineOpen_ = true;
            }
            if (stop == end) {
                break;
            }
            sink.End();
            lineOpen_ = false;
            at = stop + 1;
            if (*stop == '\r') {
                if (at == end) {
                    afterCr_ = true;
                } else if (*at == '\n') {
                    ++at;
                }
            }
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
