/*
 * Turns a command's table into checked arguments and into help text. ParseArguments walks the
 * words once, keeps values by the row of their option and operands in order, and throws UsageError
 * at the first word that does not fit; Has and Value later find the same row by name. The result
 * points back to the Command, which must outlive it. The help functions read the same tables and
 * break long texts with Wrapped, which measures in characters, because the texts are Russian in
 * UTF-8.
 */
#include "cli/options.h"

#include <algorithm>

namespace nbx::cli {
namespace {

constexpr std::size_t kHelpWidth = 79;

// The column where the options' texts begin.
constexpr std::size_t kHelpColumn = 20;

// Skips the UTF-8 continuation bytes, which have the form 10xxxxxx: "ФАЙЛ" is 8 bytes and counts
// as 4.
std::size_t CharacterCount(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// `text` broken into lines of at most `width` characters, each but the
// first after `indent` blanks.
std::string Wrapped(std::string_view text, std::size_t width, std::size_t indent) {
    std::string out;
    std::size_t column = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        const std::size_t length = CharacterCount(word);
        // At width 10, "abcd efgh ij" puts 4 + 1 + 4 = 9 on the first line; "ij" would make it 12
        // and starts the next. The indent is not counted, so callers take it off the width. A word
        // longer than the width is not cut but gets a line to itself.
        if (column > 0 && column + 1 + length > width) {
            out += "\n" + std::string(indent, ' ');
            column = 0;
        } else if (column > 0) {
            out += ' ';
            ++column;
        }
        out += word;
        column += length;
        at = end + 1;
    }
    return out;
}

std::string Quoted(std::string_view text) {
    return "«" + std::string(text) + "»";
}

// The blank-separated words of a list of choices.
std::vector<std::string_view> Words(std::string_view list) {
    // The views point into the characters of `list` and must not outlive them.
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::min(list.find(' ', at), list.size());
        words.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// "win, dos, koi или utf8".
std::string ChoiceList(std::string_view choices) {
    const std::vector<std::string_view> words = Words(choices);
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The first word is tested before the last, so a single choice gets no "или" in front of
        // it.
        list += i == 0 ? "" : i + 1 == words.size() ? " или " : ", ";
        list += words[i];
    }
    return list;
}

// Whole words are compared, with case: for "win dos" neither "wi" nor "WIN" is a choice.
bool IsChoice(std::string_view choices, std::string_view value) {
    const std::vector<std::string_view> words = Words(choices);
    return std::find(words.begin(), words.end(), value) != words.end();
}

std::string OptionLine(const Option& option) {
    std::string head = "  " + std::string(option.name);
    if (!option.value.empty()) {
        head += " " + std::string(option.value);
    }
    const std::size_t width = CharacterCount(head);
    // At least two blanks part the head from its text. "  --from КОДИРОВКА" is 18 characters and
    // gets exactly two; from 19 on, the text starts on the next line in the same column.
    head += width + 2 <= kHelpColumn ? std::string(kHelpColumn - width, ' ')
                                     : "\n" + std::string(kHelpColumn, ' ');
    return head + Wrapped(option.help, kHelpWidth - kHelpColumn, kHelpColumn) + "\n";
}

}  // namespace

std::string Synopsis(const Command& command) {
    std::string usage = "norbix-tool " + std::string(command.name);
    for (const Option& option : command.options) {
        usage += option.required ? " " : " [";
        usage += option.name;
        if (!option.value.empty()) {
            usage += " " + std::string(option.value);
        }
        usage += option.required ? "" : "]";
    }
    for (const Operand& operand : command.operands) {
        usage += " " + std::string(operand.name);
    }
    return usage;
}

// The row found here is also the option's place in values_, which ParseArguments sizes by the
// table.
std::size_t Arguments::IndexOf(std::string_view option) const {
    const auto options = command_->options;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i].name == option) {
            return i;
        }
    }
    // A command asks only for what its table has; anything else is a slip
    // in the program, which its tests meet at once.
    throw std::logic_error("no option " + std::string(option) + " in the table of " +
                           std::string(command_->name));
}

bool Arguments::Has(std::string_view option) const {
    return values_[IndexOf(option)].has_value();
}

// A switch that was given yields a pointer to an empty string, not nullptr. The pointer leads into
// this object and must not outlive it.
const std::string* Arguments::Value(std::string_view option) const {
    const std::optional<std::string>& value = values_[IndexOf(option)];
    return value ? &*value : nullptr;
}

