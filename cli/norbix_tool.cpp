/*
 * Runs one command of a command-line text tool: code page detection, conversion, transliteration,
 * highlighting, unwrapping or statistics. Run finds the command in a table, parses its arguments
 * and calls its function with the input stream, a shared Output and the block size. The functions
 * read through ForEachBlock and send results through Output, either with Write or by appending to
 * its buffer and calling Step. They report trouble by throwing, and Run turns that into a message
 * and exit status 1, or 2 for wrong usage. Run calls Finish itself, so a command may return with
 * bytes still in the buffer.
 */
#include "cli/norbix_tool.h"

#include "cli/block_io.h"
#include "cli/line_splitter.h"
#include "cli/options.h"
#include "codepage/code_page_stream.h"
#include "codepage/detector.h"
#include "codepage/norbixcore/NorbixLib.h"
#include "codepage/thorough_detector.h"
#include "platform/file_io.h"
#include "platform/utf16_text.h"
#include "platform/utf8_text.h"
#include "platform/version.h"
#include "syntax/highlight_stream.h"
#include "syntax/qevPas.h"
#include "syntax/qevSyntax.h"
#include "syntax/syntax_profile.h"
#include "tools/del_ret.h"
#include "tools/text_stats.h"
#include "tools/unwrap_stream.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace nbx::cli {
namespace {

// The most of a word from a pipe that stats keeps to show it.
constexpr std::size_t kLongestKeptWord = std::size_t{1} << 20;

constexpr Operand kFileOperand{"ФАЙЛ", ""};
constexpr Operand kFileOnly[] = {kFileOperand};

// Each word here needs its case in CodePageOption, which takes a word it does not know for
// Windows-1251.
constexpr std::string_view kCodePages = "win dos koi utf8";

// Every block of FILE to `take(block, last)`, until the end or until `take`
// returns false. The last call has `last` true; its block may be empty.
// True when the input has ended.
template <class Take>
bool ForEachBlock(Input& input, std::size_t blockSize, Take&& take) {
    ReadBuffer block(blockSize);
    for (;;) {
        const std::size_t got = input.Read(block.data(), blockSize);
        // Read fills the block unless the input has ended, so a short read marks the end. An input
        // of exactly two blocks gives three calls, the third with no bytes and `last` true.
        const bool last = got < blockSize;
        const std::string_view bytes(block.data(), got);
        bool more = true;
        // A `take` that returns nothing reads the input to its end; only a result of type bool can
        // stop the loop early.
        if constexpr (std::is_same_v<decltype(take(bytes, last)), bool>) {
            more = take(bytes, last);
        } else {
            take(bytes, last);
        }
        // Looked at before `more`: a `take` that gives up on the final block has still seen the
        // whole input, and callers rely on true meaning that.
        if (last) {
            return true;
        }
        if (!more) {
            return false;
        }
    }
}

std::int32_t CountOption(const Arguments& args, std::string_view option, std::int32_t otherwise) {
    const std::string* value = args.Value(option);
    if (value == nullptr) {
        return otherwise;
    }
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
    // The whole value must be a number: "12x" stops short of the end, 2147483648 overflows, and 0
    // is below the range. The lower bound of 1 also lets Detect divide by the result.
    if (error != std::errc() || end != value->data() + value->size() || number < 1) {
        throw UsageError("недопустимое значение «" + *value + "» параметра «" +
                         std::string(option) + "»: нужно целое число от 1 до " +
                         std::to_string(std::numeric_limits<std::int32_t>::max()));
    }
    return number;
}

// The switch has no default, so a compiler can warn when an enumerator is added without a name. A
// value outside the enumeration ends as Windows-1251.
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
    // The step is 0 when --total is smaller than --parts, as with 100 / 300: the sample is then
    // empty.
    if (step <= 0 || length <= 0) {
        return 0;
    }
    // There are `step` parts, each beginning `step` bytes after the one before, so the last begins
    // at (step - 1) * step. With the defaults the step is 15000 / 300 = 50 and the reach is 49 *
    // 50 + 300 = 2750 bytes. The product is taken in 64 bits, since a step near the top of its
    // range would overflow 32.
    return static_cast<std::uint64_t>(std::int64_t{step} - 1) * static_cast<std::uint64_t>(step) +
           static_cast<std::uint64_t>(length);
}

