/*
 * Prepares the text of an HTML page for a browser. PageForBrowser takes raw bytes through
 * MetaCharset and CodeOfCharset to a code page, asks the detector when that gives none known here,
 * and decodes with AsUtf8; text that is decoded already skips these steps. The base element is
 * looked for and inserted only after decoding, in the UTF-8 text.
 */
#include "codepage/page_text.h"

#include "codepage/detector.h"
#include "codepage/norbixcore/NorbixLib.hpp"
#include "platform/ansi_codepage.h"
#include "platform/utf8_text.h"

#include <algorithm>
#include <array>

namespace nbx {
namespace {

// Meta elements stand at the head of a page; HTML asks the browser to look
// for them in the first 1024 bytes, browsers look a little further.
constexpr std::size_t kMetaWindow = 4096;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

std::size_t FindNoCase(std::string_view text, std::string_view what, std::size_t from = 0) {
    // The start is clamped to the text's length, so a position past the end finds nothing instead
    // of stepping outside. The offset returned counts from the start of text, not from the given
    // start.
    const auto at =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())),
                    text.end(), what.begin(), what.end(), [](char a, char b) {
                        return ansi::ToLower(static_cast<unsigned char>(a)) ==
                               ansi::ToLower(static_cast<unsigned char>(b));
                    });
    return at == text.end() ? std::string_view::npos : static_cast<std::size_t>(at - text.begin());
}

// The value after "charset=" at `at`, quoted or not, in small letters.
std::string CharsetValue(std::string_view tag, std::size_t at) {
    at += 8;  // "charset="
    while (at < tag.size() && IsSpace(tag[at])) {
        ++at;
    }
    if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) {
        ++at;
    }
    std::string value;
    for (; at < tag.size(); ++at) {
        const char c = tag[at];
        // In content="text/html; charset=KOI8-R" the closing quote ends the value and koi8-r is
        // returned. The slash ends an unquoted value in a tag closed with "/>". With nothing
        // before the stop the value is empty, which no known name matches.
        if (IsSpace(c) || c == '"' || c == '\'' || c == ';' || c == '>' || c == '/') {
            break;
        }
        value += static_cast<char>(ansi::ToLower(static_cast<unsigned char>(c)));
    }
    return value;
}

