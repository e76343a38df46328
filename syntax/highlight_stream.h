// The highlighter fed with a source that comes block by block.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "syntax/qevPas.h"

namespace nbx {

// The source, up to its first NUL, piece by piece through the highlighter's
// WriteBody, in bounded memory: the bytes a block ends in the middle of are
// held until the next one. By default every line break is written as the
// CR LF the editor makes of it. The caller writes the head before and the
// tail after.
class HighlightStream {
  public:
    explicit HighlightStream(TqevPasRTF& converter,
                             TqevPasRTF::LineBreaks breaks = TqevPasRTF::LineBreaks::kEachCrLf)
        : converter_(converter), breaks_(breaks) {}

    // Appends to `out` what `block` completes, all that is left when `last`.
    // False once the text has ended at a NUL: what follows is no part of it.
    bool Feed(std::string_view block, bool last, std::string& out);

  private:
    TqevPasRTF& converter_;
    TqevPasRTF::LineBreaks breaks_;
    std::string piece_;  // the bytes not yet written, then the new block
};

}  // namespace nbx
