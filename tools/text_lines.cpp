#include "tools/text_lines.h"

#include <cstring>

namespace nbx {

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    const char* const end = text.data() + text.size();
    const char* at = text.data();
    // The next LF is kept between lines, so that a text broken by lone CRs
    // is not scanned to its end for every line.
    const char* lf = nullptr;
    bool lfKnown = false;
    while (at != end) {
        if (!lfKnown || (lf != nullptr && lf < at)) {
            lf =
                static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            lfKnown = true;
        }
        const char* limit = lf != nullptr ? lf : end;
        const char* cr =
            static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(limit - at)));
        const char* stop = cr != nullptr ? cr : limit;
        lines.emplace_back(at, static_cast<std::size_t>(stop - at));
        if (stop == end) {
            break;
        }
        at = stop + 1;
        if (*stop == '\r' && at != end && *at == '\n') {
            ++at;
        }
    }
    return lines;
}

}  // namespace nbx
