// norbix-tool: its commands, its errors, and the built program itself.
#include "cli/norbix_tool.h"

#include "cli/block_io.h"
#include "cli/options.h"

#include "codepage/detector.h"
#include "codepage/norbixcore/NorbixLib.hpp"
#include "platform/file_io.h"
#include "platform/untitled.h"
#include "platform/utf8_text.h"
#include "syntax/qevPas.h"
#include "tests/support/iconv_text.h"
#include "tests/support/russian_sample.h"
#include "tests/support/temp_folder.h"
#include "tools/del_ret.h"
#include "tools/text_lines.h"
#include "tools/text_stats.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The characters of a UTF-8 line, as a terminal gives them a column each.
std::size_t Columns(const std::string& line) {
    return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome RunTool(const std::vector<std::string>& args, const std::string& input = {},
                std::size_t blockSize = nbx::cli::kBlockSize) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = nbx::cli::Run(args, in, out, err, blockSize);
    return {status, out.str(), err.str()};
}

// A few kilobytes of the sample paragraph in the given code page.
std::string Sample(const char* encoding) {
    std::string text;
    while (text.size() < 4000) {
        text += nbx::test::Iconv("UTF-8", encoding, nbx::test::kRussianParagraph);
    }
    return text;
}

class ToolTest : public nbx::test::TempFolderTest {
  protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        return WriteFile(name, bytes).string();
    }
};

// Each code page as iconv names it, and detect's answer for it.
const struct {
    const char* encoding;
    const char* answer;
} kDetectAnswers[] = {
    {"CP1251", "1 Windows-1251\n"}, {"CP866", "2 CP866\n"}, {"KOI8-R", "3 KOI8-R\n"},
    {"UTF-16LE", "4 UTF-16\n"},     {"UTF-8", "5 UTF-8\n"},
};

TEST_F(ToolTest, DetectNamesEachCodePage) {
    for (const auto& c : kDetectAnswers) {
        const Outcome file = RunTool({"detect", Write("sample.txt", Sample(c.encoding))});
        EXPECT_EQ(file.status, 0) << file.err;
        EXPECT_EQ(file.out, c.answer) << c.encoding;
        const Outcome piped = RunTool({"detect", "-"}, Sample(c.encoding));
        EXPECT_EQ(piped.out, c.answer) << c.encoding << " from standard input";
    }
}

TEST_F(ToolTest, DetectTakesTheSamplingSettings) {
    // One KOI8-R word after 400 plain bytes: the default sampling sees it,
    // a sampling of 100 bytes in all does not.
    const std::string text =
        std::string(400, 'x') + " " + nbx::test::Iconv("UTF-8", "KOI8-R", "привет");
    EXPECT_EQ(RunTool({"detect", "-"}, text).out, "3 KOI8-R\n");
    EXPECT_EQ(RunTool({"detect", "--total", "100", "--parts", "10", "-"}, text).out,
              "1 Windows-1251\n");
}

// Upper-case text, which the sampling misreads (the capitals of one 8-bit
// code page are the small letters of another), is named by the whole text's
// letter pairs.
TEST_F(ToolTest, DetectThoroughlyNamesUpperCaseText) {
    const std::string upper = "ВНИМАНИЕ! СОБРАНИЕ ПЕРЕНОСИТСЯ НА ПЯТНИЦУ, ЗАЛ НОМЕР ДВА.\r\n";
    for (const auto& c : kDetectAnswers) {
        const std::string text = nbx::test::Iconv("UTF-8", c.encoding, upper);
        const Outcome file = RunTool({"detect", "--thorough", Write("upper.txt", text)});
        EXPECT_EQ(file.status, 0) << file.err;
        EXPECT_EQ(file.out, c.answer) << c.encoding;
    }
    // The sampling rule takes the KOI8-R capitals for Windows-1251 letters.
    const std::string koi = nbx::test::Iconv("UTF-8", "KOI8-R", upper);
    EXPECT_EQ(RunTool({"detect", "-"}, koi).out, "1 Windows-1251\n");
    EXPECT_EQ(RunTool({"detect", "--thorough", "-"}, koi).out, "3 KOI8-R\n");
}

TEST_F(ToolTest, ConvertGoesBetweenAllCodePages) {
    const std::string win = Sample("CP1251");
    const std::string dos = Sample("CP866");
    const std::string koi = Sample("KOI8-R");
    const struct {
        const char* from;
        const char* to;
        const std::string& input;
        const std::string& output;
    } cases[] = {
        {"win", "dos", win, dos}, {"win", "koi", win, koi}, {"dos", "win", dos, win},
        {"koi", "win", koi, win}, {"dos", "koi", dos, koi}, {"koi", "dos", koi, dos},
        {"win", "win", win, win},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunTool({"convert", "--from", c.from, "--to", c.to, "-"}, c.input);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(outcome.out == c.output) << c.from << " -> " << c.to;
    }
}

