// Our RTF reader: what the highlighter writes (font and colour tables, \cf,
// \b, \i, \par, the escapes) and, without failing, any other RTF. The editor
// builds its formatted document from the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nbx {

// Bytes [start, start + length) of the text share one format.
struct RtfRun {
    std::size_t start = 0;
    std::size_t length = 0;
    std::uint32_t colour = 0;   // 0x00RRGGBB; 0 when defaultColour
    bool defaultColour = true;  // no colour given: the editor's own text colour
    bool bold = false;
    bool italic = false;

    friend bool operator==(const RtfRun&, const RtfRun&) = default;
};

struct RtfDocument {
    // 8-bit Windows-1251 text with CR LF line breaks.
    std::string text;
    // In order, covering the text without gaps; neighbours differ in format.
    std::vector<RtfRun> runs;
};

// Reads any bytes as RTF; never fails. Raw CR and LF are ignored as RTF
// says; \par and \line become CR LF, except a paragraph mark that ends the
// document, which is the document's own end. Unknown control words are
// ignored and unknown destinations skipped; \'hh gives the byte hh, \uN the
// Windows-1251 byte of the character ("?" when it has none) and skips its
// fallback. Braces need not balance: a stray "}" is ignored, and what is
// still open at the end is closed. Text after the group that opened the
// document is not part of it.
RtfDocument ReadRtf(std::string_view rtf);

}  // namespace nbx
