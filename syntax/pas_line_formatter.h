// The highlighter for one line at a time, as the syntax view formats what is
// typed into it: the same formats as the highlighted document has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/line_formatter.h"
#include "syntax/qevPas.h"
#include "syntax/rtf_reader.h"

namespace nbx {

class PasLineFormatter : public LineFormatter {
  public:
    // The four colours of the converter (TqevPasRTF).
    PasLineFormatter(std::int32_t plain, std::int32_t keyword, std::int32_t comment,
                     std::int32_t literal);

    int FirstState() const override;
    int FormatLine(std::string_view line, int stateBefore, std::vector<RtfRun>& runs) override;

  private:
    TqevPasRTF converter_;
    // The format our reader gives the tokens of each style, 0 to 9.
    std::vector<RtfRun> styles_;
    std::string line_;  // the line with the NUL the scanner stops at
};

}  // namespace nbx
