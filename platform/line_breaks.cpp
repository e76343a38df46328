#include "platform/line_breaks.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nbx {
namespace {

std::size_t Find(std::string_view text, char byte, std::size_t from) {
    const void* found = std::memchr(text.data() + from, byte, text.size() - from);
    return found != nullptr
               ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
               : text.size();
}

}  // namespace

LineBreak LineBreakScan::Next(std::size_t from) {
    const std::size_t size = text_.size();
    if (!found_ || cr_ < from) {
        cr_ = Find(text_, '\r', from);
    }
    if (!found_ || lf_ < from) {
        lf_ = Find(text_, '\n', from);
    }
    found_ = true;
    if (cr_ < lf_) {
        // With no LF, lf_ is the size, which a CR at the end stands just before.
        return {cr_, cr_ + 1 == lf_ && lf_ < size ? 2u : 1u};
    }
    return lf_ < size ? LineBreak{lf_, 1} : LineBreak{size, 0};
}

void MakeBreaksCrLf(std::string& text) {
    if (AllBreaksCrLf(text)) {
        return;
    }
    std::size_t lone = 0;
    LineBreakScan scan(text);
    for (std::size_t at = 0; at < text.size();) {
        const LineBreak next = scan.Next(at);
        if (next.length == 0) {
            break;
        }
        lone += next.length == 1 ? 1 : 0;
        at = next.at + next.length;
    }
    // From the end on, each line moves on by the CRs and LFs added before it,
    // until none are left to add.
    std::size_t end = text.size();  // of the old text still to move
    text.resize(text.size() + lone);
    std::size_t to = text.size();
    char* bytes = text.data();
    while (to > end) {
        std::size_t lineStart = end;
        while (lineStart > 0 && bytes[lineStart - 1] != '\n' && bytes[lineStart - 1] != '\r') {
            --lineStart;
        }
        to -= end - lineStart;
        std::memmove(bytes + to, bytes + lineStart, end - lineStart);
        // The break before the line, which the loop's test says is there.
        const std::size_t last = lineStart - 1;
        end = IsLfOfCrLf(bytes, last, false) ? last - 1 : last;
        to -= 2;
        bytes[to] = '\r';
        bytes[to + 1] = '\n';
    }
}

bool AllBreaksCrLf(std::string_view text) {
    // Every LF stands just after a CR and every CR just before an LF: the
    // CRs' bits moved on by one are the LFs' bits, 16 bytes at a time.
    std::size_t at = 0;
    bool crBefore = false;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)));
        const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
        if ((((crs << 1) | (crBefore ? 1u : 0u)) & 0xFFFF) != lfs) {
            return false;
        }
        crBefore = (crs & 0x8000) != 0;
    }
#endif
    for (; at < text.size(); ++at) {
        if ((text[at] == '\n') != crBefore) {
            return false;
        }
        crBefore = text[at] == '\r';
    }
    return !crBefore;
}

std::string WithLineBreak(std::string_view text, std::string_view lineBreak) {
    std::string out;
    out.reserve(text.size());
    ForEachLine(text, [&](std::string_view line, std::size_t breakLength) {
        out.append(line);
        if (breakLength > 0) {
            out.append(lineBreak);
        }
    });
    return out;
}

}  // namespace nbx
