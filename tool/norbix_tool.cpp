/*
 * Runs one command of the tool over a file or standard input, from the argument list to the exit
 * status. `Run` finds the command in a table, and the command reads its options through
 * `Arguments` before it opens an `Input`. The bytes then pass block by block through a converter
 * or counter that carries what a block boundary splits, and results collect in the `Output` that
 * `Run` finishes at the end. Trouble is reported by exceptions, which `Run` turns into a message
 * and status 2 for wrong usage or 1 for other errors.
 */
#include "tool/norbix_tool.h"

#include "codepage/detector.h"
#include "codepage/norbixcore/NorbixLib.h"
#include "codepage/thorough_detector.h"
#include "platform/ansi_codepage.h"
#include "platform/file_io.h"
#include "platform/utf16_text.h"
#include "platform/utf8_text.h"
#include "platform/version.h"
#include "syntax/qevPas.h"
#include "syntax/qevSyntax.h"
#include "syntax/syntax_profile.h"
#include "tool/block_io.h"
#include "tool/line_splitter.h"
#include "tool/utf8_codepages.h"
#include "tools/del_ret.h"
#include "tools/text_stats.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

namespace nbx::tool {
namespace {

// The command names here are plain text: a change to `kCommands` in `Run` has to be made here too.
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

// The two defaults are repeated as numbers in `Detect`, and both places must change together.
constexpr char kDetectHelp[] =
    "Usage: norbix-tool detect [--total T] [--parts N | --thorough] FILE\n"
    "Print the code page of FILE: \"1 Windows-1251\", \"2 CP866\", \"3 KOI8-R\",\n"
    "\"4 UTF-16\" or \"5 UTF-8\".\n"
    "\n"
    "  --total T   bytes of text to sample, at most (default 15000)\n"
    "  --parts N   length of each sampled part; T div N parts start T div N\n"
    "              bytes apart (default 300)\n"
    "  --thorough  read the whole file and judge it by the letter pairs of\n"
    "              Russian, not by samples (slower; right on upper-case and\n"
    "              short texts too)\n"
    "  --help      display this help and exit\n";

constexpr char kConvertHelp[] =
    "Usage: norbix-tool convert --from CP --to CP [--draw-tables] [--replace] FILE\n"
    "Convert FILE from one code page to another; CP is win (Windows-1251),\n"
    "dos (CP866), koi (KOI8-R) or utf8 (UTF-8). Conversions between the 8-bit\n"
    "code pages go through Windows-1251; without --draw-tables each can be undone\n"
    "by the opposite one. To and from UTF-8 every character keeps its own form; a\n"
    "character of UTF-8 text that the target code page lacks, or a byte that is\n"
    "no UTF-8, is an error, with its byte position.\n"
    "\n"
    "  --from CP       code page of FILE\n"
    "  --to CP         code page of the output\n"
    "  --draw-tables   when reading CP866, draw its box characters with ASCII\n"
    "                  look-alikes (+ - | =); this cannot be undone\n"
    "  --replace       write \"?\" for a character that the target lacks\n"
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

// The most of a word from a pipe that stats keeps to show it.
constexpr std::size_t kLongestKeptWord = std::size_t{1} << 20;

constexpr char kStatsHelp[] =
    "Usage: norbix-tool stats FILE\n"
    "Print the statistics of FILE as the editor's statistics window shows them,\n"
    "one row per line: the row number (0 to 15), a tab, the value. Rows\n"
    "without a value are left out; for \"-\" the file rows read as for an\n"
    "untitled document. The longest word of standard input, a FIFO or a\n"
    "device is shown as \"(...)\" when it is longer than 1 MiB.\n"
    "\n"
    "  --help   display this help and exit\n";

// Wrong usage: the message names what is wrong, and the exit status is 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a command works on: FILE's bytes block by block, and the output.
struct Streams {
    // Read when FILE is "-"; the commands hand it to `Input` along with the name.
    std::istream& in;
    Output& out;
    // The bytes asked for in one read. Buffers and holding limits are sized from it.
    std::size_t blockSize;
};

// Every block of FILE to `take(block, last)`. The last call has `last` true;
// its block may be empty.
template <class Take>
void ForEachBlock(Input& input, std::size_t blockSize, Take&& take) {
    ReadBuffer block(blockSize);
    for (;;) {
        // A short read is taken as the end of the file, so `Read` has to fill the block whenever
        // more bytes are to come. With 8 bytes and blocks of 4, `take` is called with 4, 4 and
        // then 0 bytes.
        const std::size_t got = input.Read(block.data(), blockSize);
        const bool last = got < blockSize;
        // The view points into the buffer that the next read overwrites, so `take` must copy what
        // it wants to keep.
        take(std::string_view(block.data(), got), last);
        if (last) {
            return;
        }
    }
}

std::int32_t ParseCount(const std::string& option, const std::string& value) {
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // Parsing stops at the first character that is no digit, so "300k" yields 300 and is refused
    // by the test of `end`. Overflow shows in `error`. Refusing numbers below 1 also keeps the
    // division in `Detect` from dividing by zero.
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
    // The list is held by reference and must outlive this object.
    Arguments(const std::vector<std::string>& args, std::size_t first)
        : args_(args), next_(first) {}

    bool AtEnd() const { return next_ >= args_.size(); }
    // The caller checks `AtEnd` first. The reference stays good after further calls, since the
    // list itself is not changed.
    const std::string& Take() { return args_[next_++]; }
    // Whatever comes next is the value, even if it looks like an option: after "--font --profile"
    // the font is "--profile".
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

// A lone "-" is no option, because it stands for standard input. A file whose name begins with a
// dash can be given as "./-name".
bool IsOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

// A second FILE is refused instead of replacing the first.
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

// How far into the examined text a sample can reach: the last part's end.
std::uint64_t SampledReach(std::int32_t step, std::int32_t length) {
    // The step is 0 when the total is less than the length of a part; then there are no parts to
    // reach.
    if (step <= 0 || length <= 0) {
        return 0;
    }
    // The last of `step` parts begins at (step - 1) * step. The defaults give a step of 15000 /
    // 300 = 50, so the reach is 49 * 50 + 300 = 2750 bytes. The product of two 31-bit numbers
    // needs the 64-bit type.
    return static_cast<std::uint64_t>(std::int64_t{step} - 1) * static_cast<std::uint64_t>(step) +
           static_cast<std::uint64_t>(length);
}

std::string CodePageLine(CodePageId id) {
    // The printed number is the enumerator's own value, so renumbering `CodePageId` would change
    // what the command prints.
    return std::to_string(static_cast<int>(id)) + " " + CodePageName(id) + "\n";
}

CodePageId DetectThoroughly(Input& input, std::size_t blockSize) {
    ThoroughDetector detector;
    ReadBuffer block(blockSize);
    for (;;) {
        const std::size_t got = input.Read(block.data(), block.size());
        // The short last block, which may be empty, is fed before the result is asked for.
        detector.Feed(std::string_view(block.data(), got));
        if (got < block.size()) {
            return detector.Result();
        }
    }
}

void Detect(Arguments& args, const Streams& io) {
    std::int32_t total = 15000;
    // This is the length of one part in bytes, not how many there are; the count is `total /
    // parts`, which is also the distance between their starts.
    std::int32_t parts = 300;
    bool thorough = false;
    std::optional<std::string> file;
    while (!args.AtEnd()) {
        const std::string& arg = args.Take();
        if (arg == "--total") {
            total = ParseCount(arg, args.TakeValue(arg));
        } else if (arg == "--parts") {
            parts = ParseCount(arg, args.TakeValue(arg));
        } else if (arg == "--thorough") {
            thorough = true;
        } else if (IsOption(arg)) {
            throw UsageError("unrecognized option '" + arg + "'");
        } else {
            file = TakeFile(file, arg);
        }
    }
    if (!file) {
        throw UsageError("missing FILE operand");
    }
    // The input is opened after all the arguments have been checked, so wrong usage is reported
    // first even when the file does not exist.
    Input input(*file, io.in);
    if (thorough) {
        io.out.Write(CodePageLine(DetectThoroughly(input, io.blockSize)));
        return;
    }
    const std::int32_t step = total / parts;
    // The examined text of the first reach + 1 bytes begins with the
    // sampled part of the whole file's; one byte more settles a CR LF.
    const std::uint64_t wanted = SampledReach(step, parts) + 1;
    std::string prefix;
    Utf16TextCheck utf16(input.Size());
    Utf8TextCheck utf8;
    bool readAll = false;
    ReadBuffer block(io.blockSize);
    // Reading goes on beyond the sampled prefix while either Unicode check still holds, since one
    // bad sequence near the end can overturn it.
    while (!readAll) {
        const std::size_t got = input.Read(block.data(), block.size());
        readAll = got < block.size();
        const std::string_view bytes(block.data(), got);
        if (prefix.size() < wanted) {
            // Only the bytes still lacking are added, so memory stays within `wanted` plus a block
            // however long the file is. The minimum is taken in 64 bits before it is narrowed.
            prefix.append(bytes.substr(
                0, static_cast<std::size_t>(std::min<std::uint64_t>(got, wanted - prefix.size()))));
        }
        if (!utf16.Failed()) {
            utf16.Feed(bytes);
        }
        if (!utf8.Failed()) {
            utf8.Feed(bytes);
        }
        // The rest of the file can change no answer.
        if (prefix.size() >= wanted && utf16.Failed() && utf8.Failed()) {
            break;
        }
    }
    CodePageId id = kWin1251;
    // UTF-16 is asked first, then UTF-8, and the letter statistics decide when neither fits. Both
    // checks count only after the whole file has been read.
    if (readAll && utf16.Finish()) {
        id = kUnicode;
    } else if (readAll && utf8.Finish()) {
        id = kUtf8;
    } else {
        id = DetectCodePage(prefix, false, step, parts);
    }
    io.out.Write(CodePageLine(id));
}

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

// These names go into error messages. `CodePageName` does the same for the detector's enumeration,
// which is a different type.
const char* CodePageTitle(CodePage page) {
    switch (page) {
        case CodePage::Dos:
            return "CP866";
        case CodePage::Koi:
            return "KOI8-R";
        case CodePage::Utf8:
            return "UTF-8";
        case CodePage::Win:
            break;
    }
    return "Windows-1251";
}

// The library's conversion of a block between two 8-bit code pages; `out`
// may be `in`.
using RecodeStep = void (*)(const char* in, std::size_t size, bool drawTables, char* out);

// A null result means that no step is needed or, for UTF-8, that the conversion takes another
// route. The lambdas capture nothing, so they convert to plain function pointers. CP866 is the one
// source for which `draw` matters.
RecodeStep RecodeToWin(CodePage from) {
    switch (from) {
        case CodePage::Dos:
            return [](const char* in, std::size_t n, bool draw, char* out) {
                DosToWinBlock(in, n, draw ? 1 : 0, out);
            };
        case CodePage::Koi:
            return [](const char* in, std::size_t n, bool, char* out) { Koi8ToWinBlock(in, n, out); };
        case CodePage::Win:
        case CodePage::Utf8:
            break;
    }
    return nullptr;
}

// The mirror of `RecodeToWin`: null for Windows-1251, where the intermediate form is already the
// result.
RecodeStep RecodeFromWin(CodePage to) {
    switch (to) {
        case CodePage::Dos:
            return [](const char* in, std::size_t n, bool, char* out) { WinTo866Block(in, n, out); };
        case CodePage::Koi:
            return [](const char* in, std::size_t n, bool, char* out) { WinToKoi8Block(in, n, out); };
        case CodePage::Win:
        case CodePage::Utf8:
            break;
    }
    return nullptr;
}

// UTF-8 in; a fault found late must leave the output empty. Without
// --replace a regular file is checked whole first and converted in a second
// reading; what comes from a pipe is held until it has all been read.
void ConvertFromUtf8(Input& input, CodePage to, bool replace, const Streams& io) {
    const Utf8CodePage& page = CodePageCharacters(to);
    const auto fault = [&](const Utf8Decoder& decoder) {
        return FileError("the character at byte " + std::to_string(decoder.Fault()) +
                         " is not in " + CodePageTitle(to) +
                         " or is no UTF-8 (--replace writes \"?\")");
    };
    std::string converted;
    const bool regular = input.Size().has_value();
    // Converted bytes may leave the program at any `Step`, after which they cannot be taken back.
    // This pass therefore looks for a fault before anything is written.
    if (!replace && regular) {
        Utf8Decoder check(page, false);
        ForEachBlock(input, io.blockSize, [&](std::string_view block, bool last) {
            if (!check.Check(block, last)) {
                throw fault(check);
            }
        });
        // Without going back to the start the second pass would find nothing left to read.
        input.Rewind();
    }
    const bool hold = !replace && !regular;
    Utf8Decoder decoder(page, replace);
    HeldBytes held(16 * io.blockSize);
    ForEachBlock(input, io.blockSize, [&](std::string_view block, bool last) {
        std::string& out = hold ? converted : io.out.Buffer();
        if (hold) {
            // `Feed` appends, so without this the blocks already held would be added to `held`
            // again.
            converted.clear();
        }
        const bool ok = decoder.Feed(block, last, out);
        if (hold) {
            held.Append(converted);
        } else {
            io.out.Step();
        }
        // When the bytes are being held, this throw skips the replay below, so none of them
        // reaches the output.
        if (!ok) {
            throw fault(decoder);
        }
    });
    // In the other modes nothing was put into `held`, and this writes nothing.
    held.Replay(io.blockSize, [&](std::string_view bytes) { io.out.Write(bytes); });
}

void Convert(Arguments& args, const Streams& io) {
    // Both are optional so that a missing option can be told from a chosen code page.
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
    Input input(*file, io.in);
    // Equal code pages mean a plain copy: the bytes are not examined, so faulty UTF-8 passes
    // through and --draw-tables has no effect.
    if (*from == *to) {
        ForEachBlock(input, io.blockSize,
                     [&](std::string_view block, bool) { io.out.Write(block); });
        return;
    }
    if (*from == CodePage::Utf8) {
        ConvertFromUtf8(input, *to, replace, io);
        return;
    }
    if (*to == CodePage::Utf8) {
        const Utf8CodePage& page = CodePageCharacters(*from);
        // Drawn tables are ASCII look-alikes, whatever the target.
        const RecodeStep draw = *from == CodePage::Dos && drawTables ? RecodeToWin(*from) : nullptr;
        std::string drawn;
        ForEachBlock(input, io.blockSize, [&](std::string_view block, bool) {
            if (draw != nullptr) {
                drawn.assign(block);
                for (char& c : drawn) {
                    const auto byte = static_cast<unsigned char>(c);
                    // Only the range of CP866's shades and box characters is redrawn, one byte at
                    // a time and in place. The letters must stay in CP866, because `page` reads
                    // the block as that code page afterwards; recoding the whole block to
                    // Windows-1251 would garble them.
                    if (byte >= 0xB0 && byte <= 0xDF) {
                        draw(&c, 1, true, &c);
                    }
                }
                // The view now points into `drawn`, which lives outside the lambda and is not
                // changed until the next block.
                block = drawn;
            }
            page.AppendUtf8(block, io.out.Buffer());
            io.out.Step();
        });
        return;
    }
    // One of the two steps may be null but not both, as equal code pages were dealt with above.
    const RecodeStep toWin = RecodeToWin(*from);
    const RecodeStep fromWin = RecodeFromWin(*to);
    // The reference is kept over the calls of `Step`, so `Buffer` has to return the same string
    // throughout.
    std::string& out = io.out.Buffer();
    ForEachBlock(input, io.blockSize, [&](std::string_view block, bool) {
        const std::size_t at = out.size();
        // An 8-bit code page turns one byte into one byte, so the room needed is exactly the size
        // of the block.
        out.resize(at + block.size());
        char* bytes = out.data() + at;
        if (toWin != nullptr) {
            toWin(block.data(), block.size(), drawTables, bytes);
        }
        if (fromWin != nullptr) {
            // From CP866 to KOI8-R the first step leaves Windows-1251 in the output and this one
            // recodes it in place. From Windows-1251 there was no first step, so the source block
            // is read directly.
            fromWin(toWin != nullptr ? bytes : block.data(), block.size(), drawTables, bytes);
        }
        io.out.Step();
    });
}

void Translit(Arguments& args, const Streams& io) {
    std::optional<std::string> direction;
    std::optional<std::string> file;
    while (!args.AtEnd()) {
        const std::string& arg = args.Take();
        if (IsOption(arg)) {
            throw UsageError("unrecognized option '" + arg + "'");
        }
        // The operands go by position: the first is the direction, the second FILE. A lone file
        // name is thus reported as an invalid direction.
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
    Input input(*file, io.in);
    const bool latin = *direction == "lat";
    // The bytes whose result waits for what follows come again first.
    std::string work;
    std::string& out = io.out.Buffer();
    ForEachBlock(input, io.blockSize, [&](std::string_view block, bool last) {
        work += block;
        const std::size_t at = out.size();
        // Room for the longest result is made first: three bytes for a Cyrillic letter in Latin,
        // one the other way. Ten waiting bytes get 30 with lat and 10 with rus, and the surplus is
        // cut off once the written length is known.
        out.resize(at + (latin ? 3 : 1) * work.size());
        std::size_t consumed = 0;
        const std::size_t written =
            latin
                ? englishBlock(work.data(), work.size(), last ? 1 : 0, out.data() + at, &consumed)
                : RussianBlock(work.data(), work.size(), last ? 1 : 0, out.data() + at, &consumed);
        out.resize(at + written);
        // What was not consumed stays at the front of `work`, and the next block is added behind
        // it.
        work.erase(0, consumed);
        io.out.Step();
    });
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
        // The high bits of the first byte give the length of the sequence: 110 means two bytes,
        // 1110 three.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
        // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for two, three or
        // four bytes. For D0 9F that leaves 0x10; shifted by six and joined with 0x1F it makes
        // 0x41F, the letter "П".
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // The second condition keeps a sequence cut off at the end of the name from reading past
        // it.
        for (int k = 1; k < length && i + k < utf8.size(); ++k) {
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        // `FromUnicode` takes one UTF-16 unit, so a character beyond 0xFFFF becomes a question
        // mark.
        bytes += static_cast<char>(code < 0x10000 ? ansi::FromUnicode(static_cast<char16_t>(code))
                                                  : '?');
        i += static_cast<std::size_t>(length);
    }
    return bytes;
}

// The source as the editor holds it, every line break CR LF, up to its first
// NUL, piece by piece through the highlighter.
class HighlightWriter {
  public:
    HighlightWriter(TqevPasRTF& converter, Output& out) : converter_(converter), out_(out) {}

    // False once the text has ended at a NUL.
    bool Feed(std::string_view block, bool last) {
        const std::size_t nul = block.find('\0');
        const bool ended = nul != std::string_view::npos;
        // Without a NUL the count is npos, which leaves the block whole.
        block = block.substr(0, nul);
        // The CR that ended the previous block has already been written as CR LF, so this LF is
        // the second half of the same break.
        if (afterCr_ && !block.empty() && block[0] == '\n') {
            block.remove_prefix(1);
        }
        afterCr_ = false;
        // The breaks found many bytes a step; most sources have no CR at all.
        bool mayHaveCr = block.find('\r') != std::string_view::npos;
        while (!block.empty()) {
            std::size_t brk = block.find('\n');
            if (mayHaveCr) {
                // The search for a CR stops at the next LF, so the bytes after that LF are not
                // scanned over and over.
                const std::size_t cr = block.substr(0, brk).find('\r');
                // With neither a CR nor an LF found, the whole rest has been searched and holds no
                // CR. After an LF the bytes behind it are still unknown, so the flag stays set.
                mayHaveCr = cr != std::string_view::npos || brk != std::string_view::npos;
                // npos is the largest value, so the minimum works when one of the two was not
                // found.
                brk = std::min(brk, cr);
            }
            brk = std::min(brk, block.size());
            piece_.append(block.substr(0, brk));
            if (brk == block.size()) {
                break;
            }
            piece_ += "\r\n";
            const bool cr = block[brk] == '\r';
            block.remove_prefix(brk + 1);
            // A CR at the very end of the block may have its LF in the next one, which `afterCr_`
            // remembers.
            if (cr && block.empty()) {
                afterCr_ = true;
            } else if (cr && block[0] == '\n') {
                block.remove_prefix(1);
            }
        }
        last = last || ended;
        const std::size_t size = piece_.size();
        // The converter gets the text with a zero byte behind it that `size` does not count. The
        // byte is taken off again below, or it would end up inside the text once the next block is
        // added.
        piece_ += '\0';
        const std::size_t taken = converter_.WriteBody(piece_.data(), size, last, out_.Buffer());
        // What the converter did not take may be an unfinished token, and it is offered again in
        // front of the next block. On the last call `last` tells it that nothing follows.
        piece_.erase(0, taken);
        piece_.pop_back();
        out_.Step();
        return !ended;
    }

  private:
    TqevPasRTF& converter_;
    Output& out_;
    std::string piece_;  // a token that may go on, then the new text
    bool afterCr_ = false;
};

void Highlight(Arguments& args, const Streams& io) {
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
        // The profile is read before the document is opened or begun, so a bad profile leaves no
        // half-written RTF.
        ReadSyntaxProfile(Utf8Path(*profile), colours);
    }
    Input input(*file, io.in);
    TqevPasRTF converter(
        colours.Colour(SyntaxProfile::kPlain), colours.Colour(SyntaxProfile::kKeyword),
        colours.Colour(SyntaxProfile::kComment), colours.Colour(SyntaxProfile::kLiteral), {}, font);
    converter.WriteHead(io.out.Buffer());
    HighlightWriter writer(converter, io.out);
    ReadBuffer block(io.blockSize);
    // This loop is not `ForEachBlock` because it must be able to stop early: after a NUL the rest
    // of the file is not read. `Feed` stands first in the condition so that the last block is
    // still processed.
    for (;;) {
        const std::size_t got = input.Read(block.data(), block.size());
        const bool last = got < block.size();
        if (!writer.Feed(std::string_view(block.data(), got), last) || last) {
            break;
        }
    }
    converter.WriteTail(io.out.Buffer());
}

// The sum of the lengths of the first lines, for the short-line limit.
struct LineLengths {
    void Part(std::string_view part, std::uint64_t) {
        // A block may hold more lines than are wanted. `End` goes on counting them, but their
        // lengths stay out of the sum.
        if (lines < kAverageLines) {
            sum += part.size();
        }
    }
    void End() { ++lines; }

    std::size_t sum = 0;
    std::size_t lines = 0;
};

// Writes each line with what the removal puts around it. A line's first four
// bytes wait until it is known to be no paragraph break.
class UnwrapWriter {
  public:
    // `LineSplitter` gives this object a line as any number of `Part` calls and then one `End`.
    UnwrapWriter(std::size_t shortLineLimit, Output& out) : limit_(shortLineLimit), out_(out) {}

    void Part(std::string_view part, std::uint64_t) {
        length_ += part.size();
        // With the parts "ab" and "cdef" the first call only stores "ab"; the second completes
        // "abcd", writes it and passes on "ef". Long lines thus need no more memory than their
        // first four bytes.
        if (head_.size() < 4) {
            const std::size_t taken = std::min(part.size(), 4 - head_.size());
            head_.append(part.substr(0, taken));
            part.remove_prefix(taken);
            if (head_.size() < 4) {
                return;
            }
            if (!headWritten_) {
                out_.Buffer() += head_;
                headWritten_ = true;
            }
        }
        out_.Buffer() += part;
    }

    void End() {
        const LineBreakRule rule = RuleForLine(head_, length_, limit_);
        std::string& out = out_.Buffer();
        // The head was not written yet, so the line has fewer than four bytes and may still be a
        // paragraph break, which also gets a CR LF before it.
        if (!headWritten_) {
            if (rule == LineBreakRule::kParagraph) {
                out += "\r\n";
            }
            out += head_;
        }
        // A space in place of the break is what joins this line to the next one.
        out += rule == LineBreakRule::kKeep || rule == LineBreakRule::kParagraph ? "\r\n" : " ";
        // The state belongs to one line; anything left over would change the rule for the next.
        head_.clear();
        headWritten_ = false;
        length_ = 0;
    }

  private:
    std::size_t limit_;
    Output& out_;
    std::string head_;
    bool headWritten_ = false;
    std::size_t length_ = 0;
};

void Unwrap(Arguments& args, const Streams& io) {
    Input input(FileOnly(args), io.in);
    // The limit comes from the first lines, which are then read again: from
    // the file, or from what was kept of standard input.
    LineLengths lengths;
    LineSplitter counting;
    HeldBytes held(16 * io.blockSize);
    const bool seekable = input.Size().has_value();
    bool readAll = false;
    ReadBuffer block(io.blockSize);
    // Reading stops with the block that completes the sample, so a long file is not read through
    // just to find the limit.
    while (!readAll && lengths.lines < kAverageLines) {
        const std::size_t got = input.Read(block.data(), block.size());
        readAll = got < block.size();
        const std::string_view bytes(block.data(), got);
        counting.Feed(bytes, lengths);
        if (!seekable) {
            held.Append(bytes);
        }
    }
    // A last line without a break is counted only when the input has really ended; otherwise it is
    // merely cut by the block.
    if (readAll) {
        counting.Finish(lengths);
    }
    // The sum covers at most `kAverageLines` lines, so the number of lines that goes with it needs
    // the same bound.
    const std::size_t sampled = std::min(lengths.lines, kAverageLines);
    UnwrapWriter writer(ShortLineLimit(lengths.sum, sampled), io.out);
    // A fresh splitter is needed because the text starts again from its first byte, while
    // `counting` may have stopped in the middle of a line.
    LineSplitter lines;
    const auto write = [&](std::string_view bytes) {
        lines.Feed(bytes, writer);
        io.out.Step();
    };
    if (seekable) {
        input.Rewind();
        // A short file was already read to its end while sampling; without this reset the loop
        // below would not run and nothing would be written.
        readAll = false;
    } else {
        // The held blocks go first, and the loop below carries on with what the pipe still has, or
        // is skipped if all of it was read.
        held.Replay(io.blockSize, write);
    }
    while (!readAll) {
        const std::size_t got = input.Read(block.data(), block.size());
        readAll = got < block.size();
        write(std::string_view(block.data(), got));
    }
    lines.Finish(writer);
}

void Stats(Arguments& args, const Streams& io) {
    const std::string file = FileOnly(args);
    Input input(file, io.in);
    // A word of a regular file can be read again; one from a pipe is kept
    // up to a limit, and a longer one is shown by its length alone.
    TextCounter counter(input.Size() ? io.blockSize : kLongestKeptWord);
    std::uint64_t position = 0;
    ForEachBlock(input, io.blockSize, [&](std::string_view block, bool) {
        // The position makes the counter's word position an offset in the file, which `ReadAt`
        // needs below.
        counter.AddText(block, position);
        position += block.size();
    });
    counter.FinishText();
    const TextCounts& counts = counter.Counts();
    // "-" is no name on disk, so the untitled name stands in and the file rows need no file.
    const StatisticsRows rows =
        StatisticsOf(counts, file == "-" ? std::string(kUntitled) : file, ".");
    for (const int row : kStatisticsValueRows) {
        const std::string& value = rows[static_cast<std::size_t>(row)];
        if (value.empty()) {
            continue;
        }
        const std::optional<std::uint64_t> word = counter.LongestWordPosition();
        // A position is given when the longest word was too long to be kept. The row is then put
        // together here from its length and, for a regular file, from bytes copied straight out of
        // it, so the word need not fit in memory.
        if (row == 6 && word) {
            io.out.Write("6\t" + std::to_string(counts.longestWordLength) + " (");
            if (input.Size()) {
                input.ReadAt(*word, static_cast<std::uint64_t>(counts.longestWordLength),
                             [&](std::string_view bytes) { io.out.Write(bytes); });
            } else {
                io.out.Write("...");
            }
            io.out.Write(")\n");
            continue;
        }
        io.out.Write(std::to_string(row) + "\t" + value + "\n");
    }
}

// --help counts anywhere after the command, even where an option's value would stand.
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
    // The flush comes before the test, since a full disk may not show until the buffered bytes are
    // written.
    out.flush();
    if (!out) {
        err << "norbix-tool: write error\n";
        return 1;
    }
    return 0;
}

}  // namespace

// `blockSize` must be at least 1: a read of zero bytes is never short, and the reading loops would
// not end.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, std::size_t blockSize) {
    if (args.empty()) {
        err << "norbix-tool: missing command\nTry 'norbix-tool --help' for more information.\n";
        return 2;
    }
    const std::string& command = args[0];
    if (command == "--help") {
        return WriteOut(kMainHelp, out, err);
    }
    // With further arguments --version falls through to the unknown-command message, whereas
    // --help ignores them.
    if (command == "--version" && args.size() == 1) {
        return WriteOut("norbix-tool " NORBIX_VERSION "\n", out, err);
    }
    struct Command {
        const char* name;
        const char* help;
        void (*run)(Arguments&, const Streams&);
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
        // Help is answered before the arguments are parsed, so it works beside wrong or missing
        // ones.
        if (AsksForHelp(args, 1)) {
            return WriteOut(entry.help, out, err);
        }
        try {
            Arguments rest(args, 1);
            Output output(out, kBlocksPerWrite * blockSize);
            entry.run(rest, Streams{in, output, blockSize});
            // The last buffered bytes are written here, inside the try, so a failure at this point
            // still gives status 1.
            output.Finish();
            return 0;
        } catch (const WriteError&) {
            err << "norbix-tool: write error\n";
            return 1;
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
