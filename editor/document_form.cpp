/*
 * Tallies the line ends of a text handed over in pieces, picks the prevailing kind, and names line
 * ends and encodings for display. Count keeps its state between calls, so the pieces must come in
 * order.
 */
#include "editor/document_form.h"

#include "platform/line_breaks.h"

namespace nbx {

void LineEndCounts::Count(std::string_view bytes) {
    std::size_t at = 0;
    // Settles the CR that ended the previous piece: "a\r" followed by "\nb" counts as one CR LF.
    // An empty piece settles it as a lone CR.
    if (pendingCr) {
        pendingCr = false;
        if (!bytes.empty() && bytes[0] == '\n') {
            ++crLf;
            at = 1;
        } else {
            ++cr;
        }
    }
    LineBreakScan breaks(bytes);
    while (at < bytes.size()) {
        const LineBreak next = breaks.Next(at);
        if (next.length == 0) {
            break;
        }
        at = next.at + next.length;
        if (next.length == 2) {
            ++crLf;
        } else if (bytes[next.at] == '\n') {
            ++lf;
        } else if (at == bytes.size()) {
            pendingCr = true;  // an LF may start the next block
        } else {
            ++cr;
        }
    }
}

LineEnd LineEndCounts::MostFrequent(LineEnd fallback) const {
    // A CR still waiting at the end of the text counts as a lone one, without altering the tally.
    const std::size_t lone = cr + (pendingCr ? 1 : 0);
    if (crLf == 0 && lone == 0 && lf == 0) {
        return fallback;
    }
    if (crLf >= lf && crLf >= lone) {
        return LineEnd::kCrLf;
    }
    return lf >= lone ? LineEnd::kLf : LineEnd::kCr;
}

bool LineEndCounts::Mixed() const {
    const std::size_t lone = cr + (pendingCr ? 1 : 0);
    return (crLf > 0) + (lone > 0) + (lf > 0) > 1;
}

const char* LineEndName(LineEnd lineEnd) {
    switch (lineEnd) {
        case LineEnd::kLf:
            return "LF";
        case LineEnd::kCr:
            return "CR";
        case LineEnd::kCrLf:
            break;
    }
    // CR LF shares this return with any value outside the enumeration.
    return "CR LF";
}

const char* EncodingName(FileEncoding encoding) {
    switch (encoding) {
        case FileEncoding::kCp866:
            return "DOS";
        case FileEncoding::kKoi8r:
            return "KOI";
        case FileEncoding::kUtf8:
            return "UTF-8";
        case FileEncoding::kUtf16Le:
            return "UTF-16LE";
        case FileEncoding::kUtf16Be:
            return "UTF-16BE";
        case FileEncoding::kWin1251:
            break;
    }
    return "WIN";
}

}  // namespace nbx
