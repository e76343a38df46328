/*
 * Joins the bytes held from earlier blocks to the new block, lends them a closing NUL for the
 * scanner, and drops what WriteBody reports as taken.
 */
#include "syntax/highlight_stream.h"

namespace nbx {

bool HighlightStream::Feed(std::string_view block, bool last, std::string& out) {
    const std::size_t nul = block.find('\0');
    const bool ended = nul != std::string_view::npos;
    piece_.append(block.substr(0, nul));
    const std::size_t size = piece_.size();
    piece_ += '\0';
    const std::size_t taken = converter_.WriteBody(piece_.data(), size, last || ended, out, breaks_);
    piece_.erase(0, taken);
    piece_.pop_back();
    return !ended;
}

}  // namespace nbx
