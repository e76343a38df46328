// norbix-tool: its commands, its errors, and the built program itself.
#include "tool/norbix_tool.h"

#include "tests/support/iconv_text.h"
#include "tests/support/russian_sample.h"
#include "tests/support/temp_folder.h"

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

// What one run leaves behind. The two streams are kept apart so that a test can check that a
// failing command wrote nothing to its output.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the tool inside the test process, with string streams in place of the standard ones. The
// arguments start at the command, without a program name, and the input is what a command reads
// when its operand is "-".
Outcome RunTool(const std::vector<std::string>& args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = nbx::tool::Run(args, in, out, err);
    return {status, out.str(), err.str()};
}

// A few kilobytes of the sample paragraph in the given code page.
std::string Sample(const char* encoding) {
    std::string text;
    // Whole paragraphs are added, so the text never stops inside a character. The size is that of
    // the encoded bytes: the one-byte code pages reach 4000 after the same number of paragraphs
    // and so hold the same text, which the conversion test relies on.
    while (text.size() < 4000) {
        text += nbx::test::Iconv("UTF-8", encoding, nbx::test::kRussianParagraph);
    }
    return text;
}

class ToolTest : public nbx::test::TempFolderTest {
  protected:
    // Gives the path as a string, ready to be used as a FILE operand.
    std::string Write(const std::string& name, const std::string& bytes) {
        return WriteFile(name, bytes).string();
    }
};

TEST_F(ToolTest, DetectNamesEachCodePage) {
    const struct {
        const char* encoding;
        const char* answer;
    } cases[] = {
        {"CP1251", "1 Windows-1251\n"}, {"CP866", "2 CP866\n"}, {"KOI8-R", "3 KOI8-R\n"},
        {"UTF-16LE", "4 UTF-16\n"},     {"UTF-8", "5 UTF-8\n"},
    };
    for (const auto& c : cases) {
        const Outcome file = RunTool({"detect", Write("sample.txt", Sample(c.encoding))});
        EXPECT_EQ(file.status, 0) << file.err;
        EXPECT_EQ(file.out, c.answer) << c.encoding;
        // The same bytes must get the same answer when no file name is there to help.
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
    // The text is 407 bytes long and the word fills offsets 401 to 406, at its very end. When
    // sampling misses it, just plain ASCII is left, and the answer for that is Windows-1251.
    EXPECT_EQ(RunTool({"detect", "--total", "100", "--parts", "10", "-"}, text).out,
              "1 Windows-1251\n");
}

TEST_F(ToolTest, ConvertGoesBetweenAllCodePages) {
    const std::string win = Sample("CP1251");
    const std::string dos = Sample("CP866");
    const std::string koi = Sample("KOI8-R");
    const struct {
        const char* from;
        const char* to;
        // These refer to the three strings above, which therefore have to outlive the table.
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
        // Comparing inside EXPECT_TRUE keeps kilobytes of non-UTF-8 bytes out of a failure
        // message; the pair of names is enough to find the row.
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
        // The sample is first brought into the source code page; for the utf8 rows this step
        // changes nothing. The tool and iconv then convert the same input, so iconv's answer is
        // the expected one.
        const std::string input = Iconv("UTF-8", c.iconvFrom, utf8);
        const Outcome outcome = RunTool({"convert", "--from", c.from, "--to", c.to, "-"}, input);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, Iconv(c.iconvFrom, c.iconvTo, input)) << c.from << " -> " << c.to;
    }
    // A character Windows-1251 lacks fails, naming where it is, unless replaced.
    const Outcome lacking = RunTool({"convert", "--from", "utf8", "--to", "win", "-"}, "ok 中");
    EXPECT_EQ(lacking.status, 1);
    EXPECT_EQ(lacking.out, "");
    // The offset counts from zero: "o", "k" and the space are bytes 0 to 2, so the character
    // starts at byte 3.
    EXPECT_NE(lacking.err.find("byte 3"), std::string::npos) << lacking.err;
    const Outcome replaced =
        RunTool({"convert", "--from", "utf8", "--to", "win", "--replace", "-"}, "ok 中 \xFF ё");
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    // One question mark stands for the whole three-byte character and another for the byte 0xFF,
    // which is not valid UTF-8. The letter after them still converts, to 0xB8.
    EXPECT_EQ(replaced.out, "ok ? ? \xB8");
}

