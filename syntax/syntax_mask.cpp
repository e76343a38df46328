/*
 * Decides whether a file belongs to the syntax mask. FileNameInMask cuts the extension, dot
 * included, out of a path and lower-cases it and the mask; ExtensionInMask then compares plain
 * bytes.
 */
#include "syntax/syntax_mask.h"

#include <string>

namespace nbx {

namespace {

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

}  // namespace

bool ExtensionInMask(std::string_view extension, std::string_view mask) {
    const std::string_view word = extension.empty() ? extension : extension.substr(1);
    // find would report an empty word at position 0, so it is refused first.
    if (word.empty()) {
        return false;
    }
    const std::size_t found = mask.find(word);
    if (found == std::string_view::npos) {
        return false;
    }
    // Positions as the rule counts them, from 1.
    const std::size_t p = found + 1;
    const auto at = [&](std::size_t position) { return mask[position - 1]; };
    // In "pas dfm dpr", "dfm" gives p = 5 and the blank at position 8 passes. The size test comes
    // first because it keeps at(p + 3) inside the mask.
    if (!(mask.size() <= p + 4 || at(p + 3) == ' ')) {
        return false;
    }
    return p == 1 || at(p - 1) == ' ';
}

bool FileNameInMask(std::string_view fileName, std::string_view mask) {
#ifdef _WIN32
    const std::size_t slash = fileName.find_last_of("\\/:");
#else
    const std::size_t slash = fileName.find_last_of('/');
#endif
    const std::string_view name =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    return ExtensionInMask(AsciiLower(extension), AsciiLower(mask));
}

}  // namespace nbx
