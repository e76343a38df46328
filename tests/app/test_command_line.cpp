// What the editor's command line asks for: options before the file, "--"
// before a file named like an option.
#include "app/startup.h"

#include <gtest/gtest.h>

namespace nbx {
namespace {

using Request = CommandLine::Request;

// Expected result for one argument list, given without the program's name. Parts that don't apply
// stay empty: a file is expected with kEdit, an option with kUnknownOption.
struct Case {
    QStringList arguments;
    Request request;
    QString file;
    QString option;
};

// The first argument settles the request: after "letter.txt" even "--help" is ignored, while "-h"
// wins over the file behind it. A lone "-" counts as a file, and options must match whole, so
// "--helpme" is unknown.
TEST(CommandLineTest, ReadsOptionsThenTheFile) {
    const Case cases[] = {
        {{}, Request::kEdit, {}, {}},
        {{"letter.txt"}, Request::kEdit, "letter.txt", {}},
        {{"letter.txt", "--help"}, Request::kEdit, "letter.txt", {}},
        {{"letter.txt", "other.txt"}, Request::kEdit, "letter.txt", {}},
        {{""}, Request::kEdit, {}, {}},
        {{"-"}, Request::kEdit, "-", {}},
        {{"--help"}, Request::kHelp, {}, {}},
        {{"-h", "letter.txt"}, Request::kHelp, {}, {}},
        {{"--version"}, Request::kVersion, {}, {}},
        {{"--", "--help"}, Request::kEdit, "--help", {}},
        {{"--", "-x", "y"}, Request::kEdit, "-x", {}},
        {{"--"}, Request::kEdit, {}, {}},
        {{"-x", "letter.txt"}, Request::kUnknownOption, {}, "-x"},
        {{"--helpme"}, Request::kUnknownOption, {}, "--helpme"},
    };
    for (const Case& c : cases) {
        const CommandLine line = ReadCommandLine(c.arguments);
        // Labels a failure with the arguments; an empty list and one empty argument both print as
        // blank.
        const QString given = c.arguments.join(' ');
        EXPECT_EQ(line.request, c.request) << given.toStdString();
        EXPECT_EQ(line.file, c.file) << given.toStdString();
        EXPECT_EQ(line.option, c.option) << given.toStdString();
    }
}

// The toolkit sees the program's name and what comes before "--" only.
TEST(CommandLineTest, TheToolkitTakesNothingAfterTheDashes) {
    const struct {
        QStringList arguments;
        int toolkit;
    } cases[] = {
        {{}, 1},
        {{"letter.txt"}, 2},
        {{"--", "-reverse"}, 1},
        {{"-platform", "xcb", "--", "-title"}, 3},
        {{"-reverse"}, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToolkitArgumentCount(c.arguments), c.toolkit)
            << c.arguments.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace nbx
