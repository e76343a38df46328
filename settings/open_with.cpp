#include "settings/open_with.h"

#include <stdexcept>

namespace nbx {

std::string QuoteExecArgument(std::string_view argument) {
    // Inside double quotes, `"`, backquote, `$` and backslash take a backslash;
    // a percent sign is doubled so it is not read as a field code.
    std::string quoted = "\"";
    for (const char ch : argument) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') {
            quoted += '\\';
        }
        if (ch == '%') {
            quoted += '%';
        }
        quoted += ch;
    }
    quoted += '"';
    // The value of a key is a string, read before the quoting: a backslash
    // and the line-break characters take its own escapes, so that no break
    // ends the line and starts a key of its own.
    std::string escaped;
    for (const char ch : quoted) {
        switch (ch) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\t':
                escaped += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) {
                    throw std::invalid_argument(
                        "путь к программе содержит управляющий символ, который ярлык не может "
                        "передать");
                }
                escaped += ch;
        }
    }
    return escaped;
}

std::string OpenWithDesktopEntry(std::string_view executablePath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           std::string(kOpenWithName) +
           "\n"
           "Comment=Редактор русского текста в любой кодировке\n"
           "Exec=" +
           QuoteExecArgument(executablePath) +
           " %f\n"
           "MimeType=text/plain;text/x-pascal;text/html;\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

}  // namespace nbx
