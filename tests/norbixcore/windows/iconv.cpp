// Windows has no iconv: the system's own code-page tables stand in.
#include "tests/norbixcore/support.h"

#include "tests/support/windows/system_tables.h"

namespace nbx::test {

std::optional<std::string> Iconv(const char* from, const char* to, std::string_view in) {
    return ConvertWithSystemTables(from, to, in);
}

}  // namespace nbx::test
