#include "tool/norbix_tool.h"

#include "codepage/detector.h"
#include "codepage/norbixcore/NorbixLib.hpp"
#include "platform/ansi_codepage.h"
#include "platform/file_io.h"
#include "platform/utf8_text.h"
#include "syntax/qevPas.h"
#include "syntax/qevSyntax.h"
#include "syntax/syntax_profile.h"
#include "tools/del_ret.h"
#include "tools/text_lines.h"
#include "tools/text_stats.h"

#include <algorithm>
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
    "  highlight  write Object Pascal source as highlighted RTF\n"
    "  unwrap     remove the line breaks inside paragraphs\n"
    "  stats      print the statistics of a text\n"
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
    "Usage: norbix-tool convert --from CP --to CP [--draw-tables] [--replace] FILE\n"
    "Convert FILE from one code page to another; CP is win (Windows-1251),\n"
    "dos (CP866), koi (KOI8-R) or utf8 (UTF-8). Conversions between the others go\n"
    "through Windows-1251. Without --draw-tables every conversion between the\n"
    "8-bit code pages can be undone by the opposite one. A character of UTF-8\n"
    "text that Windows-1251 lacks is an error, with its byte position.\n"
    "\n"
    "  --from CP       code page of FILE\n"
    "  --to CP         code page of the output\n"
    "  --draw-tables   when reading CP866, draw its box characters with ASCII\n"
    "                  look-alikes (+ - | =); this cannot be undone\n"
    "  --replace       write \"?\" for a character that Windows-1251 lacks\n"
    "  --help          display this help and exit\n";

constexpr char kTranslitHelp[] =
    "Usage: norbix-tool translit {lat|rus} FILE\n"
    "Transliterate Windows-1251 text: 'lat' writes the Russian letters of FILE\n"
    "in Latin letters, 'rus' reads Latin letters back as Russian ones. Other\n"
    "characters pass unchanged.\n"
    "\n"
    "  --help   display this help and exit\n";

constexpr char kHighlightHelp[] =
    "Usage: norbix-tool highlight [--font NAME] [--profile PATH.syn] FILE\n"
    "Write the Object Pascal source in FILE (Windows-1251, up to its first zero\n"
    "byte) as an RTF document highlighted as the editor shows it.\n"
    "\n"
    "  --font NAME      face name the document declares (default: none)\n"
    "  --profile PATH   syntax profile with the colours (default: all black)\n"
    "  --help           display this help and exit\n";

constexpr char kUnwrapHelp[] =
    "Usage: norbix-tool unwrap FILE\n"
    "Remove the superfluous line breaks inside the paragraphs of FILE, as the\n"
    "editor's \"Удалить ненужные переводы строк\" does; lines are joined with\n"
    "CR LF.\n"
    "\n"
    "  --help   display this help and exit\n";

constexpr char kStatsHelp[] =
    "Usage: norbix-tool stats FILE\n"
    "Print the statistics of FILE as the editor's statistics window shows them,\n"
    "one row per line: the row number (0 to 15), a tab, the value. Rows\n"
    "without a value are left out; for \"-\" the file rows read as for an\n"
    "untitled document.\n"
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
    std::string content;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (content.size() + static_cast<std::size_t>(in.gcount()) > kMaxReadBytes) {
            throw TooLongError("-", kMaxReadBytes);
        }
        content.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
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
        case kUtf8:
            return "UTF-8";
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

enum class CodePage { Win, Dos, Koi, Utf8 };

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
    if (value == "utf8") {
        return CodePage::Utf8;
    }
    throw UsageError("invalid code page '" + value + "' for " + option +
                     ": win, dos, koi or utf8 is expected");
}

// UTF-8 text in Windows-1251; what that lacks fails the command, or with
// `replace` becomes "?", as does a byte that is no UTF-8.
std::string FromUtf8(std::string_view bytes, bool replace) {
    std::size_t missing = 0;
    if (std::optional<std::string> text = Utf8ToAnsi(bytes, &missing)) {
        return std::move(*text);
    }
    if (!replace) {
        throw FileError("the character at byte " + std::to_string(missing) +
                        " is not in Windows-1251 or is no UTF-8 (--replace writes \"?\")");
    }
    return Utf8ToAnsiReplacing(bytes);
}

