/*
 * Converts a whole text in one iconv call and throws when the encodings are unknown or the text
 * does not convert.
 */
#include "tests/support/iconv_text.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace nbx::test {

std::string Iconv(const char* from, const char* to, std::string_view text) {
    // iconv_open takes the target encoding first, the reverse of this function's order.
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    // Four bytes for each input byte plus 16 spare: a text of 5 bytes gets 36, and if 26 stay
    // unused the result is cut to 10.
    std::string result(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* out = result.data();
    std::size_t outLeft = result.size();
    const std::size_t status = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (status == static_cast<std::size_t>(-1)) {
        throw std::runtime_error("iconv failed: " + std::string(text));
    }
    result.resize(result.size() - outLeft);
    return result;
}

}  // namespace nbx::test
