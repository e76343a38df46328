// What the Windows back-ends share: UTF-8 inside the program, UTF-16 for the
// system's wide calls, and failures reported with the system's own text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nbx::windows {

// UTF-8 to UTF-16 and back; a byte that is no UTF-8 becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// The system's description of an error code (GetLastError), as UTF-8.
std::string SystemMessage(unsigned long error);

// Throws FileError: `what` "path": the system's text for `error`.
[[noreturn]] void ThrowWindowsError(const char* what, const std::filesystem::path& path,
                                    unsigned long error);

// Writes all of `bytes` to the file handle; ERROR_SUCCESS or the error.
unsigned long WriteAll(void* file, std::string_view bytes);

// Six letters and digits from the system's random source, for names that
// nobody else can foresee.
std::wstring RandomSuffix();

}  // namespace nbx::windows
