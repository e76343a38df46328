// The highlighter's document for a source text, and its body.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "syntax/qevPas.h"

namespace nbx::test {

inline std::string PasRtf(const std::string& source) {
    TqevPasRTF converter(0x000000, 0x800000, 0x008000, 0x000080);
    converter.SetText(source.c_str());
    return converter.GetRtf();
}

// What lies between "\f2 " and the closing "\par }".
inline std::string Body(const std::string& rtf) {
    const std::string opening = "\\deflang1049\\pard\\plain\\f0\\fs20\\f2 ";
    const std::string closing = "\\par }";
    const std::size_t start = rtf.find(opening);
    if (start == std::string::npos || rtf.size() < start + opening.size() + closing.size() ||
        rtf.compare(rtf.size() - closing.size(), closing.size(), closing) != 0) {
        ADD_FAILURE() << "not a highlighter document: " << rtf;
        return {};
    }
    const std::size_t from = start + opening.size();
    return rtf.substr(from, rtf.size() - closing.size() - from);
}

}  // namespace nbx::test
