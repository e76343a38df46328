// The manual page and the shell completion say what the option tables say:
// every command, every option with its value, and the same words.
#include "cli/options.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Compares the roff source of a manual page and the answers of a bash completion function with the
// tables behind nbx::cli::Commands(). ReadManual turns the page into ManualCommand records and
// section texts, while ReadSynopsis renders its usage lines; both pass text through Normalized, so
// line wrapping and roff escapes do not count as differences. CompletionTest takes another path:
// Offered runs the completion in a real bash and gives the candidates as a set. The page and the
// script are taken from the source tree through NORBIX_SOURCE_DIR.
struct ManualOption {
    std::string name;
    // Empty for a switch that takes no value, as in the option table it is compared with.
    std::string value;
    std::string help;
};

// Options stay in page order, because the test compares them with the table by position.
struct ManualCommand {
    std::string about;
    std::vector<ManualOption> options;
};

// Undoes the two roff escapes handled here, then splits at white space and joins with single
// blanks, so leading, trailing and repeated blanks vanish.
std::string Normalized(std::string text) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\\-", "-"},
                                   std::pair<std::string, std::string>{"\\(em", "—"}}) {
        // The search resumes after the inserted text, so a replacement is not scanned again.
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    std::istringstream words(text);
    std::string joined;
    for (std::string word; words >> word;) {
        joined += (joined.empty() ? "" : " ") + word;
    }
    return joined;
}

// The commands of the section КОМАНДЫ: ".TP" and ".B name" begin one, its
// text follows; between ".RS" and ".RE", ".TP" and ".B --switch" or
// ".BI --option \" VALUE\"" begin an option and its text.
std::map<std::string, ManualCommand> ReadManual(std::map<std::string, std::string>& sections) {
    std::ifstream page(NORBIX_SOURCE_DIR "/data/man/norbix-tool.1");
    std::map<std::string, ManualCommand> commands;
    std::string section;
    // Where following text lines are added; null drops them. It points into map nodes, which stay
    // put as the maps grow, or at the newest option of a vector, which moves on growth and so is
    // set again after each push_back.
    std::string* text = nullptr;
    ManualCommand* command = nullptr;
    int depth = 0;
    bool afterTp = false;
    for (std::string line; std::getline(page, line);) {
        const std::string plain = Normalized(line);
        if (line.starts_with(".SH ")) {
            section = Normalized(line.substr(4));
            text = &sections[section];
            // Without this reset, the entries of ПАРАМЕТРЫ could be taken for options of the last
            // command.
            command = nullptr;
        } else if (line == ".RS") {
            ++depth;
            text = nullptr;
        } else if (line == ".RE") {
            --depth;
            text = nullptr;
        } else if (line == ".TP") {
            afterTp = true;
            // Skips the reset at the end of the loop, so the flag holds for exactly the line after
            // ".TP".
            continue;
        } else if (afterTp && section == "КОМАНДЫ" && depth == 0 && line.starts_with(".B ")) {
            command = &commands[plain.substr(3)];
            text = &command->about;
        } else if (afterTp && command != nullptr && depth > 0) {
            // ".B --thorough" or ".BI --total \" T\"".
            const std::size_t quote = plain.find(" \"");
            // For .BI --total " T" the blank before the quote is at 11 and the name starts at 4,
            // so the name is the 7 characters "--total". The value starts at 14, past blank, quote
            // and blank, and its length 16 - 11 - 4 = 1 drops the closing quote, leaving "T".
            const std::size_t nameAt = plain.find(' ') + 1;
            ManualOption option{
                plain.substr(nameAt,
                             quote == std::string::npos ? std::string::npos : quote - nameAt),
                quote == std::string::npos ? "" : plain.substr(quote + 3, plain.size() - quote - 4),
                ""};
            command->options.push_back(option);
            text = &command->options.back().help;
        } else if (afterTp && section == "ПАРАМЕТРЫ") {
            // Stored beside the plain section names under a joined key such as "ПАРАМЕТРЫ --help",
            // which the test looks up.
            text = &sections["ПАРАМЕТРЫ " + plain.substr(3)];
        } else if (line.starts_with(".")) {
            // A paragraph break ends the collected text; other macros not handled above are
            // skipped and the text goes on after them.
            if (line == ".PP") {
                text = nullptr;
            }
        } else if (text != nullptr) {
            *text = Normalized(*text + " " + line);
        }
        afterTp = false;
    }
    return commands;
}

// The lines of the section СИНТАКСИС as man prints them: ".B" and ".I" take
// their words as they are, ".RB" and its kind join theirs without blanks.
std::set<std::string> ReadSynopsis() {
    std::ifstream page(NORBIX_SOURCE_DIR "/data/man/norbix-tool.1");
    std::set<std::string> lines;
    std::string current;
    bool inSynopsis = false;
    for (std::string line; std::getline(page, line);) {
        if (line.starts_with(".SH ")) {
            // Set at every heading, so the next section turns collecting off again.
            inSynopsis = line == ".SH СИНТАКСИС";
            continue;
        }
        if (!inSynopsis) {
            continue;
        }
        if (line == ".br") {
            lines.insert(current);
            current.clear();
            continue;
        }
        // With the dot, ".B" has two characters and ".RB" three, and the size alone decides the
        // joining: ".B a b" gives "a b", ".RB [ a" gives "[a". Separate source lines are then
        // joined with a blank.
        const std::size_t blank = line.find(' ');
        const std::string macro = line.substr(0, blank);
        std::istringstream words(Normalized(line.substr(blank + 1)));
        std::string rendered;
        for (std::string word; words >> word;) {
            rendered += (rendered.empty() || macro.size() == 3 ? "" : " ") + word;
        }
        current += (current.empty() ? "" : " ") + rendered;
    }
    // The last usage line has no ".br" after it, so it is added here.
    lines.insert(current);
    return lines;
}

