/*
 * Formats a calendar time through a fixed buffer; a failed print gives an empty string.
 */
#include "tools/date_time_text.h"

#include <cstdio>

namespace nbx {

std::string DateTimeText(const std::tm& local) {
    char buffer[64];
    // tm_mon counts from 0 and tm_year from 1900: 2 and 104 print as 03 and 2004.
    const int length =
        std::snprintf(buffer, sizeof buffer, "%.2d.%.2d.%.4d %.2d:%.2d", local.tm_mday,
                      local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min);
    return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace nbx
