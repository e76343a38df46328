// Texts of the program's 8-bit code page as Qt strings and back.
#pragma once

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace nbx {

QString AnsiToQString(std::string_view bytes);
// A character that Windows-1251 lacks becomes "?".
std::string QStringToAnsi(const QString& text);

// A file name as the file functions take it, in the system's encoding of names.
std::filesystem::path ToPath(const QString& fileName);

}  // namespace nbx
