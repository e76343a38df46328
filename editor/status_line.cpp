/*
 * Turns plain values into the texts of the status panels. The functions keep no state and know
 * nothing of the window, which reads the editor and passes in what it found. The caret text has
 * two entries: the one given a whole line cuts out the bytes at the caret and hands over to the
 * one that does the formatting. Lock-key speech builds on the drawn names, so both agree on the
 * panel numbers.
 */
#include "editor/status_line.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <iterator>

namespace nbx {

std::optional<std::string> CaretPanelText(std::int32_t column, std::int32_t line,
                                          std::string_view lineText, TextCharset charset) {
    // Clamped because substr throws on a start past the end. The column itself is passed on
    // unchanged, so the other overload still rejects it when out of range.
    const std::size_t index =
        std::min(static_cast<std::size_t>(std::max(column, 0)), lineText.size());
    return CaretPanelText(column, line, lineText.size(), lineText.substr(index, kCaretBytes),
                          charset);
}

std::optional<std::string> CaretPanelText(std::int32_t column, std::int32_t line,
                                          std::size_t lineLength, std::string_view atCaret,
                                          TextCharset charset) {
    char text[64];
    // Numbers are widened so that no caret position can overflow the format.
    const long long shownLine = static_cast<long long>(line) + 1;
    const long long shownColumn = static_cast<long long>(column) + 1;
    if (lineLength == 0) {
        std::snprintf(text, sizeof text, "%lld: %lld  '' '' $00", shownLine, shownColumn);
        return std::string(text);
    }
    // A column equal to the length is allowed: the caret then stands at the line's end and code 0
    // is shown.
    if (column < 0 || static_cast<std::size_t>(column) > lineLength) {
        return std::nullopt;
    }
    const auto code = atCaret.empty() ? 0u : static_cast<unsigned char>(atCaret[0]);
    if (charset == TextCharset::kUtf8 && code >= 0x80) {
        // A character of UTF-8 text: shown whole, with its code point.
        const std::size_t length = std::clamp<std::size_t>(
            static_cast<std::size_t>(std::countl_one(static_cast<unsigned char>(code))), 1,
            atCaret.size());
        // The count of leading one bits is the length. For E2 9C 93 it is 3, the mask 0x0F leaves
        // 2, and two rounds of six bits give 0x2713. A cut-off character ends with the bytes there
        // are.
        char32_t point = code & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            point = point << 6 | (static_cast<unsigned char>(atCaret[i]) & 0x3F);
        }
        std::snprintf(text, sizeof text, "%lld: %lld  ''%.*s'' U+%04X", shownLine, shownColumn,
                      static_cast<int>(length), atCaret.data(), static_cast<unsigned>(point));
        return std::string(text);
    }
    // A zero byte would end the text early; the code after it still shows the real value.
    const char shown = (code == 0 || code == 10 || code == 13) ? ' ' : static_cast<char>(code);
    std::snprintf(text, sizeof text, "%lld: %lld  ''%c'' $%02X", shownLine, shownColumn, shown,
                  code);
    return std::string(text);
}

const char* ModifiedPanelText(bool modified) {
    return modified ? "*" : "";
}

const char* EncodingPanelText(std::uint8_t viewEncoding) {
    static const char* const kNames[] = {"WIN", "KOI", "DOS", "UNI", "RTF", "HTML", "UTF8"};
    return viewEncoding < std::size(kNames) ? kNames[viewEncoding] : "";
}

std::string LineEndPanelText(const DocumentForm& form) {
    std::string text = LineEndName(form.lineEnd);
    if (form.mixedLineEnds) {
        text += " (смеш.)";
    }
    return text;
}

const char* LockKeyPanelText(int panel) {
    switch (panel) {
        case 4:
            return "NUM";
        case 5:
            return "CAPS";
        case 6:
            return "SCROLL";
        default:
            return nullptr;
    }
}

std::string LockKeyPanelSpeech(int panel, bool on) {
    const char* name = LockKeyPanelText(panel);
    if (!name) {
        return {};
    }
    return on ? std::string(name) : std::string(name) + " выкл.";
}

// Panel 0 to 35 with a text 24 wide: 17 - 12 puts it at 5. A text wider than its panel starts left
// of it.
int CentredTextLeft(int left, int right, int textWidth) {
    return left + (right - left) / 2 - textWidth / 2;
}

}  // namespace nbx
