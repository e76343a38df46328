// The HTML view's page: the editor's text as the browser is given it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nbx {

// The character set a page names in a meta element (<meta charset="...">
// or <meta http-equiv="Content-Type" content="...; charset=...">), in small
// letters; empty when it names none.
std::string MetaCharset(std::string_view page);

// What the editor holds of the page.
enum class PageText {
    kFileBytes,  // the file's own bytes, shown as Windows-1251
    kUtf8,       // the characters on show, decoded already
};

// The page as the browser is to read it: UTF-8 with a byte-order mark,
// which overrules any meta element. The file's own bytes are decoded by the
// page's meta charset or, without one, by what the detector finds; a text
// the editor decoded is taken as shown. `base`, when not empty, is a base
// element's URL put in front of the page, so that its relative links lead to
// its own folder; a page with a base of its own keeps it.
std::string PageForBrowser(std::string_view text, PageText kind, std::string_view base,
                           std::int32_t sampleStep, std::int32_t sampleLength);

}  // namespace nbx