Arguments ParseArguments(const Command& command, std::span<const std::string> args) {
    Arguments parsed;
    parsed.command_ = &command;
    parsed.values_.resize(command.options.size());
    bool optionsEnded = false;
    for (std::size_t next = 0; next < args.size();) {
        const std::string& arg = args[next++];
        if (arg == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is an operand, and so is an empty word. Once "--" has been met, every word is
        // an operand, a second "--" included.
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            const auto option = std::find_if(command.options.begin(), command.options.end(),
                                             [&](const Option& row) { return row.name == arg; });
            if (option == command.options.end()) {
                throw UsageError("неизвестный параметр " + Quoted(arg));
            }
            // An option given twice keeps its last value, since both write to the same slot.
            std::optional<std::string>& value =
                parsed.values_[static_cast<std::size_t>(option - command.options.begin())];
            if (option->value.empty()) {
                // The empty string marks the switch as given; Has only asks whether there is a
                // value.
                value.emplace();
                continue;
            }
            if (next == args.size()) {
                throw UsageError("параметру " + Quoted(arg) + " нужно значение " +
                                 std::string(option->value));
            }
            // The next word is taken whatever it looks like, so even "--" can be a value.
            value = args[next++];
            if (!option->choices.empty() && !IsChoice(option->choices, *value)) {
                throw UsageError("недопустимое значение " + Quoted(*value) + " параметра " +
                                 Quoted(arg) + ": допустимы " + ChoiceList(option->choices));
            }
            continue;
        }
        // The count of operands so far is the index of the next row, so it must be checked before
        // the table is read.
        if (parsed.operands_.size() == command.operands.size()) {
            throw UsageError("лишний аргумент " + Quoted(arg));
        }
        const Operand& operand = command.operands[parsed.operands_.size()];
        if (!operand.choices.empty() && !IsChoice(operand.choices, arg)) {
            throw UsageError("недопустимое значение " + std::string(operand.name) + " " +
                             Quoted(arg) + ": допустимы " + ChoiceList(operand.choices));
        }
        parsed.operands_.push_back(arg);
    }
    // What is missing shows only after the last word, as options and operands may come in any
    // order.
    for (std::size_t i = 0; i < command.options.size(); ++i) {
        if (command.options[i].required && !parsed.values_[i]) {
            throw UsageError("нужен параметр " + std::string(command.options[i].name));
        }
    }
    if (parsed.operands_.size() < command.operands.size()) {
        throw UsageError("не хватает аргумента " +
                         std::string(command.operands[parsed.operands_.size()].name));
    }
    return parsed;
}

std::string CommandHelp(const Command& command) {
    // The first line ends by 75 characters; the later ones have 4 blanks and up to 75 more.
    std::string help = Wrapped("Использование: " + Synopsis(command), kHelpWidth - 4, 4) + "\n";
    for (std::size_t at = 0; at < command.about.size();) {
        const std::size_t end = std::min(command.about.find('\n', at), command.about.size());
        help += Wrapped(command.about.substr(at, end - at), kHelpWidth, 0) + "\n";
        at = end + 1;
    }
    help += "\n";
    for (const Option& option : command.options) {
        help += OptionLine(option);
    }
    return help + OptionLine(kHelpOption);
}

std::string ProgramHelp() {
    std::string help =
        "Использование: norbix-tool КОМАНДА [ПАРАМЕТР]... ФАЙЛ\n" +
        Wrapped(
            "Распознаёт, перекодирует и транслитерирует русский текст в кодировках "
            "Windows-1251, CP866, KOI8-R и UTF-8, как это делает редактор Norbix. ФАЙЛ "
            "«-» — стандартный ввод; результат пишется в стандартный вывод байт в байт.",
            kHelpWidth, 0) +
        "\n\nКоманды:\n";
    for (const Command& command : Commands()) {
        std::string name = "  " + std::string(command.name);
        // Pads the name to 13 bytes and would cut a longer one. With the two blanks in front, a
        // name may have at most 10 bytes if a blank is to stay before the summary; "convert" gets
        // 4.
        name.resize(kHelpColumn - 7, ' ');
        help += name + Wrapped(command.summary, kHelpWidth - name.size(), name.size()) + "\n";
    }
    return help +
           "\nПараметры команд: «norbix-tool КОМАНДА --help».\n"
           "  --help      " +
           std::string(kHelpOption.help) +
           "\n"
           "  --version   показать версию и выйти\n"
           "После «--» параметров нет: так можно назвать ФАЙЛ, который начинается с «-».\n";
}

// The pointer leads into the table behind Commands(), not into the span, which is gone on return.
const Command* FindCommand(std::string_view name) {
    for (const Command& command : Commands()) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

}  // namespace nbx::cli
