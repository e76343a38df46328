#include "tool/norbix_tool.h"

#include "codepage/detector.h"
#include "codepage/norbixcore/NorbixLib.hpp"
#include "platform/file_io.h"

#include <charconv>
#include <iostream>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace nbx::tool {
namespace {

constexpr char kMainHelp[] =
    "Usage: norbix-tool COMMAND [OPTION]... FILE\n"
    "Recognise, convert and transliterate Russian text in Windows-1251, CP866\n"
    "and KOI8-R, as the Norbix editor does. FILE \"-\" reads standard input;\n"
    "results go to standard output as raw bytes.\n"
    "\n"
    "Commands:\n"
    "  detect     name the code page of a file\n"
    "  convert    convert a file between code pages\n"
    "  translit   transliterate between Cyrillic and Latin letters\n"
    "\n"
    "Run 'norbix-tool COMMAND --help' for the options of a command.\n";

constexpr char kDetectHelp[] =
    "Usage: norbix-tool detect [--total T] [--parts N] FILE\n"
    "Print the code page of FILE: \"1 Windows-1251\", \"2 CP866\", \"3 KOI8-R\" or\n"
    "\"4 UTF-16\".\n"
    "\n"
    "  --total T   bytes of text to sample, at most (default 15000)\n"
    "  --parts N   length of each sampled part; T div N parts start T div N\n"
    "              bytes apart (default 300)\n"
    "  --help      display this help and exit\n";

constexpr char kConvertHelp[] =
    "Usage: norbix-tool convert --from CP --to CP [--draw-tables] FILE\n"
    "Convert FILE from one code page to another; CP is win (Windows-1251),\n"
    "dos (CP866) or koi (KOI8-R). Conversions between dos and koi go through\n"
    "Windows-1251. Without --draw-tables every conversion can be undone by the\n"
    "opposite one.\n"
    "\n"
    "  --from CP       code page of FILE\n"
    "  --to CP         code page of the output\n"
    "  --draw-tables   when reading CP866, draw its box characters with ASCII\n"
    "                  look-alikes (+ - | =); this cannot be undone\n"
    "  --help          display this help and exit\n";

constexpr char kTranslitHelp[] =
    "Usage: norbix-tool translit {lat|rus} FILE\n"
    "Transliterate Windows-1251 text: 'lat' writes the Russian letters of FILE\n"
    "in Latin letters, 'rus' reads Latin letters back as Russian ones. Other\n"
    "characters pass unchanged.\n"
    "\n"
    "  --help   display this help and exit\n";

// Wrong usage: the message names what is wrong, and the exit status is 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string ReadInput(const std::string& file, std::istream& in) {
    if (file != "-") {
        return ReadWholeFile(file);
    }
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw FileError("cannot read standard input");
    }
    return content;
}

std::int32_t ParseCount(const std::string& option, const std::string& value) {
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < 1) {
        throw UsageError("invalid value '" + value + "' for " + option +
                         ": a whole number from 1 to " +
                         std::to_string(std::numeric_limits<std::int32_t>::max()) + " is expected");
    }
    return number;
}

// Walks the arguments of one command: options with their values, then FILE.
class Arguments {
  public:
    Arguments(const std::vector<std::string>& args, std::size_t first)
        : args_(args), next_(first) {}

    bool AtEnd() const { return next_ >= args_.size(); }
    const std::string& Peek() const { return args_[next_]; }
    const std::string& Take() { return args_[next_++]; }
    const std::string& TakeValue(const std::string& option) {
        if (AtEnd()) {
            throw UsageError("option '" + option + "' requires a value");
        }
        return Take();
    }

  private:
    const std::vector<std::string>& args_;
    std::size_t next_;
};

bool IsOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

std::string TakeFile(const std::optional<std::string>& file, const std::string& arg) {
    if (file) {
        throw UsageError("extra operand '" + arg + "'");
    }
    return arg;
}

const char* CodePageName(CodePageId id) {
    switch (id) {
        case kCp866:
            return "CP866";
        case kKoi8r:
            return "KOI8-R";
        case kUnicode:
            return "UTF-16";
        case kWin1251:
            break;
    }
    return "Windows-1251";
}

std::string Detect(Arguments& args, std::istream& in) {
    std::int32_t total = 15000;
    std::int32_t parts = 300;
    std::optional<std::string> file;
    while (!args.AtEnd()) {
        const std::string& arg = args.Take();
        if (arg == "--total") {
            total = ParseCount(arg, args.TakeValue(arg));
        } else if (arg == "--parts") {
            parts = ParseCount(arg, args.TakeValue(arg));
        } else if (IsOption(arg)) {
            throw UsageError("unrecognized option '" + arg + "'");
        } else {
            file = TakeFile(file, arg);
        }
    }
    if (!file) {
        throw UsageError("missing FILE operand");
    }
    const std::string content = ReadInput(*file, in);
    const CodePageId id = DetectCodePage(content, true, total / parts, parts);
    return std::to_string(static_cast<int>(id)) + " " + CodePageName(id) + "\n";
}

