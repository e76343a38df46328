// The programs answer --help and --version without a display, as a terminal
// user without one runs them, and reject an option they do not know.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs `command` without a display or a platform chosen, and gives its exit
// status and what it wrote to standard output and standard error.
Outcome RunWithoutDisplay(const std::string& command) {
    const std::string line =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + command + " 2>&1";
    Outcome outcome;
    FILE* pipe = ::popen(line.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe) {
        return outcome;
    }
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        outcome.output += buffer;
    }
    const int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string Quoted(const char* path) {
    return std::string("'") + path + "'";
}

TEST(ProgramOptionsTest, EditorPrintsItsVersionAndHelpWithoutAWindow) {
    const Outcome version = RunWithoutDisplay(Quoted(NORBIX_PROGRAM) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "norbix " NORBIX_VERSION "\n");

    for (const char* option : {"--help", "-h"}) {
        const Outcome help = RunWithoutDisplay(Quoted(NORBIX_PROGRAM) + " " + option);
        EXPECT_EQ(help.status, 0) << option;
        EXPECT_TRUE(help.output.starts_with("Использование: norbix [--] [ФАЙЛ]\n")) << help.output;
    }
}

TEST(ProgramOptionsTest, EditorRejectsAnUnknownOption) {
    // The toolkit needs a display before the program sees what it does not know.
    const Outcome unknown = RunWithoutDisplay("env QT_QPA_PLATFORM=offscreen " +
                                              Quoted(NORBIX_PROGRAM) + " --frobnicate");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("norbix: неизвестный параметр «--frobnicate»"), std::string::npos)
        << unknown.output;
}

TEST(ProgramOptionsTest, ToolPrintsTheSameVersion) {
    const Outcome version = RunWithoutDisplay(Quoted(NORBIX_TOOL) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "norbix-tool " NORBIX_VERSION "\n");
}

// Output that cannot be written, to a full disk or a closed descriptor, is
// an error and says so.
TEST(ProgramOptionsTest, AnAnswerThatCannotBeWrittenIsAnError) {
    for (const char* program : {NORBIX_PROGRAM, NORBIX_TOOL}) {
        for (const char* option : {"--version", "--help"}) {
            for (const char* output : {">/dev/full", ">&-"}) {
                const std::string command = Quoted(program) + " " + option + " 2>&1 " + output;
                const Outcome outcome = RunWithoutDisplay("sh -c \"" + command + "\"");
                EXPECT_EQ(outcome.status, 1) << command;
                EXPECT_NE(outcome.output.find("ошибка записи в стандартный вывод"),
                          std::string::npos)
                    << command;
            }
        }
    }
}

}  // namespace