TEST_F(ToolTest, ConvertReadsAndWritesUtf8AsIconvDoes) {
    using nbx::test::Iconv;
    const std::string utf8 = Sample("UTF-8");
    const struct {
        const char* from;
        const char* to;
        const char* iconvFrom;
        const char* iconvTo;
    } cases[] = {
        {"utf8", "win", "UTF-8", "CP1251"},
        {"utf8", "koi", "UTF-8", "KOI8-R"},
        {"win", "utf8", "CP1251", "UTF-8"},
        {"dos", "utf8", "CP866", "UTF-8"},
    };
    for (const auto& c : cases) {
        const std::string input = Iconv("UTF-8", c.iconvFrom, utf8);
        const Outcome outcome = RunTool({"convert", "--from", c.from, "--to", c.to, "-"}, input);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, Iconv(c.iconvFrom, c.iconvTo, input)) << c.from << " -> " << c.to;
    }
    // A character the target lacks fails, naming where it is, unless replaced.
    const Outcome lacking = RunTool({"convert", "--from", "utf8", "--to", "win", "-"}, "ok 中");
    EXPECT_EQ(lacking.status, 1);
    EXPECT_EQ(lacking.out, "");
    EXPECT_NE(lacking.err.find("в байте 3"), std::string::npos) << lacking.err;
    const Outcome replaced =
        RunTool({"convert", "--from", "utf8", "--to", "win", "--replace", "-"}, "ok 中 \xFF ё");
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.out, "ok ? ? \xB8");
}

// Every byte of each 8-bit code page goes to UTF-8 as its own character
// and comes back unchanged; UTF-8 goes into CP866 and KOI8-R through their
// own characters, not through Windows-1251's.
TEST_F(ToolTest, Utf8ConversionsAreLossless) {
    std::string everyByte;
    for (int b = 0; b < 256; ++b) {
        everyByte += static_cast<char>(b);
    }
    for (const char* page : {"win", "dos", "koi"}) {
        const Outcome utf8 = RunTool({"convert", "--from", page, "--to", "utf8", "-"}, everyByte);
        ASSERT_EQ(utf8.status, 0) << utf8.err;
        const Outcome back = RunTool({"convert", "--from", "utf8", "--to", page, "-"}, utf8.out);
        EXPECT_EQ(back.status, 0) << back.err;
        EXPECT_TRUE(back.out == everyByte) << page;
    }
    // iconv knows every byte of CP866 and KOI8-R (Windows-1251 lacks 98h).
    EXPECT_EQ(RunTool({"convert", "--from", "dos", "--to", "utf8", "-"}, everyByte).out,
              nbx::test::Iconv("CP866", "UTF-8", everyByte));
    EXPECT_EQ(RunTool({"convert", "--from", "koi", "--to", "utf8", "-"}, everyByte).out,
              nbx::test::Iconv("KOI8-R", "UTF-8", everyByte));
    // Box drawing, which Windows-1251 lacks, is in both.
    EXPECT_EQ(RunTool({"convert", "--from", "utf8", "--to", "dos", "-"}, "┌─┐").out,
              nbx::test::Iconv("UTF-8", "CP866", "┌─┐"));
    EXPECT_EQ(RunTool({"convert", "--from", "utf8", "--to", "koi", "-"}, "┌─┐").out,
              nbx::test::Iconv("UTF-8", "KOI8-R", "┌─┐"));
}

TEST_F(ToolTest, Utf8ToACodePageReportsWhatThatCodePageLacks) {
    const struct {
        const char* to;
        const char* text;  // the missing character at byte 2
        const char* says;
    } cases[] = {
        {"dos", "ab‰", "нет в кодировке CP866"},  // in Windows-1251, not in CP866
        {"dos", "ab€", "нет в кодировке CP866"},
        {"koi", "ab№", "нет в кодировке KOI8-R"},        // in Windows-1251 and CP866
        {"win", "ab─", "нет в кодировке Windows-1251"},  // in CP866 and KOI8-R
    };
    for (const auto& c : cases) {
        const Outcome lacking = RunTool({"convert", "--from", "utf8", "--to", c.to, "-"}, c.text);
        EXPECT_EQ(lacking.status, 1) << c.to;
        EXPECT_EQ(lacking.out, "");
        EXPECT_NE(lacking.err.find("в байте 2"), std::string::npos) << lacking.err;
        EXPECT_NE(lacking.err.find(c.says), std::string::npos) << lacking.err;
        const Outcome replaced =
            RunTool({"convert", "--from", "utf8", "--to", c.to, "--replace", "-"}, c.text);
        EXPECT_EQ(replaced.status, 0);
        EXPECT_EQ(replaced.out, "ab?");
    }
}