std::string Convert(Arguments& args, std::istream& in) {
    std::optional<CodePage> from;
    std::optional<CodePage> to;
    bool drawTables = false;
    bool replace = false;
    std::optional<std::string> file;
    while (!args.AtEnd()) {
        const std::string& arg = args.Take();
        if (arg == "--from") {
            from = ParseCodePage(arg, args.TakeValue(arg));
        } else if (arg == "--to") {
            to = ParseCodePage(arg, args.TakeValue(arg));
        } else if (arg == "--draw-tables") {
            drawTables = true;
        } else if (arg == "--replace") {
            replace = true;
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
    } else if (*from == CodePage::Utf8) {
        text = FromUtf8(text, replace);
    }
    if (*to == CodePage::Dos) {
        text = lib::WinTo866(text);
    } else if (*to == CodePage::Koi) {
        text = lib::WinToKoi8(text);
    } else if (*to == CodePage::Utf8) {
        text = AnsiToUtf8(text);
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

// A command whose arguments are FILE alone.
std::string FileOnly(Arguments& args) {
    std::optional<std::string> file;
    while (!args.AtEnd()) {
        const std::string& arg = args.Take();
        if (IsOption(arg)) {
            throw UsageError("unrecognized option '" + arg + "'");
        }
        file = TakeFile(file, arg);
    }
    if (!file) {
        throw UsageError("missing FILE operand");
    }
    return *file;
}

// A name given on the command line (UTF-8) in the program's 8-bit code page.
std::string ToAnsi(std::string_view utf8) {
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k) {
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        bytes += static_cast<char>(code < 0x10000 ? ansi::FromUnicode(static_cast<char16_t>(code))
                                                  : '?');
        i += static_cast<std::size_t>(length);
    }
    return bytes;
}

std::string Highlight(Arguments& args, std::istream& in) {
    std::string font;
    std::optional<std::string> profile;
    std::optional<std::string> file;
    while (!args.AtEnd()) {
        const std::string& arg = args.Take();
        if (arg == "--font") {
            font = ToAnsi(args.TakeValue(arg));
        } else if (arg == "--profile") {
            profile = args.TakeValue(arg);
        } else if (IsOption(arg)) {
            throw UsageError("unrecognized option '" + arg + "'");
        } else {
            file = TakeFile(file, arg);
        }
    }
    if (!file) {
        throw UsageError("missing FILE operand");
    }
    SyntaxProfile colours;
    if (profile) {
        ReadSyntaxProfile(*profile, colours);
    }
    std::string text = ReadInput(*file, in);
    text.resize(std::min(text.size(), text.find('\0')));
    // As the editor holds it: every line break CR LF.
    std::string lines;
    for (const std::string_view line : SplitLines(text)) {
        lines.append(line);
        lines += "\r\n";
    }
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') {
        lines.resize(lines.size() - 2);
    }
    RtfFontName = font;
    TqevPasRTF converter(
        colours.Colour(SyntaxProfile::kPlain), colours.Colour(SyntaxProfile::kKeyword),
        colours.Colour(SyntaxProfile::kComment), colours.Colour(SyntaxProfile::kLiteral));
    converter.SetText(lines.c_str());
    std::string rtf;
    converter.SaveToStream(rtf);
    return rtf;
}

std::string Unwrap(Arguments& args, std::istream& in) {
    return UnwrapText(ReadInput(FileOnly(args), in));
}

std::string Stats(Arguments& args, std::istream& in) {
    const std::string file = FileOnly(args);
    const std::string text = ReadInput(file, in);
    const StatisticsRows rows =
        ComputeStatistics(SplitLines(text), file == "-" ? std::string(kUntitled) : file, ".");
    std::string out;
    for (const int row : kStatisticsValueRows) {
        if (!rows[static_cast<std::size_t>(row)].empty()) {
            out += std::to_string(row) + "\t" + rows[static_cast<std::size_t>(row)] + "\n";
        }
    }
    return out;
}

bool AsksForHelp(const std::vector<std::string>& args, std::size_t first) {
    for (std::size_t i = first; i < args.size(); ++i) {
        if (args[i] == "--help") {
            return true;
        }
    }
    return false;
}

// Writes `text` out whole; a write that fails (a full disk, a closed
// output) is an error like any other.
int WriteOut(std::string_view text, std::ostream& out, std::ostream& err) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
        err << "norbix-tool: write error\n";
        return 1;
    }
    return 0;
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
        return WriteOut(kMainHelp, out, err);
    }
    struct Command {
        const char* name;
        const char* help;
        std::string (*run)(Arguments&, std::istream&);
    };
    static constexpr Command kCommands[] = {
        {"detect", kDetectHelp, Detect},       {"convert", kConvertHelp, Convert},
        {"translit", kTranslitHelp, Translit}, {"highlight", kHighlightHelp, Highlight},
        {"unwrap", kUnwrapHelp, Unwrap},       {"stats", kStatsHelp, Stats},
    };
    for (const Command& entry : kCommands) {
        if (command != entry.name) {
            continue;
        }
        if (AsksForHelp(args, 1)) {
            return WriteOut(entry.help, out, err);
        }
        try {
            Arguments rest(args, 1);
            return WriteOut(entry.run(rest, in), out, err);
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