// The number printed is the enumerator's own value, and the help of detect lists these numbers, so
// renumbering CodePageId changes what users see.
std::string CodePageLine(CodePageId id) {
    return std::to_string(static_cast<int>(id)) + " " + CodePageName(id) + "\n";
}

void Detect(const Arguments& args, const Streams& io) {
    // Both values are read before --thorough is looked at, so a bad one is refused even where no
    // sample is taken.
    const std::int32_t total = CountOption(args, "--total", 15000);
    const std::int32_t parts = CountOption(args, "--parts", 300);
    Input input(args.Positional(0), io.in);
    if (args.Has("--thorough")) {
        ThoroughDetector detector;
        ForEachBlock(input, io.blockSize,
                     [&](std::string_view block, bool) { detector.Feed(block); });
        io.out.Write(CodePageLine(detector.Result()));
        return;
    }
    const std::int32_t step = total / parts;
    // The examined text of the first reach + 1 bytes begins with the
    // sampled part of the whole file's; one byte more settles a CR LF.
    const std::uint64_t wanted = SampledReach(step, parts) + 1;
    std::string prefix;
    Utf16TextCheck utf16(input.Size());
    Utf8TextCheck utf8;
    const bool readAll = ForEachBlock(input, io.blockSize, [&](std::string_view bytes, bool) {
        // The prefix stops growing at `wanted` bytes, 2751 with the defaults, however long the
        // reading goes on for the two checks below.
        if (prefix.size() < wanted) {
            prefix.append(bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(
                                              bytes.size(), wanted - prefix.size()))));
        }
        if (!utf16.Failed()) {
            utf16.Feed(bytes);
        }
        if (!utf8.Failed()) {
            utf8.Feed(bytes);
        }
        // The rest of the file can change no answer.
        return prefix.size() < wanted || !utf16.Failed() || !utf8.Failed();
    });
    CodePageId id = kWin1251;
    // The two checks judge a whole text, so their answers count only when the end was reached. The
    // loop stops early only after both have failed, so nothing is lost then. UTF-16 is asked first
    // and wins if both would agree to the text.
    if (readAll && utf16.Finish()) {
        id = kUnicode;
    } else if (readAll && utf8.Finish()) {
        id = kUtf8;
    } else {
        id = DetectCodePage(prefix, false, step, parts);
    }
    io.out.Write(CodePageLine(id));
}

// The option must have been given: its value is used without a test for null.
CodePage CodePageOption(const Arguments& args, std::string_view option) {
    const std::string& value = *args.Value(option);
    return value == "dos"    ? CodePage::Dos
           : value == "koi"  ? CodePage::Koi
           : value == "utf8" ? CodePage::Utf8
                             : CodePage::Win;
}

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

