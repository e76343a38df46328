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

// A file name from its bytes, as Linux keeps names: UTF-8 where they are
// UTF-8, and any other byte (a Windows-1251 name from an old archive, say)
// as a lone surrogate U+DC80..U+DCFF, so that FileNameBytes gives the same
// bytes back and the file can be opened and saved under its own name.
QString FileNameFromBytes(std::string_view bytes);
std::string FileNameBytes(const QString& fileName);

// The name made absolute against the current folder.
QString AbsoluteFileName(const QString& fileName);

// A file name as the file functions take it: its bytes.
std::filesystem::path ToPath(const QString& fileName);

}  // namespace nbx