TEST(ManualPageTest, SynopsisIsTheOneHelpPrints) {
    const std::set<std::string> synopsis = ReadSynopsis();
    for (const nbx::cli::Command& command : nbx::cli::Commands()) {
        EXPECT_TRUE(synopsis.contains(nbx::cli::Synopsis(command)))
            << nbx::cli::Synopsis(command) << " is not in the manual page's synopsis";
    }
}

TEST(ManualPageTest, SaysWhatTheOptionTablesSay) {
    std::map<std::string, std::string> sections;
    const std::map<std::string, ManualCommand> manual = ReadManual(sections);
    std::set<std::string> described;
    for (const nbx::cli::Command& command : nbx::cli::Commands()) {
        const std::string name(command.name);
        described.insert(name);
        const auto found = manual.find(name);
        // Stops the test here, since the iterator is dereferenced next; the size check below
        // likewise guards the indexing by i.
        ASSERT_NE(found, manual.end()) << name << " is not in the manual page";
        EXPECT_EQ(found->second.about, Normalized(std::string(command.about))) << name;
        ASSERT_EQ(found->second.options.size(), command.options.size()) << name;
        for (std::size_t i = 0; i < command.options.size(); ++i) {
            const nbx::cli::Option& option = command.options[i];
            const ManualOption& written = found->second.options[i];
            EXPECT_EQ(written.name, option.name) << name;
            EXPECT_EQ(written.value, option.value) << name << " " << option.name;
            EXPECT_EQ(written.help, Normalized(std::string(option.help)))
                << name << " " << option.name;
        }
    }
    // The opposite direction: a command left in the page after it went from the table fails here.
    for (const auto& [name, command] : manual) {
        EXPECT_TRUE(described.contains(name)) << name << " is no command of the tool";
    }
    // A missing entry reads as an empty string. The table's text is not normalized here, so it
    // must already have single blanks.
    EXPECT_EQ(sections["ПАРАМЕТРЫ --help"], nbx::cli::kHelpOption.help);
}

class CompletionTest : public nbx::test::TempFolderTest {
  protected:
    // What bash offers for the words, the last one being completed.
    std::set<std::string> Offered(const std::vector<std::string>& words) {
        // Words go between single quotes, so they must not contain one; an empty word stays an
        // element of its own. The list must not be empty, as COMP_CWORD is its size minus one:
        // three words give 2.
        std::string array;
        for (const std::string& word : words) {
            array += " '" + word + "'";
        }
        // Run in a folder of its own, so that no file is offered.
        const fs::path empty = folder_ / "empty";
        // One test calls this many times; an existing folder is no error, and the script is
        // written afresh for each call.
        fs::create_directories(empty);
        const fs::path script = folder_ / "complete.sh";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before bash reads it.
        std::ofstream(script) << "cd '" << empty.string()
                              << "' && source '" NORBIX_SOURCE_DIR "/data/completion/norbix-tool'"
                              << " && COMP_WORDS=(" << array
                              << ") && COMP_CWORD=" << words.size() - 1
                              << " && _norbix_tool && printf '%s\\n' \"${COMPREPLY[@]}\"\n";
        std::FILE* bash = ::popen(("bash '" + script.string() + "' 2>/dev/null").c_str(), "r");
        std::set<std::string> offered;
        std::array<char, 256> line{};
        while (bash != nullptr && std::fgets(line.data(), line.size(), bash) != nullptr) {
            std::string word(line.data());
            while (!word.empty() && word.back() == '\n') {
                word.pop_back();
            }
            // With no candidates, printf still prints one empty line; dropping it makes that
            // answer an empty set.
            if (!word.empty()) {
                offered.insert(word);
            }
        }
        if (bash != nullptr) {
            ::pclose(bash);
        }
        return offered;
    }

    // An empty list gives an empty set, which matches Offered when nothing is offered.
    static std::set<std::string> Words(std::string_view list) {
        std::set<std::string> words;
        std::istringstream in{std::string(list)};
        for (std::string word; in >> word;) {
            words.insert(word);
        }
        return words;
    }
};

TEST_F(CompletionTest, OffersWhatTheOptionTablesHave) {
    std::set<std::string> commands = {"--help", "--version"};
    for (const nbx::cli::Command& command : nbx::cli::Commands()) {
        const std::string name(command.name);
        commands.insert(name);
        // Expected for every command, though added here rather than taken from its option list.
        std::set<std::string> options = {"--help"};
        for (const nbx::cli::Option& option : command.options) {
            options.insert(std::string(option.name));
            if (!option.value.empty()) {
                // After an option that takes a value: its values, or no option.
                EXPECT_EQ(Offered({"norbix-tool", name, std::string(option.name), ""}),
                          Words(option.choices))
                    << name << " " << option.name;
            }
        }
        EXPECT_EQ(Offered({"norbix-tool", name, "-"}), options) << name;
        if (!command.operands.empty() && !command.operands[0].choices.empty()) {
            EXPECT_EQ(Offered({"norbix-tool", name, ""}), Words(command.operands[0].choices))
                << name;
        }
    }
    // An empty word right after the program name must bring up all commands and the two global
    // options; as sets are compared, order does not matter.
    EXPECT_EQ(Offered({"norbix-tool", ""}), commands);
}

}  // namespace
