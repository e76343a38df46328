// The commands of norbix-tool as tables: each option is spelled once, and
// the parsing, --help, and the tests that hold the manual page and the shell
// completion to them all read it from here.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nbx::cli {

// Wrong usage: the message names what is wrong, and the exit status is 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One option of a command.
struct Option {
    std::string_view name;     // "--total"
    std::string_view value;    // what --help calls its value; empty for a switch
    std::string_view help;     // one paragraph; --help wraps it
    std::string_view choices;  // the values it takes, blank-separated; empty for any
    bool required = false;     // the command cannot run without it
};

// One word of a command besides its options, such as FILE.
struct Operand {
    std::string_view name;     // "ФАЙЛ"
    std::string_view choices;  // as for an option
};

struct Command;
class Output;

// What a command works on: FILE's bytes block by block, and the output.
struct Streams {
    std::istream& in;
    Output& out;
    std::size_t blockSize;
};

// A command's arguments as its table reads them.
class Arguments {
  public:
    // Whether the switch was given.
    bool Has(std::string_view option) const;
    // The option's value, or nothing when it was not given.
    const std::string* Value(std::string_view option) const;
    // The operands (ФАЙЛ and the like), each one present.
    const std::string& Positional(std::size_t index) const { return operands_.at(index); }

  private:
    friend Arguments ParseArguments(const Command&, std::span<const std::string>);
    std::size_t IndexOf(std::string_view option) const;

    const Command* command_ = nullptr;
    std::vector<std::optional<std::string>> values_;  // by the row of the option
    std::vector<std::string> operands_;
};

struct Command {
    std::string_view name;
    std::string_view summary;  // its line in the list of commands
    std::string_view about;    // the paragraphs of its --help, split at "\n"
    std::span<const Option> options;
    std::span<const Operand> operands;
    void (*run)(const Arguments&, const Streams&);
};

// "norbix-tool convert --from КОДИРОВКА … ФАЙЛ": optional options in brackets.
std::string Synopsis(const Command& command);

// Every command, in the order --help lists them.
std::span<const Command> Commands();
const Command* FindCommand(std::string_view name);

// What every command and the program itself take besides their options.
inline constexpr Option kHelpOption{"--help", "", "показать эту справку и выйти", ""};

// Reads `args` by the command's table. Throws UsageError.
Arguments ParseArguments(const Command& command, std::span<const std::string> args);

// "Использование: ..." with the options, as --help prints it.
std::string CommandHelp(const Command& command);
// The list of commands.
std::string ProgramHelp();

}  // namespace nbx::cli
