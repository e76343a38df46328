// The highlighter fed with a source that comes block by block.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "syntax/qevPas.h"

namespace nbx {

// The source as the editor holds it, every line break CR LF, up to its first
// NUL, piece by piece through the highlighter's WriteBody; the caller writes
// the head before and the tail after.
class HighlightStream {
  public:
    explicit HighlightStream(TqevPasRTF& converter) : converter_(converter) {}

    // Appends the RTF of `block` to `out`. False once the text has ended at a
    // NUL: what follows is no part of it.
    bool Feed(std::string_view block, bool last, std::string& out);

  private:
    TqevPasRTF& converter_;
    std::string piece_;  // a token that may go on, then the new text
    bool afterCr_ = false;
};

}  // namespace nbx