// A fault at the end of a long input, found after much output was made,
// still leaves the output empty: from a pipe the result waits, in a private
// temporary file once it is big; a file is checked whole before any output.
TEST_F(ToolTest, ALateFaultWritesNothing) {
    const std::string text = Sample("UTF-8") + Sample("UTF-8") + "中";
    const std::string file = Write("late.txt", text);
    for (const std::size_t block : {std::size_t{7}, std::size_t{64}, nbx::cli::kBlockSize}) {
        for (const std::string& input : {std::string("-"), file}) {
            const Outcome outcome =
                RunTool({"convert", "--from", "utf8", "--to", "win", input}, text, block);
            EXPECT_EQ(outcome.status, 1) << input;
            EXPECT_EQ(outcome.out, "") << input;
            EXPECT_NE(outcome.err.find("в байте " + std::to_string(text.size() - 3)),
                      std::string::npos)
                << outcome.err;
        }
        // Without the fault, the file's second reading is the whole result.
        const std::string whole = Sample("UTF-8") + Sample("UTF-8");
        EXPECT_EQ(RunTool({"convert", "--from", "utf8", "--to", "win", Write("whole.txt", whole)},
                          "", block)
                      .out,
                  nbx::Utf8ToAnsiReplacing(whole));
    }
}

// A file is checked in parts at once: a fault or a mark near where a part
// starts is told at the byte where reading the whole file finds it.
TEST_F(ToolTest, AFaultNearTheStartOfAPartIsToldWhereItIs) {
    const std::string text = Sample("UTF-8") + Sample("UTF-8");
    // Blocks of 16 bytes make parts of about a kilobyte.
    constexpr std::size_t kBlock = 16;
    const std::size_t partSize = text.size() / 8;
    for (const std::string_view bad : {"\x80", "\xEF\xBB\xBF", "\xD0", "\x80\x80\x80\x80"}) {
        for (std::size_t part = 1; part < 8; ++part) {
            for (std::size_t at = part * partSize - 4; at <= part * partSize + 4; ++at) {
                const std::string broken = text.substr(0, at) + std::string(bad) + text.substr(at);
                std::size_t expected = 0;
                ASSERT_FALSE(nbx::Utf8ToAnsi(broken, &expected));
                const Outcome outcome =
                    RunTool({"convert", "--from", "utf8", "--to", "win", Write("part.txt", broken)},
                            "", kBlock);
                EXPECT_EQ(outcome.status, 1);
                EXPECT_EQ(outcome.out, "");
                EXPECT_NE(outcome.err.find("в байте " + std::to_string(expected) + " "),
                          std::string::npos)
                    << outcome.err << " for " << testing::PrintToString(std::string(bad))
                    << " at " << at;
            }
        }
    }
}

// What each command writes, worked out by the editor's own functions on the
// whole text.
std::string WholeStats(const std::string& text, const std::string& fileName) {
    const nbx::StatisticsRows rows = nbx::ComputeStatistics(text, fileName, ",");
    std::string out;
    for (const int row : nbx::kStatisticsValueRows) {
        const auto at = static_cast<std::size_t>(row);
        if (!rows[at].empty()) {
            out += std::string(nbx::kStatisticsCaptions[at]) + "\t" + rows[at] + "\n";
        }
    }
    return out;
}

std::string WholeHighlight(std::string text) {
    text.resize(std::min(text.size(), text.find('\0')));
    std::string lines;
    for (const std::string_view line : nbx::SplitLines(text)) {
        lines.append(line);
        lines += "\r\n";
    }
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') {
        lines.resize(lines.size() - 2);
    }
    nbx::TqevPasRTF converter(0, 0, 0, 0);
    converter.SetText(lines.c_str());
    return converter.GetRtf();
}

// Short texts with what a block boundary can cut: a CR LF, a UTF-8
// character, a transliteration code, a token, a word, a line's first bytes.
class BlockBoundaryTest : public ToolTest {
  protected:
    void SetUp() override {
        ToolTest::SetUp();
        using nbx::test::Iconv;
        prose_ = Iconv("UTF-8", "CP1251",
                       "Первая строка абзаца, длинная и ещё длиннее\r\n"
                       "продолжение абзаца.\r\n\r\n \r\n"
                       "    Отступ\rКороткая\n\n\tТаб и слово-через-дефис, электрификация!\r\n"
                       "ЖУК Жук Щука ЩУКА ёж Ёж\r");
        latin_ = "SHH Shh shh ZHUK Zhuk yo ya yu yi eh ch sh zh x h y\r\nshhh Yo";
        pascal_ =
            "unit A; { a\r\nb } (* c\r\n*) x := 1..10; s := 'it''s'#13#10$FF;\r\n"
            "property P: Integer read F write F; // note\r\nasm mov eax, 1 end;\n"
            "(*)x*) 1.5e3 a:=b<>c<=d @@x \\ {}\rend." +
            Iconv("UTF-8", "CP1251", " Щ ") + "\r\n";
        utf8_ = "\xEF\xBB\xBF" + Iconv("CP1251", "UTF-8", prose_) + " ┌─┐ №";
    }