TEST_F(ToolTest, DrawTablesTurnsBoxCharactersIntoAscii) {
    const std::string box = nbx::test::Iconv("UTF-8", "CP866", "┌─┐\r\n│а│\r\n└─┘\r\n");
    const Outcome drawn =
        RunTool({"convert", "--from", "dos", "--to", "win", "--draw-tables", "-"}, box);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    for (const char ch : drawn.out) {
        const auto byte = static_cast<unsigned char>(ch);
        // 0xE0 is the Cyrillic letter inside the box in Windows-1251. It must survive, while the
        // frame around it has to become ASCII.
        EXPECT_TRUE(byte < 0x80 || byte == 0xE0) << "byte " << int(byte);
    }
    const Outcome kept = RunTool({"convert", "--from", "dos", "--to", "win", "-"}, box);
    // Windows-1251 has no box characters, so without --draw-tables they travel as other bytes.
    // Those have to be distinct enough for the way back to restore the box exactly.
    EXPECT_EQ(RunTool({"convert", "--from", "win", "--to", "dos", "-"}, kept.out).out, box);
}

TEST_F(ToolTest, TranslitGoesBothWays) {
    const std::string win = nbx::test::Iconv("UTF-8", "CP1251", "Щука и ёж, 2024!");
    const Outcome latin = RunTool({"translit", "lat", "-"}, win);
    ASSERT_EQ(latin.status, 0) << latin.err;
    for (const char ch : latin.out) {
        EXPECT_LT(static_cast<unsigned char>(ch), 0x80);
    }
    // Being ASCII is not enough: the Latin form must keep capitals, digits and punctuation so that
    // the original bytes can be rebuilt from it.
    EXPECT_EQ(RunTool({"translit", "rus", "-"}, latin.out).out, win);
}

