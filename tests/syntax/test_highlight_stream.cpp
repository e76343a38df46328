// The highlighter fed in blocks writes the document of the whole text, cut
// wherever the blocks end, and holds no whole token while it does.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_breaks.h"
#include "syntax/highlight_stream.h"
#include "syntax/qevPas.h"
#include "tests/support/vector_paths.h"

namespace nbx {
namespace {

using LineBreaks = TqevPasRTF::LineBreaks;

// Every kind of token, the lookaheads a cut can split ("..", "''", "*)",
// CR LF, "(.", ":="), line breaks of each kind, escapes and an asm block.
const std::string kSource =
    "unit A; { a\r\nb } (* c\r\n*) x := 1..10; s := 'it''s'#13#10$FF;\r\n"
    "property P: Integer read F write F; // note\r\nasm mov eax, 1 end;\n"
    "(*)x*) 1.5e3 a:=b<>c<=d @@x \\ {\\}}\rend. (.x.) '' ''''\r\r\n"
    "\xD9 { open\n comment";

// The document of the whole text, read at once.
std::string Whole(const std::string& text) {
    TqevPasRTF converter(0, 0x800000, 0x008000, 0x000080);
    converter.SetText(text.c_str());
    return converter.GetRtf();
}

// The same text in blocks that end at `cuts` (increasing offsets).
std::string InBlocks(std::string_view text, const std::vector<std::size_t>& cuts,
                     LineBreaks breaks = LineBreaks::kAsTheyAre) {
    TqevPasRTF converter(0, 0x800000, 0x008000, 0x000080);
    HighlightStream blocks(converter, breaks);
    std::string out;
    converter.WriteHead(out);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        blocks.Feed(text.substr(from, cut - from), false, out);
        from = cut;
    }
    blocks.Feed(text.substr(from), true, out);
    converter.WriteTail(out);
    return out;
}

std::vector<std::size_t> EveryStep(std::size_t size, std::size_t step) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = step; at < size; at += step) {
        cuts.push_back(at);
    }
    return cuts;
}

TEST(HighlightStream, TwoBlocksCutAnywhereGiveTheWholeDocument) {
    const std::string whole = Whole(kSource);
    for (std::size_t cut = 0; cut <= kSource.size(); ++cut) {
        ASSERT_EQ(InBlocks(kSource, {cut}), whole) << "cut at " << cut;
    }
}

TEST(HighlightStream, BlocksOfEverySizeGiveTheWholeDocument) {
    const std::string whole = Whole(kSource);
    for (std::size_t step = 1; step <= kSource.size(); ++step) {
        ASSERT_EQ(InBlocks(kSource, EveryStep(kSource.size(), step)), whole) << "step " << step;
    }
}

TEST(HighlightStream, EachLineBreakAsCrLfIsTheDocumentOfTheTextWithCrLf) {
    const std::string source = "a\rb\nc\r\n{d\re}\n\n'f\r\r";
    const std::string crlf = "a\r\nb\r\nc\r\n{d\r\ne}\r\n\r\n'f\r\n\r\n";
    const std::string whole = Whole(crlf);
    for (std::size_t step = 1; step <= source.size(); ++step) {
        ASSERT_EQ(InBlocks(source, EveryStep(source.size(), step), LineBreaks::kEachCrLf), whole)
            << "step " << step;
    }
}

TEST(HighlightStream, TheTextEndsAtItsFirstNul) {
    const std::string text = std::string("begin {x", 8) + '\0' + "} end";
    TqevPasRTF converter(0, 0x800000, 0x008000, 0x000080);
    HighlightStream blocks(converter, LineBreaks::kAsTheyAre);
    std::string out;
    converter.WriteHead(out);
    EXPECT_FALSE(blocks.Feed(text, false, out));
    converter.WriteTail(out);
    EXPECT_EQ(out, Whole("begin {x"));
}

// Tokens longer than a block holds, of every kind that can be long, each
// with what may end it right at a cut: doubled apostrophes, "*" before ")",
// escapes, a "." before "..".
std::vector<std::string> LongTokens() {
    const std::size_t n = 40 << 10;
    const std::string letters(n, 'a');
    std::string quoted = "'";
    std::string starred = "(*";
    std::string escaped = "{";
    for (std::size_t i = 0; quoted.size() < n; ++i) {
        quoted += i % 3 == 0 ? "''" : "x";
        starred += i % 2 == 0 ? "*" : "y";
        escaped += i % 5 == 0 ? "\\{" : "z";
    }
    return {
        "x " + letters + "1_ y",
        "x" + std::string(n, ' ') + "y",
        "#" + std::string(n, '7') + "x",
        "$" + std::string(n, 'F') + "g",
        "1" + std::string(n, '5') + ".5e3..2",
        quoted + "' x",
        quoted + "''",
        quoted + "\r\nx",
        starred + "*) x",
        starred + "\r\n*)",
        escaped + "} x",
        "// " + letters + "\r\nx",
        "asm " + letters + " end",
    };
}