    // Every block size from one byte to more than the whole text.
    void ExpectEveryBlockSize(const std::vector<std::string>& args, const std::string& input,
                              const std::string& expected) {
        for (std::size_t block = 1; block <= input.size() + 1; ++block) {
            const Outcome outcome = RunTool(args, input, block);
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            ASSERT_TRUE(outcome.out == expected)
                << args[0] << " " << args[1] << " in blocks of " << block << ":\n"
                << outcome.out << "\ninstead of\n"
                << expected;
        }
    }

    std::string prose_;
    std::string latin_;
    std::string pascal_;
    std::string utf8_;
};

TEST_F(BlockBoundaryTest, ConvertAndTranslit) {
    ExpectEveryBlockSize({"convert", "--from", "win", "--to", "koi", "-"}, prose_,
                         nbx::lib::WinToKoi8(prose_));
    const std::string dos = nbx::lib::WinTo866(prose_);
    ExpectEveryBlockSize({"convert", "--from", "dos", "--to", "koi", "-"}, dos,
                         nbx::lib::WinToKoi8(prose_));
    ExpectEveryBlockSize({"convert", "--from", "win", "--to", "utf8", "-"}, prose_,
                         nbx::AnsiToUtf8(prose_));
    ExpectEveryBlockSize({"convert", "--from", "koi", "--to", "utf8", "-"},
                         nbx::lib::WinToKoi8(prose_), nbx::AnsiToUtf8(prose_));
    ExpectEveryBlockSize({"convert", "--from", "dos", "--to", "utf8", "-"}, dos,
                         nbx::AnsiToUtf8(prose_));
    ExpectEveryBlockSize({"convert", "--from", "utf8", "--to", "dos", "-"}, utf8_,
                         nbx::test::Iconv("UTF-8", "CP866", utf8_.substr(3)));
    const std::string broken = "a\xD0\xB6\xE4\xB8 b\xFF\xD0";
    ExpectEveryBlockSize({"convert", "--from", "utf8", "--to", "win", "--replace", "-"}, broken,
                         nbx::Utf8ToAnsiReplacing(broken));
    // Every box character, the last one (DF) too, drawn on the way to UTF-8.
    std::string box;
    for (int byte = 0xB0; byte <= 0xDF; ++byte) {
        box += static_cast<char>(byte);
    }
    box += "\r\n" + dos;
    ExpectEveryBlockSize({"convert", "--from", "dos", "--to", "utf8", "--draw-tables", "-"}, box,
                         nbx::AnsiToUtf8(nbx::lib::DosToWin(box, true)));
    ExpectEveryBlockSize({"translit", "lat", "-"}, prose_, nbx::lib::english(prose_));
    ExpectEveryBlockSize({"translit", "rus", "-"}, latin_, nbx::lib::Russian(latin_));
}

