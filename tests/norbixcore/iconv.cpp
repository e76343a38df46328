/*
 * Converts a string between two named encodings with iconv, as a reference for the tests; input
 * that does not convert whole gives nullopt, and an encoding iconv cannot open also fails the
 * running test.
 */
#include "support.h"

#include <iconv.h>

namespace nbx::test {

std::optional<std::string> Iconv(const char* from, const char* to, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv_open(" << to << ", " << from << ") failed";
        return std::nullopt;
    }
    // Room for four output bytes per input byte, plus slack.
    std::string out(in.size() * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace nbx::test
