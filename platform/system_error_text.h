// What a failed system call says to the user: in the program's own Russian
// words, whatever the locale, so that a message never ends in another
// language than it began.
#pragma once

#include <string>

namespace nbx {

// The words for an errno value: "файл или папка не найдены" for ENOENT. A
// value without words of its own reads "системная ошибка N".
std::string SystemErrorText(int error);

}  // namespace nbx