TEST_F(BlockBoundaryTest, HighlightUnwrapStatsAndDetect) {
    ExpectEveryBlockSize({"highlight", "-"}, pascal_, WholeHighlight(pascal_));
    const std::string withNul = pascal_.substr(0, 40) + '\0' + pascal_;
    ExpectEveryBlockSize({"highlight", "-"}, withNul, WholeHighlight(withNul));
    // The last line, without a break, counts for the short-line limit: 100 / 3
    // / 2 = 16 makes the 20 bytes of the middle line long (100 / 2 / 2 would not).
    const std::string lastLineCounts =
        std::string(40, 'A') + "\r\n" + std::string(20, 'B') + "\r\n" + std::string(40, 'C');
    for (const std::string& text : {prose_, pascal_, prose_ + "no break at the end", lastLineCounts,
                                    std::string("\r\n\r\n\n\r"), std::string()}) {
        ExpectEveryBlockSize({"unwrap", "-"}, text, nbx::UnwrapText(text));
        ExpectEveryBlockSize({"stats", "-"}, text, WholeStats(text, std::string(nbx::kUntitled)));
    }
    ExpectEveryBlockSize({"detect", "--total", "60", "--parts", "6", "-"}, prose_,
                         nbx::DetectCodePage(prose_, true, 10, 6) == nbx::kWin1251
                             ? "1 Windows-1251\n"
                             : "unexpected");
    const std::string utf16 = nbx::test::Iconv("UTF-8", "UTF-16LE", "Привет, мир") + '\0' + '\0';
    ExpectEveryBlockSize({"detect", "-"}, utf16, "4 UTF-16\n");
    ExpectEveryBlockSize({"detect", "-"}, utf8_, "5 UTF-8\n");
    ExpectEveryBlockSize({"detect", "--thorough", "-"}, nbx::lib::WinToKoi8(prose_), "3 KOI8-R\n");
    ExpectEveryBlockSize({"detect", "--thorough", "-"}, utf8_, "5 UTF-8\n");
    // Texts whose last bytes decide: a lone low surrogate (DC01, no UTF-8
    // either) or a cut pair at the end of UTF-16, the only character of more
    // than a byte or a bad byte at the end of UTF-8, also after a first unit
    // that fails UTF-16 at once (DC01, in UTF-8 01 and U+0700), and a KOI8-R
    // letter as the last byte the samples reach (byte 96 with ten parts of six).
    const std::string lowSurrogate = "\x01\xDC";
    const std::string endings[] = {
        lowSurrogate + "\x80" + std::string(100, 'a') + "\xD0\x96",
        utf16 + lowSurrogate,
        utf16 + "\x01\xD8",
        lowSurrogate + utf16,
        std::string(100, 'a') + "\xD0\x96",
        std::string(100, 'a') + "\xD0\x96\xD0",
        lowSurrogate + std::string(93, 'a') + "\xC1",
        lowSurrogate + std::string(93, 'a') + "\xC1" + "\xE0\xE0\xE0",
    };
    // The answers are in the order of the code-page numbers.
    const auto line = [](nbx::CodePageId id) { return kDetectAnswers[id - 1].answer; };
    for (const std::string& text : endings) {
        ExpectEveryBlockSize({"detect", "-"}, text, line(nbx::DetectCodePage(text, true, 50, 300)));
        ExpectEveryBlockSize({"detect", "--total", "60", "--parts", "6", "-"}, text,
                             line(nbx::DetectCodePage(text, true, 10, 6)));
    }
}

// A named file is read again rather than held: the first lines for the
// short-line limit, the longest word when it is longer than a block.
TEST_F(BlockBoundaryTest, NamedFilesAreReadAgain) {
    const std::string text = prose_ + std::string(300, 'w') + "\r\nshort " + prose_ + "end";
    const std::string path = Write("text.txt", text);
    for (const std::size_t block :
         {std::size_t{1}, std::size_t{5}, std::size_t{64}, std::size_t{1000}}) {
        EXPECT_EQ(RunTool({"unwrap", path}, "", block).out, nbx::UnwrapText(text)) << block;
        EXPECT_EQ(RunTool({"stats", path}, "", block).out, WholeStats(text, path)) << block;
    }
}

// More than 20000 lines: the limit comes from the first 20000 only, also
// when standard input has to be kept for the second pass, and when the
// line after them, of 100,000 bytes, comes in the same block as they do.
TEST_F(ToolTest, UnwrapTakesTheLimitFromTheFirstLines) {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "Short line\r\n";
    }
    const std::string tail[] = {
        "A much longer line that the first lines would call long\r\n",
        std::string(100'000, 'B') + "\r\n",
    };
    for (const std::string& after : tail) {
        std::string whole = text;
        for (int i = 0; i < 50; ++i) {
            whole += after;
        }
        const std::string expected = nbx::UnwrapText(whole);
        const std::string file = Write("many.txt", whole);
        for (const std::size_t block : {std::size_t{4096}, whole.size() + 1}) {
            EXPECT_TRUE(RunTool({"unwrap", "-"}, whole, block).out == expected) << block;
            EXPECT_TRUE(RunTool({"unwrap", file}, "", block).out == expected) << block;
        }
    }
}

TEST_F(ToolTest, DrawTablesTurnsBoxCharactersIntoAscii) {
    const std::string box = nbx::test::Iconv("UTF-8", "CP866", "┌─┐\r\n│а│\r\n└─┘\r\n");
    const Outcome drawn =
        RunTool({"convert", "--from", "dos", "--to", "win", "--draw-tables", "-"}, box);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    for (const char ch : drawn.out) {
        const auto byte = static_cast<unsigned char>(ch);
        EXPECT_TRUE(byte < 0x80 || byte == 0xE0) << "byte " << int(byte);
    }
    const Outcome kept = RunTool({"convert", "--from", "dos", "--to", "win", "-"}, box);
    EXPECT_EQ(RunTool({"convert", "--from", "win", "--to", "dos", "-"}, kept.out).out, box);
}