// The byte position of the first fault of a regular file of UTF-8 for
// `page`, nothing for none. A big file is checked in parts on threads of
// their own: each part but the first starts at the first byte of a
// character (no continuation byte), which a character of the part before
// cannot pass, so each byte is checked once, as in one reading.
std::optional<std::uint64_t> FirstUtf8Fault(Input& input, const Utf8CodePage& page,
                                            std::uint64_t size, std::size_t blockSize) {
    constexpr unsigned kMostParts = 8;
    // One part for each 64 blocks, but no more than there are processors or kMostParts. With
    // blocks of 128 KiB that is 8 MiB a part: 20 MiB make two parts, and a file below 8 MiB gives
    // 0, which skips the loop below and leaves one part for the whole file. The system may report
    // 0 processors, hence the 1.
    const unsigned parts = static_cast<unsigned>(std::min<std::uint64_t>(
        {std::max(1u, std::thread::hardware_concurrency()), kMostParts,
         size / (64 * std::uint64_t{blockSize})}));
    std::vector<std::uint64_t> starts = {0};
    for (unsigned part = 1; part < parts; ++part) {
        // The division rounds down, and the last part takes the remainder. With `parts` at 0 or 1
        // this line is not reached, so there is no division by zero.
        const std::uint64_t at = size / parts * part;
        std::uint64_t skipped = 0;
        input.ReadAt(at, 4, [&](std::string_view bytes) {
            // Continuation bytes have the form 10xxxxxx, and a character has at most three of
            // them. If `at` falls on the second byte of E2 82 AC, two bytes are skipped and the
            // part starts at at + 2.
            while (skipped < bytes.size() && (bytes[skipped] & 0xC0) == 0x80) {
                ++skipped;
            }
        });
        // Four continuation bytes in a row: no part starts there.
        if (skipped < 4) {
            // The starts keep rising: a part is at least 64 blocks long, and at most three bytes
            // are skipped.
            starts.push_back(at + skipped);
        }
    }
    // Part n runs from starts[n] to starts[n + 1], so there is one part fewer than there are
    // entries.
    starts.push_back(size);
    std::vector<std::optional<std::uint64_t>> faults(starts.size() - 1);
    std::vector<std::exception_ptr> errors(starts.size() - 1);
    // Runs on several threads at once without a lock: each call has its own decoder and writes
    // only its own entries of `faults` and `errors`, and ReadAt reads at given offsets without
    // moving the file position. An exception is stored, because one that left a thread's function
    // would end the program.
    const auto check = [&](std::size_t part) {
        try {
            Utf8Decoder decoder(page, false);
            if (part > 0) {
                decoder.StartWithinText();
            }
            bool ok = true;
            input.ReadAt(starts[part], starts[part + 1] - starts[part], [&](std::string_view b) {
                // After the first fault the decoder is not called again, here or below, so Fault
                // still tells the first position. The rest of the part is read but not looked at.
                ok = ok && decoder.Check(b, false);
            });
            // The empty last block tells the decoder that the part is over, so a character cut off
            // by its end counts as a fault.
            if (!(ok && decoder.Check({}, true))) {
                // The decoder counts from the start of its part: a fault at 10 in a part that
                // starts at 8388608 is byte 8388618 of the file.
                faults[part] = starts[part] + decoder.Fault();
            }
        } catch (...) {
            errors[part] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t part = 1; part < faults.size(); ++part) {
        try {
            helpers.emplace_back(check, part);
        } catch (const std::system_error&) {
            check(part);  // no thread to be had: checked here, only slower
        }
    }
    check(0);
    // The helpers use this function's local variables by reference, so they must be done before
    // the results are read and the variables go.
    for (std::thread& helper : helpers) {
        helper.join();
    }
    // Taken in file order, not in the order the threads finished, so the fault returned is the
    // earliest one. A read error in an earlier part goes before a fault in a later one.
    for (std::size_t part = 0; part < faults.size(); ++part) {
        if (errors[part]) {
            std::rethrow_exception(errors[part]);
        }
        if (faults[part]) {
            return faults[part];
        }
    }
    return std::nullopt;
}

// UTF-8 in; a fault found late must leave the output empty. Without
// --replace a regular file is checked whole first and converted in a second
// reading; what comes from a pipe is held until it has all been read.
void ConvertFromUtf8(Input& input, CodePage to, bool replace, const Streams& io) {
    const Utf8CodePage& page = CodePageCharacters(to);
    // Only builds the error; the callers throw it.
    const auto fault = [&](std::uint64_t position) {
        return FileError("в байте " + std::to_string(position) +
                         " символ, которого нет в кодировке " + CodePageTitle(to) +
                         ", или байт не UTF-8 (с --replace вместо них пишется «?»)");
    };
    std::string converted;
    const bool regular = input.Size().has_value();
    if (!replace && regular) {
        if (const auto position = FirstUtf8Fault(input, page, *input.Size(), io.blockSize)) {
            throw fault(*position);
        }
    }
    // Output is held only for a pipe or the like without --replace. A regular file has passed its
    // check by now, and with --replace a bad character becomes a question mark, so both can be
    // written at once.
    const bool hold = !replace && !regular;
    Utf8Decoder decoder(page, replace);
    // With blocks of 128 KiB, 2 MiB stay in memory before a temporary file is made.
    HeldBytes held(16 * io.blockSize);
    // FirstUtf8Fault read by offset and left the file position at the start, so this second
    // reading needs no Rewind.
    ForEachBlock(input, io.blockSize, [&](std::string_view block, bool last) {
        std::string& out = hold ? converted : io.out.Buffer();
        if (hold) {
            converted.clear();
        }
        const bool ok = decoder.Feed(block, last, out);
        if (hold) {
            held.Append(converted);
        } else {
            io.out.Step();
        }
        // When the output is held, this throw drops it together with `held`, and none of it has
        // reached io.out.
        if (!ok) {
            throw fault(decoder.Fault());
        }
    });
    // Needs no condition: where nothing was held, Replay has nothing to pass on.
    held.Replay(io.blockSize, [&](std::string_view bytes) { io.out.Write(bytes); });
}

void Convert(const Arguments& args, const Streams& io) {
    const CodePage from = CodePageOption(args, "--from");
    const CodePage to = CodePageOption(args, "--to");
    const bool drawTables = args.Has("--draw-tables");
    const bool replace = args.Has("--replace");
    Input input(args.Positional(0), io.in);
    // The same code page on both sides copies the bytes as they are: UTF-8 is not checked, and
    // neither --replace nor --draw-tables has an effect.
    if (from == to) {
        ForEachBlock(input, io.blockSize,
                     [&](std::string_view block, bool) { io.out.Write(block); });
        return;
    }
    // From UTF-8, --draw-tables is not used; from an 8-bit code page, --replace is not.
    if (from == CodePage::Utf8) {
        ConvertFromUtf8(input, to, replace, io);
        return;
    }
    EightBitStream stream(from, to, drawTables);
    ForEachBlock(input, io.blockSize, [&](std::string_view block, bool) {
        stream.Append(block, io.out.Buffer());
        io.out.Step();
    });
}

void Translit(const Arguments& args, const Streams& io) {
    Input input(args.Positional(1), io.in);
    const bool latin = args.Positional(0) == "lat";
    // The bytes whose result waits for what follows come again first.
    std::string work;
    // The reference stays good across Step: Flush swaps the contents of the two strings, while the
    // buffer remains the same object.
    std::string& out = io.out.Buffer();
    ForEachBlock(input, io.blockSize, [&](std::string_view block, bool last) {
        work += block;
        // Earlier results that were too few to write may still be in the buffer, so the new ones
        // go after them.
        const std::size_t at = out.size();
        // The block functions are not told how much room there is, so it must cover the longest
        // result: three bytes for each byte towards Latin, one the other way. With 40 bytes
        // waiting and 100 in `work`, the buffer grows to 340; if 180 are written, it is cut back
        // to 220.
        out.resize(at + (latin ? 3 : 1) * work.size());
        std::size_t consumed = 0;
        const std::size_t written =
            latin
                ? englishBlock(work.data(), work.size(), last ? 1 : 0, out.data() + at, &consumed)
                : RussianBlock(work.data(), work.size(), last ? 1 : 0, out.data() + at, &consumed);
        out.resize(at + written);
        // What was not consumed stays at the front of `work`, before the next block. The flag for
        // the last block tells the function that nothing more will follow.
        work.erase(0, consumed);
        io.out.Step();
    });
}

// The face name given on the command line (UTF-8) in the program's 8-bit
// code page; a name that is no UTF-8, or that holds a character the code
// page lacks or a control character, is refused.
std::string FontName(const std::string& utf8) {
    const std::optional<std::string> name = Utf8ToAnsi(utf8);
    if (!name) {
        throw UsageError(
            "имя шрифта в параметре «--font» не UTF-8 или содержит символ, "
            "которого нет в Windows-1251");
    }
    // The cast matters where char is signed: Cyrillic letters of Windows-1251 lie at 0x80 and
    // above and would be negative, thus less than 0x20 and refused.
    if (std::any_of(name->begin(), name->end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        throw UsageError("имя шрифта в параметре «--font» содержит управляющий символ");
    }
    return *name;
}

void Highlight(const Arguments& args, const Streams& io) {
    const std::string* font = args.Value("--font");
    // The font and the profile are dealt with before FILE is opened and before the head is
    // written, so an error in either leaves the output empty.
    const std::string fontName = font ? FontName(*font) : std::string();
    SyntaxProfile colours;
    if (const std::string* profile = args.Value("--profile")) {
        ReadSyntaxProfile(Utf8Path(*profile), colours);
    }
    Input input(args.Positional(0), io.in);
    TqevPasRTF converter(colours.Colour(SyntaxProfile::kPlain),
                         colours.Colour(SyntaxProfile::kKeyword),
                         colours.Colour(SyntaxProfile::kComment),
                         colours.Colour(SyntaxProfile::kLiteral), {}, fontName);
    converter.WriteHead(io.out.Buffer());
    HighlightStream stream(converter);
    ForEachBlock(input, io.blockSize, [&](std::string_view block, bool last) {
        // When Feed returns false the rest of FILE is not read; the help says that a source ends
        // at its first null byte. The tail below is written in that case too, so the document is
        // complete.
        const bool more = stream.Feed(block, last, io.out.Buffer());
        io.out.Step();
        return more;
    });
    converter.WriteTail(io.out.Buffer());
}

void Unwrap(const Arguments& args, const Streams& io) {
    Input input(args.Positional(0), io.in);
    // The limit comes from the first lines, which are then read again: from
    // the file, or from what was kept of standard input.
    LineLengthSum lengths;
    LineSplitter counting;
    // Usually just the blocks of the sample are kept, but an input with few line breaks may be
    // kept whole, up to the limit of HeldBytes.
    HeldBytes held(16 * io.blockSize);
    const bool seekable = input.Size().has_value();
    const bool readAll = ForEachBlock(input, io.blockSize, [&](std::string_view bytes, bool) {
        counting.Feed(bytes, lengths);
        if (!seekable) {
            held.Append(bytes);
        }
        return lengths.lines < kAverageLines;
    });
    // Only at the true end is an open last line a line; after an early stop it is merely cut by
    // the block's edge.
    if (readAll) {
        counting.Finish(lengths);
    }
    // Blocks are fed whole, so the last one may run well past the line that reached kAverageLines;
    // the count is capped for the average.
    const std::size_t sampled = std::min(lengths.lines, kAverageLines);
    UnwrapStream stream(ShortLineLimit(lengths.sum, sampled), io.out.Buffer());
    // One splitter serves the kept bytes and those read after them, so a CR LF cut between the two
    // is still one break. `counting` cannot be used again, as its state belongs to the first
    // reading.
    LineSplitter lines;
    // The second parameter has a default so that the same function suits ForEachBlock, which
    // passes `last`, and Replay, which does not.
    const auto write = [&](std::string_view bytes, bool = false) {
        lines.Feed(bytes, stream);
        io.out.Step();
    };
    if (seekable) {
        input.Rewind();
        ForEachBlock(input, io.blockSize, write);
    } else {
        held.Replay(io.blockSize, write);
        // Standard input goes on where the sample stopped: if three blocks were kept, Replay gives
        // those three and this reading begins with the fourth.
        if (!readAll) {
            ForEachBlock(input, io.blockSize, write);
        }
    }
    lines.Finish(stream);
}

void Stats(const Arguments& args, const Streams& io) {
    const std::string& file = args.Positional(0);
    Input input(file, io.in);
    // A word of a regular file can be read again; one from a pipe is kept
    // up to a limit, and a longer one is shown by its length alone.
    TextCounter counter(input.Size() ? io.blockSize : kLongestKeptWord);
    // Counts from the start of the text across blocks, because the position of the longest word is
    // later used as an offset into the file.
    std::uint64_t position = 0;
    ForEachBlock(input, io.blockSize, [&](std::string_view block, bool) {
        counter.AddText(block, position);
        position += block.size();
    });
    counter.FinishText();
    const TextCounts& counts = counter.Counts();
    const StatisticsRows rows =
        StatisticsOf(counts, file == "-" ? std::string(kUntitled) : file, ",");
    for (const int row : kStatisticsValueRows) {
        const std::string& value = rows[static_cast<std::size_t>(row)];
        if (value.empty()) {
            continue;
        }
        io.out.Write(std::string(kStatisticsCaptions[static_cast<std::size_t>(row)]) + "\t");
        const std::optional<std::uint64_t> word = counter.LongestWordPosition();
        // Row 6 is the longest word. Where the counter gives a position for it, the row is made
        // here and not taken from `value`: a five-letter word gives "5 (hello)". The word is
        // copied from the file block by block, so its length costs no memory.
        if (row == 6 && word) {
            io.out.Write(std::to_string(counts.longestWordLength) + " (");
            if (input.Size()) {
                input.ReadAt(*word, static_cast<std::uint64_t>(counts.longestWordLength),
                             [&](std::string_view bytes) { io.out.Write(bytes); });
            } else {
                io.out.Write("...");
            }
            io.out.Write(")\n");
            continue;
        }
        io.out.Write(value + "\n");
    }
}

// The defaults 15000 and 300 in these texts are repeated in Detect's calls of CountOption; change
// them together.
constexpr Option kDetectOptions[] = {
    {"--total", "T", "сколько байт текста взять в выборку, не больше (по умолчанию 15000)", ""},
    {"--parts", "N",
     "длина каждой части выборки: берётся T div N частей, и каждая начинается через T div N "
     "байт после начала предыдущей (по умолчанию 300)",
     ""},
    {"--thorough", "",
     "прочитать весь файл и судить по парам букв русского языка, а не по выборке: медленнее, "
     "но верно и для текста заглавными буквами, и для короткого; --total и --parts тогда не "
     "действуют",
     ""},
};

constexpr Option kConvertOptions[] = {
    {"--from", "КОДИРОВКА", "кодировка ФАЙЛА", kCodePages, true},
    {"--to", "КОДИРОВКА", "кодировка результата", kCodePages, true},
    {"--draw-tables", "",
     "при чтении CP866 нарисовать его символы рамок похожими символами ASCII (+ - | =); "
     "это необратимо",
     ""},
    {"--replace", "",
     "писать «?» вместо символа, которого нет в кодировке результата, и вместо байта, который "
     "не UTF-8, а не прерываться с ошибкой",
     ""},
};

// The order matters: Translit takes the direction from position 0 and the file from position 1.
constexpr Operand kTranslitOperands[] = {{"НАПРАВЛЕНИЕ", "lat rus"}, kFileOperand};

constexpr Option kHighlightOptions[] = {
    {"--font", "ИМЯ", "имя шрифта, которое объявляет документ (по умолчанию нет)", ""},
    {"--profile", "ФАЙЛ.syn", "профиль подсветки с цветами (по умолчанию всё чёрное)", ""},
};

// Run calls a command through its `run`, so a new command needs a function with the same
// parameters and an entry here. Some texts repeat facts of the code: the numbers in detect's are
// values of CodePageId, and the 1 MiB in that of stats is kLongestKeptWord.
constexpr Command kCommands[] = {
    {.name = "detect",
     .summary = "назвать кодировку файла",
     .about = "Печатает кодировку ФАЙЛА: «1 Windows-1251», «2 CP866», «3 KOI8-R», «4 UTF-16» "
              "или «5 UTF-8».",
     .options = kDetectOptions,
     .operands = kFileOnly,
     .run = Detect},
    {.name = "convert",
     .summary = "перекодировать файл",
     .about = "Перекодирует ФАЙЛ из одной кодировки в другую; КОДИРОВКА — win (Windows-1251), "
              "dos (CP866), koi (KOI8-R) или utf8 (UTF-8), и обе нужно указать. Между 8-битными "
              "кодировками перевод идёт через Windows-1251, и без --draw-tables каждый "
              "отменяется обратным. В UTF-8 и из UTF-8 каждый символ остаётся самим собой; "
              "символ текста UTF-8, которого нет в кодировке результата, или байт, который не "
              "UTF-8, — ошибка с его позицией в байтах.",
     .options = kConvertOptions,
     .operands = kFileOnly,
     .run = Convert},
    {.name = "translit",
     .summary = "транслитерировать между кириллицей и латиницей",
     .about = "Транслитерирует текст в Windows-1251: НАПРАВЛЕНИЕ lat пишет русские буквы ФАЙЛА "
              "латинскими, rus читает латинские буквы обратно как русские. Прочие символы не "
              "меняются.",
     .options = {},
     .operands = kTranslitOperands,
     .run = Translit},
    {.name = "highlight",
     .summary = "записать исходный текст на Object Pascal как RTF с подсветкой",
     .about = "Пишет исходный текст на Object Pascal из ФАЙЛА (Windows-1251, до первого нулевого "
              "байта) как документ RTF с подсветкой, какой её показывает редактор.",
     .options = kHighlightOptions,
     .operands = kFileOnly,
     .run = Highlight},
    {.name = "unwrap",
     .summary = "убрать лишние переводы строк внутри абзацев",
     .about = "Убирает лишние переводы строк внутри абзацев ФАЙЛА, как команда редактора "
              "«Удалить ненужные переводы строк»; переводы строк результата — CR LF.",
     .options = {},
     .operands = kFileOnly,
     .run = Unwrap},
    {.name = "stats",
     .summary = "напечатать статистику текста",
     .about = "Печатает статистику ФАЙЛА, как её показывает окно «Статистика» редактора: по "
              "строке на значение — название, табуляция, значение. Для «-» строки о файле — как "
              "у документа без имени. Самое длинное слово стандартного ввода, канала или "
              "устройства длиннее 1 МиБ показывается как «(...)».",
     .options = {},
     .operands = kFileOnly,
     .run = Stats},
};

// "--help" among the options: after "--" it would be a file's name.
bool AsksForHelp(const std::vector<std::string>& args, std::size_t first) {
    // The search stops at the first "--": "detect -- --help" is about a file named --help. Before
    // that point --help counts wherever it stands, even in the place of an option's value.
    const auto options =
        std::find(args.begin() + static_cast<std::ptrdiff_t>(first), args.end(), "--");
    return std::find(args.begin() + static_cast<std::ptrdiff_t>(first), options, "--help") !=
           options;
}

// Writes `text` out whole; a write that fails (a full disk, a closed
// output) is an error like any other.
int WriteOut(std::string_view text, std::ostream& out, std::ostream& err) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Without the flush a full disk might show only after the status had been chosen.
    out.flush();
    if (!out) {
        err << "norbix-tool: " << WriteError().what() << "\n";
        return 1;
    }
    return 0;
}

std::string MoreIn(std::string_view what) {
    // `what` brings its own space: "detect " gives "norbix-tool detect --help", and nothing gives
    // "norbix-tool --help".
    return "Подробнее: «norbix-tool " + std::string(what) + "--help».\n";
}

}  // namespace

