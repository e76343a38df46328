// The document's bytes as the editor widget's text: converted in pieces
// (never between the CR and LF of one break) they give the text of the
// whole, and read back they give the bytes, each break as CR LF.
#include "editor/widget_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // Paragraphs are long; short pieces make the boundaries meet them.
    const std::size_t piece = 1 + (data[0] | (data[1] << 8)) % 9000;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    QString pieces;
    qsizetype paragraphLength = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = std::min(at + piece, bytes.size());
        if (end < bytes.size() && bytes[end - 1] == '\r' && bytes[end] == '\n') {
            ++end;
        }
        pieces += nbx::ToWidgetText(bytes.substr(at, end - at), paragraphLength);
        at = end;
    }
    const QString whole = nbx::ToWidgetText(bytes);
    if (pieces != whole) {
        std::abort();
    }
    std::string expected;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            expected += "\r\n";
            i += bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        } else {
            expected += bytes[i];
        }
    }
    // The widget reads a paragraph break back as U+2029.
    QString shown = whole;
    shown.replace(QLatin1Char('\n'), QChar(QChar::ParagraphSeparator));
    std::string back;
    nbx::AppendBytes(shown, back);
    if (back != expected) {
        std::abort();
    }
    return 0;
}