bool IsUtf8(std::string_view text) {
    // Pure ASCII counts as UTF-8 whatever the first test says of it, since its bytes are the same
    // in both.
    return LooksLikeUtf8Text(text) ||
           std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

enum class PageCode { kWin1251, kKoi8r, kCp866, kUtf8, kUnknown };

PageCode CodeOfCharset(const std::string& charset) {
    static constexpr std::array<std::pair<std::string_view, PageCode>, 13> kNames = {{
        {"windows-1251", PageCode::kWin1251},
        {"cp1251", PageCode::kWin1251},
        {"x-cp1251", PageCode::kWin1251},
        {"koi8-r", PageCode::kKoi8r},
        {"koi8r", PageCode::kKoi8r},
        {"koi8-u", PageCode::kKoi8r},
        {"koi8", PageCode::kKoi8r},
        {"ibm866", PageCode::kCp866},
        {"cp866", PageCode::kCp866},
        {"866", PageCode::kCp866},
        {"x-cp866", PageCode::kCp866},
        {"utf-8", PageCode::kUtf8},
        {"utf8", PageCode::kUtf8},
    }};
    // The comparison is exact, so the name must come in small letters, as CharsetValue leaves it.
    // A name not listed, such as iso-8859-5, gives kUnknown and so leaves the choice to the
    // detector.
    for (const auto& [name, code] : kNames) {
        if (charset == name) {
            return code;
        }
    }
    return PageCode::kUnknown;
}

PageCode DetectedCode(std::string_view text, std::int32_t step, std::int32_t length) {
    switch (DetectCodePage(text, true, step, length)) {
        case kKoi8r:
            return PageCode::kKoi8r;
        case kCp866:
            return PageCode::kCp866;
        case kUtf8:
            return PageCode::kUtf8;
        // Every other answer of the detector is read as Windows-1251, so kUnknown never comes out
        // of here.
        default:
            return PageCode::kWin1251;
    }
}

std::string AsUtf8(std::string_view text, PageCode code) {
    // KOI8-R and CP866 go by way of Windows-1251, the form AnsiToUtf8 starts from.
    switch (code) {
        case PageCode::kKoi8r:
            return AnsiToUtf8(lib::Koi8ToWin(text));
        case PageCode::kCp866:
            return AnsiToUtf8(lib::DosToWin(text, true));
        case PageCode::kUtf8:
            if (!IsUtf8(text)) {
                // Named UTF-8 but not: each byte stays visible as a character.
                return AnsiToUtf8(text);
            }
            // The page's own mark is dropped because PageForBrowser puts one in front; a second
            // would remain as a character in the page.
            return std::string(text.starts_with(kUtf8Mark) ? text.substr(kUtf8Mark.size()) : text);
        default:
            return AnsiToUtf8(text);
    }
}

// Where a base element goes: after a leading document type, so that the
// page keeps its rendering mode.
std::size_t BasePlace(std::string_view page) {
    std::size_t at = 0;
    while (at < page.size() && IsSpace(page[at])) {
        ++at;
    }
    // Only nine characters are searched, the length of "<!doctype", so a match can only be at the
    // start. For a line break followed by "<!DOCTYPE html>" the result is 16, just after the '>'.
    // A document type that is never closed puts the element at the end of the page.
    if (FindNoCase(page.substr(at, 9), "<!doctype") == 0) {
        const std::size_t end = page.find('>', at);
        return end == std::string_view::npos ? page.size() : end + 1;
    }
    return 0;
}

std::string EscapedAttribute(std::string_view value) {
    std::string out;
    for (const char c : value) {
        // A quote would end the attribute early, and an ampersand could start a character
        // reference. Each character of the value is looked at once, so the '&' of an added
        // "&quot;" is not escaped again.
        switch (c) {
            case '"':
                out += "&quot;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string MetaCharset(std::string_view page) {
    const std::string_view head = page.substr(0, kMetaWindow);
    for (std::size_t at = FindNoCase(head, "<meta"); at != std::string_view::npos;
         at = FindNoCase(head, "<meta", at + 5)) {
        const std::size_t end = head.find('>', at);
        // A tag without '>' inside the window is read as far as the window goes, and the search
        // then ends. The first meta element containing "charset=" decides, even when its value is
        // empty.
        const std::string_view tag =
            head.substr(at, end == std::string_view::npos ? head.size() - at : end - at);
        const std::size_t charset = FindNoCase(tag, "charset=");
        if (charset != std::string_view::npos) {
            return CharsetValue(tag, charset);
        }
        if (end == std::string_view::npos) {
            break;
        }
    }
    return {};
}

std::string PageForBrowser(std::string_view text, PageText kind, std::string_view base,
                           std::int32_t sampleStep, std::int32_t sampleLength) {
    std::string page;
    if (kind == PageText::kFileBytes) {
        PageCode code = CodeOfCharset(MetaCharset(text));
        if (code == PageCode::kUnknown) {
            code = DetectedCode(text, sampleStep, sampleLength);
        }
        page = AsUtf8(text, code);
    } else {
        page = text;
    }
    if (!base.empty() && FindNoCase(std::string_view(page).substr(0, kMetaWindow), "<base") ==
                             std::string_view::npos) {
        page.insert(BasePlace(page), "<base href=\"" + EscapedAttribute(base) + "\">");
    }
    // The mark goes on last; added sooner, it would end up behind a base element inserted at
    // position 0.
    return std::string(kUtf8Mark) + page;
}

}  // namespace nbx