TEST_F(ToolTest, TranslitGoesBothWays) {
    const std::string win = nbx::test::Iconv("UTF-8", "CP1251", "Щука и ёж, 2024!");
    const Outcome latin = RunTool({"translit", "lat", "-"}, win);
    ASSERT_EQ(latin.status, 0) << latin.err;
    for (const char ch : latin.out) {
        EXPECT_LT(static_cast<unsigned char>(ch), 0x80);
    }
    EXPECT_EQ(RunTool({"translit", "rus", "-"}, latin.out).out, win);
}

TEST_F(ToolTest, HighlightWritesTheEditorsRtf) {
    // A profile whose keyword colour is red (0x000000FF).
    std::string profile(40, '\0');
    profile[12] = '\xFF';
    const std::string path = Write("red.syn", profile);
    const Outcome outcome = RunTool({"highlight", "--font", "Courier New", "--profile", path, "-"},
                                    std::string("begin\nend.") + '\0' + "ignored");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(outcome.out.find("{\\f2\\fnil Courier New;}"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("\\red255\\green0\\blue0;"), std::string::npos) << outcome.out;
    // The lone LF is a line break as the editor holds it; the text ends at NUL.
    EXPECT_NE(outcome.out.find("begin\\b0 \\par"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("ignored"), std::string::npos);
    EXPECT_EQ(RunTool({"highlight", "--profile", (folder_ / "none.syn").string(), "-"}, "x").status,
              1);
}

TEST_F(ToolTest, UnwrapJoinsTheLinesOfAParagraph) {
    const std::string text = nbx::test::Iconv(
        "UTF-8", "CP1251", "Первая строка\r\nпродолжение абзаца.\r\n\r\nНовый абзац\r\n");
    const Outcome outcome = RunTool({"unwrap", "-"}, text);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(nbx::test::Iconv("CP1251", "UTF-8", outcome.out),
              "Первая строка продолжение абзаца. \r\n\r\nНовый абзац ");
}

// A row per value, named as in the editor's window; a line break counts as
// the bytes the file has for it, and the size is in KB and in bytes.
TEST_F(ToolTest, StatsPrintsNamedRows) {
    const Outcome piped = RunTool({"stats", "-"}, "Hello, world!\r\nok\n");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out,
              "Символов всего\t18\n"
              "Символов без переводов строк\t15\n"
              "Без пробелов, табов и переводов\t14\n"
              "Всего слов\t3\n"
              "Средняя длина слова\t4\n"
              "Макс. длина слова\t5 (Hello)\n"
              "Строк\t2\n"
              "Пустых строк\t0\n"
              "Средняя длина строки\t7\n"
              "Макс. длина строки\t13\n"
              "Размер файла\t0,00 КБ (0 байт)\n"
              "Атрибуты\tНет\n");
    const Outcome file = RunTool({"stats", Write("a.txt", std::string(2048, 'x'))});
    EXPECT_NE(file.out.find("Символов всего\t2048\n"), std::string::npos) << file.out;
    EXPECT_NE(file.out.find("Размер файла\t2,00 КБ (2048 байт)\n"), std::string::npos) << file.out;
    EXPECT_NE(file.out.find("Путь\t" + folder_.string() + "\n"), std::string::npos) << file.out;
}

TEST_F(ToolTest, ErrorsWriteNothingToTheOutput) {
    const std::string missing = (folder_ / "missing.txt").string();
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{}, 2, "norbix-tool: не указана команда\nПодробнее: «norbix-tool --help».\n"},
        {{"frobnicate", "-"}, 2, "неизвестная команда «frobnicate»"},
        {{"detect"}, 2, "norbix-tool detect: не хватает аргумента ФАЙЛ\n"},
        {{"detect", "--parts", "0", "-"}, 2, "недопустимое значение «0» параметра «--parts»"},
        {{"detect", "--total", "12x", "-"}, 2, "недопустимое значение «12x»"},
        {{"detect", "--total"}, 2, "параметру «--total» нужно значение T"},
        {{"detect", "a", "b"}, 2, "лишний аргумент «b»"},
        {{"detect", "--bogus", "-"}, 2, "неизвестный параметр «--bogus»"},
        {{"convert", "--from", "win", "-"}, 2, "нужен параметр --to"},
        {{"convert", "--to", "win", "-"}, 2, "нужен параметр --from"},
        {{"convert", "--from", "utf7", "--to", "win", "-"},
         2,
         "недопустимое значение «utf7» параметра «--from»: допустимы win, dos, koi или utf8"},
        {{"translit", "up", "-"}, 2, "недопустимое значение НАПРАВЛЕНИЕ «up»"},
        {{"highlight", "--font", "A\xC3", "-"}, 2, "«--font» не UTF-8"},
        {{"highlight", "--font", "A\x01", "-"}, 2, "управляющий символ"},
        {{"highlight", "--font", "中", "-"}, 2, "нет в Windows-1251"},
        {{"detect", missing}, 1, "файл или папка не найдены"},
        {{"convert", "--from", "koi", "--to", "win", folder_.string()}, 1, "это папка, а не файл"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunTool(c.args, "input");
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    }
}

