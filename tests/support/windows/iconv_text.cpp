// The fixtures' conversions on Windows, which has no iconv.
#include "tests/support/iconv_text.h"
#include "tests/support/windows/system_tables.h"

#include <stdexcept>

namespace nbx::test {

std::string Iconv(const char* from, const char* to, std::string_view text) {
    std::optional<std::string> converted = ConvertWithSystemTables(from, to, text);
    if (!converted) {
        throw std::runtime_error(std::string("cannot convert from ") + from + " to " + to + ": " +
                                 std::string(text));
    }
    return *converted;
}

}  // namespace nbx::test
