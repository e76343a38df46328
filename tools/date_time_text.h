// The text that the "current date and time" command inserts.
#pragma once

#include <ctime>
#include <string>

namespace nbx {

// Day, month, year, hour and minute as "dd.mm.yyyy hh:mm", 24-hour, no
// seconds: 9:05 on 3 March 2004 gives "03.03.2004 09:05".
std::string DateTimeText(const std::tm& local);

}  // namespace nbx