enum class CodePage { Win, Dos, Koi };

CodePage ParseCodePage(const std::string& option, const std::string& value) {
    if (value == "win") {
        return CodePage::Win;
    }
    if (value == "dos") {
        return CodePage::Dos;
    }
    if (value == "koi") {
        return CodePage::Koi;
    }
    throw UsageError("invalid code page '" + value + "' for " + option +
                     ": win, dos or koi is expected");
}

std::string Convert(Arguments& args, std::istream& in) {
    std::optional<CodePage> from;
    std::optional<CodePage> to;
    bool drawTables = false;
    std::optional<std::string> file;
    while (!args.AtEnd()) {
        const std::string& arg = args.Take();
        if (arg == "--from") {
            from = ParseCodePage(arg, args.TakeValue(arg));
        } else if (arg == "--to") {
            to = ParseCodePage(arg, args.TakeValue(arg));
        } else if (arg == "--draw-tables") {
            drawTables = true;
        } else if (IsOption(arg)) {
            throw UsageError("unrecognized option '" + arg + "'");
        } else {
            file = TakeFile(file, arg);
        }
    }
    if (!from || !to) {
        throw UsageError("both --from and --to are required");
    }
    if (!file) {
        throw UsageError("missing FILE operand");
    }
    std::string text = ReadInput(*file, in);
    if (*from == *to) {
        return text;
    }
    if (*from == CodePage::Dos) {
        text = lib::DosToWin(text, drawTables);
    } else if (*from == CodePage::Koi) {
        text = lib::Koi8ToWin(text);
    }
    if (*to == CodePage::Dos) {
        text = lib::WinTo866(text);
    } else if (*to == CodePage::Koi) {
        text = lib::WinToKoi8(text);
    }
    return text;
}

std::string Translit(Arguments& args, std::istream& in) {
    std::optional<std::string> direction;
    std::optional<std::string> file;
    while (!args.AtEnd()) {
        const std::string& arg = args.Take();
        if (IsOption(arg)) {
            throw UsageError("unrecognized option '" + arg + "'");
        }
        if (!direction) {
            direction = arg;
        } else {
            file = TakeFile(file, arg);
        }
    }
    if (!direction) {
        throw UsageError("missing direction: lat or rus");
    }
    if (*direction != "lat" && *direction != "rus") {
        throw UsageError("invalid direction '" + *direction + "': lat or rus is expected");
    }
    if (!file) {
        throw UsageError("missing FILE operand");
    }
    const std::string text = ReadInput(*file, in);
    return *direction == "lat" ? lib::english(text) : lib::Russian(text);
}

bool AsksForHelp(const std::vector<std::string>& args, std::size_t first) {
    for (std::size_t i = first; i < args.size(); ++i) {
        if (args[i] == "--help") {
            return true;
        }
    }
    return false;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err) {
    if (args.empty()) {
        err << "norbix-tool: missing command\nTry 'norbix-tool --help' for more information.\n";
        return 2;
    }
    const std::string& command = args[0];
    if (command == "--help") {
        out << kMainHelp;
        return out ? 0 : 1;
    }
    struct Command {
        const char* name;
        const char* help;
        std::string (*run)(Arguments&, std::istream&);
    };
    static constexpr Command kCommands[] = {
        {"detect", kDetectHelp, Detect},
        {"convert", kConvertHelp, Convert},
        {"translit", kTranslitHelp, Translit},
    };
    for (const Command& entry : kCommands) {
        if (command != entry.name) {
            continue;
        }
        if (AsksForHelp(args, 1)) {
            out << entry.help;
            return out ? 0 : 1;
        }
        try {
            Arguments rest(args, 1);
            const std::string result = entry.run(rest, in);
            out.write(result.data(), static_cast<std::streamsize>(result.size()));
            out.flush();
            if (!out) {
                err << "norbix-tool: write error\n";
                return 1;
            }
            return 0;
        } catch (const UsageError& error) {
            err << "norbix-tool " << entry.name << ": " << error.what() << "\nTry 'norbix-tool "
                << entry.name << " --help' for more information.\n";
            return 2;
        } catch (const std::bad_alloc&) {
            err << "norbix-tool: out of memory\n";
            return 1;
        } catch (const std::exception& error) {
            err << "norbix-tool: " << error.what() << "\n";
            return 1;
        }
    }
    err << "norbix-tool: unknown command '" << command
        << "'\nTry 'norbix-tool --help' for more information.\n";
    return 2;
}

}  // namespace nbx::tool