TEST(HighlightStream, LongTokensCutAnywhereGiveTheWholeDocument) {
    for (const std::string& text : LongTokens()) {
        const std::string whole = Whole(text);
        for (const std::size_t step : {997, 4096, 16383, 16384, 16385, 30000}) {
            ASSERT_EQ(InBlocks(text, EveryStep(text.size(), step)), whole)
                << text.substr(0, 8) << ", step " << step;
        }
        for (std::size_t cut = text.size() - 6; cut <= text.size(); ++cut) {
            ASSERT_EQ(InBlocks(text, {20000, cut}), whole) << text.substr(0, 8) << ", " << cut;
        }
    }
}

// The token loop of the writer base and the writing loop of the scanner
// are two readings of one text: they agree.
TEST(HighlightStream, TheTokenLoopWritesTheSameDocument) {
    for (const std::string& text : {kSource, LongTokens()[5], LongTokens()[8]}) {
        TqevPasRTF converter(0, 0x800000, 0x008000, 0x000080);
        converter.SetText(text.c_str());
        std::string tokenByToken;
        converter.TqevRTFSyntax::SaveToStream(tokenByToken);
        EXPECT_EQ(tokenByToken, Whole(text)) << text.substr(0, 8);
    }
}

// Pascal's pieces in random order: keywords in several cases, runs longer
// than a vector step, and the specials at every distance from one.
std::string RandomSource(std::mt19937& random) {
    // Bin-packed by hand: the formatter would give each line break a line.
    // clang-format off
    static const char* const kPieces[] = {
        "begin", "END", "Property", "read", "asm", "Write", "implementation", "x1", "_a",
        "resourcestringx", "Stringresource", "aVeryLongIdentifierOfManyLetters_1", " ", "\t",
        "                    ", "\r\n", "\n", "\r", "{", "}", "(*", "*)", "//", "'", "''", "#13",
        "$FF", "1.5e3", "1..2", ";", ":=", "<>", "(.", ".)", "@@", "\\", "\xD9\xE0", "|", "\x7F",
        "\x01", "----------------------------------------",
        "{ a long comment with { braces } and \\ inside }"};
    // clang-format on
    std::string text;
    const int count = std::uniform_int_distribution<int>(1, 400)(random);
    for (int i = 0; i < count; ++i) {
        text +=
            kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(random)];
    }
    return text;
}

// The writing loop gives the token loop's document on every vector path
// this processor has, for each way of writing the line breaks.
TEST(HighlightStream, EveryVectorPathWritesTheTokenLoopsDocument) {
    const std::vector<VectorPath> paths = test::VectorPathsHere();
    std::mt19937 random(25);
    for (int round = 0; round < 400; ++round) {
        const std::string text = RandomSource(random);
        TqevPasRTF reference(0, 0x800000, 0x008000, 0x000080);
        reference.SetText(text.c_str());
        std::string tokenByToken;
        reference.TqevRTFSyntax::SaveToStream(tokenByToken);
        for (const VectorPath path : paths) {
            TqevPasRTF converter(0, 0x800000, 0x008000, 0x000080);
            std::string out;
            converter.WriteHead(out);
            converter.WriteBody(text.c_str(), text.size(), true, out, LineBreaks::kAsTheyAre, path);
            converter.WriteTail(out);
            ASSERT_EQ(out, tokenByToken) << VectorPathName(path) << ": " << text;

            TqevPasRTF crLfReference(0, 0x800000, 0x008000, 0x000080);
            const std::string withCrLf = WithLineBreak(text, "\r\n");
            crLfReference.SetText(withCrLf.c_str());
            std::string expected;
            crLfReference.TqevRTFSyntax::SaveToStream(expected);
            TqevPasRTF crLf(0, 0x800000, 0x008000, 0x000080);
            out.clear();
            crLf.WriteHead(out);
            crLf.WriteBody(text.c_str(), text.size(), true, out, LineBreaks::kEachCrLf, path);
            crLf.WriteTail(out);
            ASSERT_EQ(out, expected) << VectorPathName(path) << ": " << text;
        }
    }
}

// The peak resident memory, in MiB, that streaming `size` bytes of one
// token after `opening` adds, measured in a child of its own.
long AddedPeakMiB(const std::string& opening, char filler, std::size_t size) {
    const pid_t child = fork();
    if (child == 0) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        TqevPasRTF converter(0, 0, 0, 0);
        HighlightStream blocks(converter);
        const std::string block(1 << 17, filler);
        std::string out;
        blocks.Feed(opening, false, out);
        for (std::size_t done = 0; done < size; done += block.size()) {
            out.clear();  // written out, as the tool does
            blocks.Feed(block, false, out);
        }
        blocks.Feed({}, true, out);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        _exit(static_cast<int>(std::min<long>((after.ru_maxrss - before.ru_maxrss) >> 10, 255)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HighlightStream, AnEndlessTokenTakesBoundedMemory) {
    const std::size_t size = std::size_t{64} << 20;
    for (const auto& [opening, filler] : {std::pair<std::string, char>{"x", 'a'},
                                          {"{", 'b'},
                                          {"'", 'c'},
                                          {"//", 'd'},
                                          {"(*", ' '}}) {
        const long added = AddedPeakMiB(opening, filler, size);
        ASSERT_GE(added, 0) << opening;
        EXPECT_LE(added, 4) << opening << ": " << added << " MiB more at the peak";
    }
}

}  // namespace
}  // namespace nbx