std::span<const Command> Commands() {
    return kCommands;
}

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, std::size_t blockSize) {
    if (args.empty()) {
        err << "norbix-tool: не указана команда\n" << MoreIn("");
        return 2;
    }
    const std::string& name = args[0];
    if (name == "--help") {
        return WriteOut(ProgramHelp(), out, err);
    }
    // With further arguments, --version is looked up below like any command name.
    if (name == "--version" && args.size() == 1) {
        return WriteOut("norbix-tool " NORBIX_VERSION "\n", out, err);
    }
    const Command* command = FindCommand(name);
    if (command == nullptr) {
        err << "norbix-tool: неизвестная команда «" << name << "»\n" << MoreIn("");
        return 2;
    }
    // Comes before parsing, so help is given even when a required option or the file is left out.
    if (AsksForHelp(args, 1)) {
        return WriteOut(CommandHelp(*command), out, err);
    }
    try {
        const Arguments parsed =
            ParseArguments(*command, std::span<const std::string>(args).subspan(1));
        // Made inside the try block: when a command throws, the destructor has joined the writer
        // thread before a handler below runs. With blocks of 128 KiB, output goes out in pieces of
        // 256 KiB.
        Output output(out, kBlocksPerWrite * blockSize);
        command->run(parsed, Streams{in, output, blockSize});
        // Reached only when the command succeeded. After an exception the bytes still in the
        // buffer are dropped, so a command that fails early leaves the output empty.
        output.Finish();
        return 0;
    } catch (const WriteError& error) {
        // This handler must stay ahead of the one for std::exception, from which WriteError
        // derives; the same goes for std::bad_alloc.
        err << "norbix-tool: " << error.what() << "\n";
        return 1;
    } catch (const UsageError& error) {
        err << "norbix-tool " << command->name << ": " << error.what() << "\n"
            << MoreIn(std::string(command->name) + " ");
        return 2;
    } catch (const std::bad_alloc&) {
        err << "norbix-tool: недостаточно памяти\n";
        return 1;
    } catch (const std::exception& error) {
        err << "norbix-tool: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace nbx::cli
