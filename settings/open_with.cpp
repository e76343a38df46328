#include "settings/open_with.h"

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
    // The value of a key is a string, whose own escape for a backslash is
    // a second one.
    std::string escaped;
    for (const char ch : quoted) {
        if (ch == '\\') {
            escaped += '\\';
        }
        escaped += ch;
    }
    return escaped;
}

std::string OpenWithDesktopEntry(std::string_view executablePath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Open with NORBIX\n"
           "Comment=Norbix, a plain-text editor for Russian text\n"
           "Exec=" +
           QuoteExecArgument(executablePath) +
           " %f\n"
           "MimeType=application/octet-stream;text/plain;\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

}  // namespace nbx
