#include "syntax/highlight_stream.h"

#include <algorithm>

namespace nbx {

bool HighlightStream::Feed(std::string_view block, bool last, std::string& out) {
    const std::size_t nul = block.find('\0');
    const bool ended = nul != std::string_view::npos;
    block = block.substr(0, nul);
    if (afterCr_ && !block.empty() && block[0] == '\n') {
        block.remove_prefix(1);
    }
    afterCr_ = false;
    // The breaks found many bytes a step; most sources have no CR at all.
    bool mayHaveCr = block.find('\r') != std::string_view::npos;
    while (!block.empty()) {
        std::size_t brk = block.find('\n');
        if (mayHaveCr) {
            const std::size_t cr = block.substr(0, brk).find('\r');
            mayHaveCr = cr != std::string_view::npos || brk != std::string_view::npos;
            brk = std::min(brk, cr);
        }
        brk = std::min(brk, block.size());
        piece_.append(block.substr(0, brk));
        if (brk == block.size()) {
            break;
        }
        piece_ += "\r\n";
        const bool cr = block[brk] == '\r';
        block.remove_prefix(brk + 1);
        if (cr && block.empty()) {
            afterCr_ = true;
        } else if (cr && block[0] == '\n') {
            block.remove_prefix(1);
        }
    }
    last = last || ended;
    const std::size_t size = piece_.size();
    piece_ += '\0';
    const std::size_t taken = converter_.WriteBody(piece_.data(), size, last, out);
    piece_.erase(0, taken);
    piece_.pop_back();
    return !ended;
}

}  // namespace nbx
