// The form a document's file has on disk: its encoding, byte-order mark and
// line ends. Opening remembers it, Save writes it again, so a file comes back
// as it was; Save As and the line-end command change it on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nbx {

enum class FileEncoding : std::uint8_t { kWin1251, kCp866, kKoi8r, kUtf8, kUtf16Le, kUtf16Be };

enum class LineEnd : std::uint8_t { kCrLf, kLf, kCr };

struct DocumentForm {
    FileEncoding encoding = FileEncoding::kWin1251;
    bool byteOrderMark = false;
    LineEnd lineEnd = LineEnd::kCrLf;
    // The file as read had more than one kind of line end; it is written
    // with `lineEnd`, its most frequent one.
    bool mixedLineEnds = false;
    bool operator==(const DocumentForm&) const = default;
};

// How the editor holds the text of a document in this encoding: UTF-8 for
// the Unicode encodings, Windows-1251 bytes for the 8-bit code pages, shown
// as the characters of the file's own code page.
enum class TextCharset : std::uint8_t { kAnsi, kAnsiShownAsDos, kAnsiShownAsKoi, kUtf8 };

inline TextCharset CharsetOf(FileEncoding encoding) {
    switch (encoding) {
        case FileEncoding::kCp866:
            return TextCharset::kAnsiShownAsDos;
        case FileEncoding::kKoi8r:
            return TextCharset::kAnsiShownAsKoi;
        case FileEncoding::kWin1251:
            return TextCharset::kAnsi;
        default:
            return TextCharset::kUtf8;
    }
}

// Bytes of the document's text in the widget: 1 for a character of kAnsi
// text; for kUtf8 its UTF-8 length (each half of a surrogate pair 2); 2 for
// a line break.
inline int BytesOfUnit(char16_t unit, TextCharset charset) {
    if (unit == 0x2028 || unit == 0x2029) {
        return 2;
    }
    if (charset != TextCharset::kUtf8 || unit < 0x80) {
        return 1;
    }
    if (unit < 0x800 || (unit >= 0xD800 && unit <= 0xDFFF)) {
        return 2;
    }
    return 3;
}

// Counts of each kind of line end in a text: CR LF, a lone CR, a lone LF.
struct LineEndCounts {
    std::size_t crLf = 0;
    std::size_t cr = 0;
    std::size_t lf = 0;
    // A CR that ended the last piece counted: its LF may open the next.
    bool pendingCr = false;

    void Count(std::string_view bytes);
    // The most frequent kind; `fallback` for a text without line ends. A
    // tie goes to CR LF, then LF.
    LineEnd MostFrequent(LineEnd fallback) const;
    bool Mixed() const;
};

// The status line's and the dialogs' names: "CR LF", "LF", "CR".
const char* LineEndName(LineEnd lineEnd);
// "WIN", "DOS", "KOI", "UTF-8", "UTF-16LE", "UTF-16BE".
const char* EncodingName(FileEncoding encoding);

}  // namespace nbx
