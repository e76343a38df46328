#include "syntax/pas_line_formatter.h"

#include <algorithm>

namespace nbx {

namespace {

// The format covering byte `at` of a document read back.
RtfRun FormatAt(const RtfDocument& document, std::size_t at) {
    const auto run = std::find_if(document.runs.begin(), document.runs.end(),
                                  [at](const RtfRun& r) { return at < r.start + r.length; });
    return run != document.runs.end() ? *run : RtfRun{};
}

bool SameFormat(const RtfRun& a, const RtfRun& b) {
    return a.colour == b.colour && a.defaultColour == b.defaultColour && a.bold == b.bold &&
           a.italic == b.italic;
}

}  // namespace

PasLineFormatter::PasLineFormatter(std::int32_t plain, std::int32_t keyword, std::int32_t comment,
                                   std::int32_t literal)
    : converter_(plain, keyword, comment, literal) {
    // One character of each style through the document's own writing and
    // reading, so that a line formatted here looks as the whole text does.
    std::string rtf;
    converter_.WriteHead(rtf);
    constexpr int kStyleCount = 10;
    for (int style = 0; style < kStyleCount; ++style) {
        converter_.FormatToken(style, "x", rtf);
    }
    converter_.WriteTail(rtf);
    const RtfDocument document = ReadRtf(rtf);
    for (int style = 0; style < kStyleCount; ++style) {
        styles_.push_back(FormatAt(document, static_cast<std::size_t>(style)));
    }
}

int PasLineFormatter::FirstState() const {
    return static_cast<int>(PasRange::prNormal);
}

int PasLineFormatter::FormatLine(std::string_view line, int stateBefore,
                                 std::vector<RtfRun>& runs) {
    runs.clear();
    const bool known = stateBefore >= static_cast<int>(PasRange::prAnsiComment) &&
                       stateBefore <= static_cast<int>(PasRange::prNormal);
    converter_.SetRange(known ? static_cast<PasRange>(stateBefore) : PasRange::prNormal);
    // The line ends at a NUL as the whole text does; what follows is plain,
    // as the highlighting leaves it.
    line_.assign(line);
    converter_.SetLine(line_.c_str(), 0);
    for (; !converter_.AtEnd(); converter_.NextToken()) {
        RtfRun format = styles_[static_cast<std::size_t>(converter_.GetTokenStyle())];
        format.start = converter_.GetTokenStart();
        format.length = converter_.GetTokenLength();
        if (!runs.empty() && SameFormat(runs.back(), format)) {
            runs.back().length += format.length;
            continue;
        }
        runs.push_back(format);
    }
    if (const std::size_t end = runs.empty() ? 0 : runs.back().start + runs.back().length;
        end < line.size()) {
        runs.push_back({.start = end, .length = line.size() - end});
    }
    return static_cast<int>(converter_.GetRange());
}

}  // namespace nbx