TEST_F(ToolTest, HighlightWritesTheEditorsRtf) {
    // A profile whose keyword colour is red (0x000000FF).
    std::string profile(40, '\0');
    // The other bytes stay zero, so this one alone has to produce the \red255 entry expected
    // below. It is the low byte of the colour, which holds red.
    profile[12] = '\xFF';
    const std::string path = Write("red.syn", profile);
    const Outcome outcome = RunTool({"highlight", "--font", "Courier New", "--profile", path, "-"},
                                    std::string("begin\nend.") + '\0' + "ignored");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Searching backwards from position 0 can match just there, so this asks whether the output
    // starts with the RTF header.
    EXPECT_EQ(outcome.out.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(outcome.out.find("{\\f2\\fnil Courier New;}"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("\\red255\\green0\\blue0;"), std::string::npos) << outcome.out;
    // The lone LF is a line break as the editor holds it; the text ends at NUL.
    EXPECT_NE(outcome.out.find("begin\\b0 \\par"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("ignored"), std::string::npos);
    // An unreadable profile is a failed read, status 1, and not a mistake in the command line,
    // which gives 2.
    EXPECT_EQ(RunTool({"highlight", "--profile", (folder_ / "none.syn").string(), "-"}, "x").status,
              1);
}

TEST_F(ToolTest, UnwrapJoinsTheLinesOfAParagraph) {
    const std::string text = nbx::test::Iconv(
        "UTF-8", "CP1251", "Первая строка\r\nпродолжение абзаца.\r\n\r\nНовый абзац\r\n");
    const Outcome outcome = RunTool({"unwrap", "-"}, text);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Each joined line is followed by a space, the last one included, which is why both paragraphs
    // end in one. The empty line keeps the paragraphs apart, and the final CR LF adds no line of
    // its own.
    EXPECT_EQ(nbx::test::Iconv("CP1251", "UTF-8", outcome.out),
              "Первая строка продолжение абзаца. \r\n\r\nНовый абзац ");
}

TEST_F(ToolTest, StatsPrintsTheRowsWithValues) {
    const Outcome piped = RunTool({"stats", "-"}, "Hello, world!\r\n");
    ASSERT_EQ(piped.status, 0) << piped.err;
    // The input is 15 bytes: 13 without CR LF, 12 without the space as well. "Hello" and "world"
    // tie at five letters and the first is named. Rows without a value are left out, so the
    // numbers have gaps, such as 3 and 7.
    EXPECT_EQ(piped.out,
              "0\t15\n1\t13\n2\t12\n4\t2\n5\t5\n6\t5 (Hello)\n8\t1\n9\t0\n10\t13\n11\t13\n"
              "13\t0.00 KB\n14\tNone\n");
    const Outcome file = RunTool({"stats", Write("a.txt", std::string(2048, 'x'))});
    EXPECT_NE(file.out.find("13\t2.00 KB\n"), std::string::npos) << file.out;
    // Row 15 holds the file's folder, so it is absent from the piped result above.
    EXPECT_NE(file.out.find("15\t" + folder_.string() + "\n"), std::string::npos) << file.out;
}

TEST_F(ToolTest, ErrorsWriteNothingToTheOutput) {
    const std::string missing = (folder_ / "missing.txt").string();
    // Status 2 marks a command line that cannot be carried out as written, status 1 a file that
    // could not be read. The last two rows are well formed and fail on the file.
    const struct {
        std::vector<std::string> args;
        int status;
        // A part of the message, looked for anywhere in the error text, so the words around it may
        // change.
        const char* says;
    } cases[] = {
        {{}, 2, "missing command"},
        {{"frobnicate", "-"}, 2, "unknown command"},
        {{"detect"}, 2, "missing FILE"},
        {{"detect", "--parts", "0", "-"}, 2, "invalid value"},
        {{"detect", "--total", "12x", "-"}, 2, "invalid value"},
        {{"detect", "--total"}, 2, "requires a value"},
        {{"detect", "a", "b"}, 2, "extra operand"},
        {{"detect", "--bogus", "-"}, 2, "unrecognized option"},
        {{"convert", "--from", "win", "-"}, 2, "--from and --to"},
        {{"convert", "--from", "utf7", "--to", "win", "-"}, 2, "invalid code page"},
        {{"translit", "up", "-"}, 2, "invalid direction"},
        {{"detect", missing}, 1, "No such file or directory"},
        {{"convert", "--from", "koi", "--to", "win", folder_.string()}, 1, "Is a directory"},
    };
    for (const auto& c : cases) {
        // Input is supplied so that a command that went on despite its error would have something
        // to write, and the check for empty output would notice.
        const Outcome outcome = RunTool(c.args, "input");
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    }
}

TEST_F(ToolTest, HelpDescribesEachCommand) {
    for (const std::string command :
         {"detect", "convert", "translit", "highlight", "unwrap", "stats"}) {
        // No operand is given, which for detect is an error on its own; --help has to be handled
        // before operands are checked.
        const Outcome outcome = RunTool({command, "--help"});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out.rfind("Usage: norbix-tool " + command, 0), 0u) << outcome.out;
    }
    EXPECT_NE(RunTool({"--help"}).out.find("Commands:"), std::string::npos);
}

// The built program, its output going to a full disk or closed: every
// command fails with a message, help included.
TEST_F(ToolTest, AFailedWriteIsAnError) {
    const std::string input = Write("koi.txt", Sample("KOI8-R"));
    for (const std::string& arguments :
         std::vector<std::string>{"--help", "detect --help", "detect '" + input + "'"}) {
        // Writing to /dev/full fails for lack of space, and ">&-" starts the program with its
        // standard output closed.
        for (const char* output : {"> /dev/full", ">&-"}) {
            const std::string command = std::string("'") + NORBIX_TOOL_PATH + "' " + arguments +
                                        " " + output + " 2>'" + (folder_ / "err").string() + "'";
            // std::system returns a wait status, from which WEXITSTATUS takes the exit code.
            // Errors go to a file of their own, since standard output is the broken stream here.
            EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1) << command;
            std::ifstream said(folder_ / "err");
            const std::string text((std::istreambuf_iterator<char>(said)), {});
            EXPECT_NE(text.find("write error"), std::string::npos) << command;
        }
    }
}

// A FIFO is read once and its size taken from what came through it; an
// endless profile is refused, not read.
TEST_F(ToolTest, NoHangAndNoEndlessRead) {
    const fs::path fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = (folder_ / "out").string();
    // The writer runs in the background because opening a FIFO blocks until the other end is
    // opened too. Should the tool open it a second time, no writer would be left and it would
    // wait; timeout then ends it with a nonzero status, which fails the test.
    const std::string command = "(head -c 2048 /dev/zero | tr '\\0' a > '" + fifo.string() +
                                "' &); timeout 20 '" + NORBIX_TOOL_PATH + "' stats '" +
                                fifo.string() + "' > '" + out + "'";
    ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << command;
    std::ifstream result(out);
    const std::string rows((std::istreambuf_iterator<char>(result)), {});
    EXPECT_NE(rows.find("13\t2.00 KB"), std::string::npos) << rows;
    EXPECT_NE(rows.find("1\t2048\n"), std::string::npos) << rows;

    // /dev/zero has no end, so reading the profile up to its end would never return.
    const Outcome endless = RunTool({"highlight", "--profile", "/dev/zero", "-"}, "begin end.");
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.out, "");
    EXPECT_NE(endless.err.find("4096"), std::string::npos) << endless.err;
}

// Starts the executable through the shell instead of calling Run, so a program that cannot load
// its library fails here with a nonzero exit code.
TEST_F(ToolTest, TheBuiltProgramRunsWithItsLibrary) {
    const std::string input = Write("koi.txt", Sample("KOI8-R"));
    const std::string output = (folder_ / "out.txt").string();
    const std::string command =
        std::string("'") + NORBIX_TOOL_PATH + "' detect '" + input + "' > '" + output + "'";
    ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
    std::ifstream result(output);
    std::string line;
    std::getline(result, line);
    // std::getline drops the line feed that the in-process tests see after the name.
    EXPECT_EQ(line, "3 KOI8-R");
}

}  // namespace
