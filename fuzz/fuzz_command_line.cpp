// The editor's command line, arguments split at NUL bytes: read without a
// fault, the file is the argument the rules name, and the toolkit is never
// offered one after "--".
#include "app/command_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using nbx::CommandLine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    QStringList arguments;
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        const std::string_view piece = input.substr(start, end - start);
        arguments << QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size()));
        start = end + 1;
    }
    const CommandLine line = nbx::ReadCommandLine(arguments);
    const int toolkit = nbx::ToolkitArgumentCount(arguments);
    if (toolkit < 1 || toolkit > arguments.size() + 1) {
        std::abort();
    }
    const QString dashes = QStringLiteral("--");
    for (int i = 0; i + 1 < toolkit; ++i) {
        if (arguments[i] == dashes) {
            std::abort();  // the toolkit would see past "--"
        }
    }
    if (toolkit <= arguments.size() && arguments[toolkit - 1] != dashes) {
        std::abort();  // what the program keeps for itself starts at "--"
    }
    const QString& first = arguments.first();
    if (first == dashes &&
        (line.request != CommandLine::Request::kEdit || line.file != arguments.value(1))) {
        std::abort();  // after "--" the next argument is the file, whatever it is
    }
    if (line.request == CommandLine::Request::kEdit && !line.file.isEmpty() && line.file != first &&
        !(first == dashes && line.file == arguments.value(1))) {
        std::abort();
    }
    if (line.request == CommandLine::Request::kUnknownOption &&
        (line.option != first || !first.startsWith(QLatin1Char('-')))) {
        std::abort();
    }
    return 0;
}
