#include "editor/status_line.h"

#include <cstdio>
#include <iterator>

namespace nbx {

std::optional<std::string> CaretPanelText(std::int32_t column, std::int32_t line,
                                          std::string_view lineText) {
    char text[64];
    // Numbers are widened so that no caret position can overflow the format.
    const long long shownLine = static_cast<long long>(line) + 1;
    const long long shownColumn = static_cast<long long>(column) + 1;
    if (lineText.empty()) {
        std::snprintf(text, sizeof text, "%lld: %lld  '' '' $00", shownLine, shownColumn);
        return std::string(text);
    }
    if (column < 0 || static_cast<std::size_t>(column) > lineText.size()) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(column);
    const auto code = index < lineText.size() ? static_cast<unsigned char>(lineText[index]) : 0u;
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

int CentredTextLeft(int left, int right, int textWidth) {
    return left + (right - left) / 2 - textWidth / 2;
}

}  // namespace nbx
