/*
 * Sorts the arguments into a file to open or a request by looking at the first one, and counts how
 * many the toolkit may read.
 */
#include "app/command_line.h"

namespace nbx {

CommandLine ReadCommandLine(const QStringList& arguments) {
    // Only the first argument counts; the file is the one after "--" there.
    CommandLine line;
    if (arguments.isEmpty()) {
        return line;
    }
    const QString& first = arguments.first();
    if (first == QLatin1String("--")) {
        // Yields an empty name, meaning no file, when nothing follows "--".
        line.file = arguments.value(1);
    } else if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        line.request = CommandLine::Request::kHelp;
    } else if (first == QLatin1String("--version")) {
        // A lone "-" fails the size test and is taken as a file name.
        line.request = CommandLine::Request::kVersion;
    } else if (first.size() > 1 && first.startsWith(QLatin1Char('-'))) {
        line.request = CommandLine::Request::kUnknownOption;
        line.option = first;
    } else {
        line.file = first;
    }
    return line;
}

int ToolkitArgumentCount(const QStringList& arguments) {
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    // For "-style x -- f" the index is 2, so the count is 3: the program's name and two arguments.
    return 1 + static_cast<int>(end < 0 ? arguments.size() : end);
}

}  // namespace nbx