// After "--" every word is an operand, so that a file named like an option
// can be named.
TEST_F(ToolTest, AFileNamedLikeAnOptionFollowsTheEndOfOptions) {
    const std::string koi = Sample("KOI8-R");
    Write("--total", koi);
    const fs::path previous = fs::current_path();
    fs::current_path(folder_);
    const Outcome named = RunTool({"detect", "--", "--total"});
    const Outcome refused = RunTool({"detect", "--total"});
    fs::current_path(previous);
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "3 KOI8-R\n");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(RunTool({"detect", "--", "-"}, koi).out, "3 KOI8-R\n");
}

TEST_F(ToolTest, HelpDescribesEachCommand) {
    for (const nbx::cli::Command& command : nbx::cli::Commands()) {
        const Outcome outcome = RunTool({std::string(command.name), "--help"});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out.rfind("Использование: norbix-tool " + std::string(command.name), 0),
                  0u)
            << outcome.out;
        for (const nbx::cli::Option& option : command.options) {
            EXPECT_NE(outcome.out.find("  " + std::string(option.name)), std::string::npos)
                << outcome.out;
        }
        // Every line fits a terminal of 80 columns.
        std::istringstream lines(outcome.out);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LT(Columns(line), 80u) << line;
        }
    }
    const std::string help = RunTool({"--help"}).out;
    EXPECT_NE(help.find("Команды:"), std::string::npos);
    EXPECT_NE(help.find("  highlight  записать"), std::string::npos) << help;
}

// The built program, its output going to a full disk or closed: every
// command fails with a message, help included.
TEST_F(ToolTest, AFailedWriteIsAnError) {
    const std::string input = Write("koi.txt", Sample("KOI8-R"));
    // Enough UTF-8 that convert holds it in a file of its own before writing.
    std::string utf8;
    while (utf8.size() < (8u << 20)) {
        utf8 += "Съешь же ещё этих мягких французских булок, да выпей чаю.\n";
    }
    const std::string big = Write("utf8.txt", utf8);
    for (const std::string& arguments :
         std::vector<std::string>{"--help", "--version", "detect --help", "detect '" + input + "'",
                                  "convert --from utf8 --to koi - < '" + big + "'"}) {
        for (const char* output : {"> /dev/full", ">&-"}) {
            const std::string command = std::string("'") + NORBIX_TOOL_PATH + "' " + arguments +
                                        " " + output + " 2>'" + (folder_ / "err").string() + "'";
            EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1) << command;
            std::ifstream said(folder_ / "err");
            const std::string text((std::istreambuf_iterator<char>(said)), {});
            EXPECT_NE(text.find("ошибка записи в стандартный вывод"), std::string::npos) << command;
        }
    }
}

// A FIFO is read once and its size taken from what came through it; a
// profile that is no regular file is refused, not read.
TEST_F(ToolTest, NoHangAndNoEndlessRead) {
    const fs::path fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = (folder_ / "out").string();
    const std::string command = "(head -c 2048 /dev/zero | tr '\\0' a > '" + fifo.string() +
                                "' &); timeout 20 '" + NORBIX_TOOL_PATH + "' stats '" +
                                fifo.string() + "' > '" + out + "'";
    ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << command;
    std::ifstream result(out);
    const std::string rows((std::istreambuf_iterator<char>(result)), {});
    EXPECT_NE(rows.find("Размер файла\t2,00 КБ (2048 байт)"), std::string::npos) << rows;
    EXPECT_NE(rows.find("Символов без переводов строк\t2048\n"), std::string::npos) << rows;

    // A profile is a file: a device, or a pipe that nobody writes, is refused
    // at once.
    for (const std::string& profile : {std::string("/dev/zero"), fifo.string()}) {
        const Outcome refused = RunTool({"highlight", "--profile", profile, "-"}, "begin end.");
        EXPECT_EQ(refused.status, 1) << profile;
        EXPECT_EQ(refused.out, "") << profile;
        EXPECT_NE(refused.err.find("не обычный файл"), std::string::npos) << refused.err;
    }
}

