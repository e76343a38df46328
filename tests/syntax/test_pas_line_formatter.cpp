// The syntax view formats a line at a time what the whole text's document
// formats at once: the two agree on every character, and on the state each
// line ends in.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "syntax/pas_line_formatter.h"
#include "syntax/qevPas.h"
#include "syntax/rtf_reader.h"

namespace nbx {
namespace {

constexpr std::int32_t kPlain = 0x000000;
constexpr std::int32_t kKeyword = 0x800000;
constexpr std::int32_t kComment = 0x008000;
constexpr std::int32_t kLiteral = 0x000080;

// Runs of one byte each, `offset` on from where the runs are.
void PerByte(const std::vector<RtfRun>& runs, std::size_t offset, std::vector<RtfRun>& into) {
    for (const RtfRun& run : runs) {
        for (std::size_t i = 0; i < run.length; ++i) {
            RtfRun one = run;
            one.start = offset + run.start + i;
            one.length = 1;
            into.push_back(one);
        }
    }
}

TEST(PasLineFormatter, LinesFormattedOneByOneLookAsTheWholeText) {
    const std::string source =
        "unit A; { a\r\nb } (* c\r\n\r\n*) x := 1..10; s := 'it''s'#13#10$FF;\r\n"
        "property P: Integer read F write F; // note\r\nasm mov eax, 1 { x\r\n} end;\r\n"
        "(*)x*) \xD9\xCA 1.5e3 a:=b<>c \\ {\\}}\r\nend.";
    TqevPasRTF converter(kPlain, kKeyword, kComment, kLiteral);
    converter.SetText(source.c_str());
    std::vector<int> lineStates;
    converter.RecordLineEndRanges(&lineStates);
    const RtfDocument whole = ReadRtf(converter.GetRtf());
    ASSERT_EQ(whole.text, source);

    PasLineFormatter formatter(kPlain, kKeyword, kComment, kLiteral);
    int state = formatter.FirstState();
    std::vector<RtfRun> lines;
    std::vector<RtfRun> runs;
    std::size_t line = 0;
    for (std::size_t start = 0; start <= source.size(); ++line) {
        std::size_t end = source.find("\r\n", start);
        end = end == std::string::npos ? source.size() : end;
        state =
            formatter.FormatLine(std::string_view(source).substr(start, end - start), state, runs);
        ASSERT_LT(line, lineStates.size());
        EXPECT_EQ(state, lineStates[line]) << "line " << line;
        PerByte(runs, start, lines);
        start = end + 2;
    }
    EXPECT_EQ(line, lineStates.size());

    std::vector<RtfRun> expected;
    PerByte(whole.runs, 0, expected);
    std::erase_if(expected, [&](const RtfRun& r) {
        return source[r.start] == '\r' || source[r.start] == '\n';
    });
    EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace nbx