// A writer that pauses halfway through a word: the pipe gives less than a
// block, which is no end; the word is counted once, read from a FIFO by name
// and from standard input.
TEST_F(ToolTest, AWordAcrossAPauseOfTheWriterIsOneWord) {
    const fs::path fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = (folder_ / "out").string();
    const std::string writer = "(printf 'one tw'; sleep 0.3; printf 'o three\\r\\n')";
    for (const std::string& command :
         {"(" + writer + " > '" + fifo.string() + "' &); timeout 20 '" + NORBIX_TOOL_PATH +
              "' stats '" + fifo.string() + "' > '" + out + "'",
          writer + " | timeout 20 '" + NORBIX_TOOL_PATH + "' stats - > '" + out + "'"}) {
        ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << command;
        std::ifstream result(out);
        const std::string rows((std::istreambuf_iterator<char>(result)), {});
        EXPECT_NE(rows.find("\nВсего слов\t3\n"), std::string::npos) << command << "\n" << rows;
        EXPECT_NE(rows.find("\nМакс. длина слова\t5 (three)\n"), std::string::npos)
            << command << "\n"
            << rows;
        EXPECT_NE(rows.find("\nСимволов без переводов строк\t13\n"), std::string::npos)
            << command << "\n"
            << rows;
    }
}

// Memory stays bounded on any input: one word of 256 MiB from a pipe is
// counted in a process that may map 150 MB in all, and shown by its length.
TEST_F(ToolTest, AWordLongerThanMemoryAllowsIsCountedFromAPipe) {
#ifdef NORBIX_SANITIZED_BUILD
    GTEST_SKIP() << "the address sanitizer maps more than the limit allows; the plain build "
                    "runs this";
#endif
    const std::string out = (folder_ / "out").string();
    const std::string command = "ulimit -v 150000; head -c 256M /dev/zero | tr '\\0' a | '" +
                                std::string(NORBIX_TOOL_PATH) + "' stats - > '" + out + "'";
    ASSERT_EQ(WEXITSTATUS(std::system(("bash -c \"" + command + "\"").c_str())), 0) << command;
    std::ifstream result(out);
    const std::string rows((std::istreambuf_iterator<char>(result)), {});
    EXPECT_NE(rows.find("\nМакс. длина слова\t268435456 (...)\n"), std::string::npos) << rows;
}

// Output held back until the input ends (to keep it empty on a late fault)
// stops at a limit, with a message that names it and the folder it used.
TEST(HeldBytesTest, HoldingStopsAtTheLimitWithAMessage) {
    nbx::cli::HeldBytes held(16, 100);
    held.Append(std::string(60, 'a'));
    held.Append(std::string(40, 'b'));
    try {
        held.Append("c");
        ADD_FAILURE() << "held past the limit";
    } catch (const nbx::FileError& error) {
        EXPECT_NE(std::string(error.what()).find("длиннее 100 байт"), std::string::npos)
            << error.what();
        EXPECT_EQ(std::string(error.what()).find("\"\""), std::string::npos) << error.what();
    }
    std::string replayed;
    held.Replay(32, [&](std::string_view bytes) { replayed += bytes; });
    EXPECT_EQ(replayed, std::string(60, 'a') + std::string(40, 'b'));
}

// The built program speaks Russian whatever the locale: its usage, its
// wrong-usage and file messages, the system's part of them included.
TEST_F(ToolTest, TheBuiltProgramSpeaksRussianInAnyLocale) {
    const std::string err = (folder_ / "err").string();
    const struct {
        std::string arguments;
        int status;
        const char* says;
    } cases[] = {
        {"--help", 0, "Использование: norbix-tool КОМАНДА"},
        {"convert --help", 0, "  --replace         писать «?»"},
        {"convert --from win -", 2, "norbix-tool convert: нужен параметр --to\n"},
        {"stats '" + (folder_ / "нет.txt").string() + "'", 1, "\": файл или папка не найдены\n"},
    };
    for (const char* locale : {"C", "en_US.UTF-8", "ru_RU.UTF-8"}) {
        for (const auto& c : cases) {
            const std::string command = std::string("LC_ALL=") + locale + " LANG=" + locale + " '" +
                                        NORBIX_TOOL_PATH + "' " + c.arguments + " </dev/null >'" +
                                        err + "' 2>&1";
            EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), c.status) << command;
            std::ifstream said(err);
            const std::string text((std::istreambuf_iterator<char>(said)), {});
            EXPECT_NE(text.find(c.says), std::string::npos) << command << "\n" << text;
        }
    }
}

TEST_F(ToolTest, TheBuiltProgramRunsWithItsLibrary) {
    const std::string input = Write("koi.txt", Sample("KOI8-R"));
    const std::string output = (folder_ / "out.txt").string();
    const std::string command =
        std::string("'") + NORBIX_TOOL_PATH + "' detect '" + input + "' > '" + output + "'";
    ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
    std::ifstream result(output);
    std::string line;
    std::getline(result, line);
    EXPECT_EQ(line, "3 KOI8-R");
}

}  // namespace
