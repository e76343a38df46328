// The Object Pascal highlighter over a 5 MiB source file, against two
// highlighters of the system on the same file:
//   highlight --out-format=rtf --syntax=pas FILE
//   pygmentize -f rtf -l delphi FILE
// Goals: at least 50x faster than highlight and 100x faster than pygmentize.
// Also shows the time our RTF reader takes to read the result back.
//
// Usage: bench_pas_rtf [MiB [runs of each other program]]   (default 5 1)
// Exit status: 0 goals met, 2 goals missed, 1 the run itself failed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "syntax/qevPas.h"
#include "syntax/rtf_reader.h"

namespace {

using nbx::bench::Clock;
using nbx::bench::Seconds;

// Object Pascal units of ordinary shape: classes with fields and properties,
// methods with statements of every kind, comments of all three kinds, strings,
// character codes, numbers and now and then an asm block.
class SourceMaker {
  public:
    // The list holds 19 words, and Russian() draws its index below that same number. The
    // conversion to Windows-1251 comes before the split, so each word is already in the byte form
    // that goes into the generated text.
    SourceMaker() {
        // Russian words in Windows-1251 for comments and strings.
        russian_ = nbx::bench::SplitWords(nbx::bench::Win1251(
            "файл строка запись ошибка чтение поиск текст окно кнопка список "
            "значение размер счётчик перевод кодировка символ таблица шрифт цвет"));
    }

    // Adds whole units until the text has at least `size` bytes, then cuts it to exactly `size`.
    // The cut can fall anywhere, even inside a comment or a string, so the highlighters may meet
    // an unfinished token at the end.
    std::string Make(std::size_t size) {
        std::string text;
        text.reserve(size + 4096);
        while (text.size() < size) {
            AppendUnit(text);
        }
        // After the loop the text is at least this long, so the resize can only shorten it and
        // never pads it with zero bytes. main relies on the exact length when it prints the size
        // and works out the speed.
        text.resize(size);
        return text;
    }

  private:
    // Gives 0 to n - 1, both included, so n must be at least 1. Every call advances the generator:
    // adding, removing or moving a call changes all the text generated after it.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    // The 19 must match the number of words in the constructor: with fewer words the index could
    // run past the end, with more the last ones would never be drawn.
    const std::string& Russian() { return russian_[static_cast<std::size_t>(Pick(19))]; }
    std::string Name(const char* prefix) { return prefix + std::to_string(Pick(1000)); }

    void AppendUnit(std::string& t) {
        const std::string unit = Name("Unit");
        t += "unit " + unit + ";\r\n\r\n{ " + Russian() + " " + Russian() + " }\r\n\r\n";
        t += "interface\r\n\r\nuses\r\n  SysUtils, Classes, Windows;\r\n\r\n";
        // The digits are drawn from 100 to 999 and an F is put after them: a draw of 23 gives
        // $123F, a valid hexadecimal constant.
        t += "const\r\n  MaxCount = $" + std::to_string(100 + Pick(900)) + "F;\r\n";
        t += "  Caption = '" + Russian() + " " + Russian() + "';\r\n\r\ntype\r\n";
        // Two to four classes. The count is kept because the implementation part loops over the
        // same numbers, so that its TItem0, TItem1 and so on are the classes declared here.
        const int classes = 2 + Pick(3);
        for (int c = 0; c < classes; ++c) {
            AppendClass(t, c);
        }
        t += "implementation\r\n\r\n";
        for (int c = 0; c < classes; ++c) {
            const int methods = 3 + Pick(4);
            for (int m = 0; m < methods; ++m) {
                AppendMethod(t, c, m);
            }
        }
        t += "initialization\r\n  Counter := 0;\r\nend.\r\n\r\n";
    }

    void AppendClass(std::string& t, int c) {
        const std::string cls = "TItem" + std::to_string(c);
        t += "  " + cls + " = class(TObject)\r\n  private\r\n";
        // A // comment runs to the end of its line, so the line break after the Russian word is
        // needed: without it the next declaration would become part of the comment.
        t += "    FName: string;\r\n    FCount: Integer;\r\n    FRate: Double; // " + Russian() +
             "\r\n";
        t += "    procedure SetName(const Value: string);\r\n  public\r\n";
        t += "    constructor Create(AOwner: TComponent); override;\r\n";
        t += "    destructor Destroy; override;\r\n";
        t += "    function Find(const S: string; var Index: Integer): Boolean; virtual;\r\n";
        t += "    property Name: string read FName write SetName;\r\n";
        t += "    property Count: Integer read FCount write FCount default 0;\r\n  end;\r\n\r\n";
    }

    void AppendMethod(std::string& t, int c, int m) {
        const std::string cls = "TItem" + std::to_string(c);
        // This comment is spread over two lines, so a highlighter has to carry its comment state
        // across a line break.
        t += "(* " + Russian() + ": " + Russian() + "\r\n   " + Russian() + " *)\r\n";
        t += "function " + cls + ".Method" + std::to_string(m) +
             "(const S: string; N: Integer): Integer;\r\n";
        t += "var\r\n  I, J: Integer;\r\n  P: PChar;\r\nbegin\r\n  Result := 0;\r\n";
        const int statements = 4 + Pick(8);
        for (int s = 0; s < statements; ++s) {
            // Cases 0 to 5 and the default are equally likely. The default splits again, one in
            // four being an asm block, so about 1 statement in 28 is assembler and 3 in 28 are a
            // plain Inc.
            switch (Pick(7)) {
                case 0:
                    t += "  for I := 1 to Length(S) do\r\n    if S[I] in ['0'..'9'] then\r\n"
                         "      Inc(Result, Ord(S[I]) - Ord('0'));\r\n";
                    break;
                case 1:
                    t += "  if N > " + std::to_string(Pick(100)) + " then\r\n    raise " +
                         "Exception.Create('" + Russian() + " " + Russian() + "')\r\n  else\r\n" +
                         "    Result := N * 2.5e3 / (N + 1);\r\n";
                    break;
                case 2:
                    // The doubled quote stands for one quote inside the string, so the literal
                    // goes on to the quote after "s ". The codes #13#10 stand outside quotes, as
                    // tokens of their own.
                    t += "  S := S + #13#10 + '" + Russian() + "''s ' + IntToStr(N);\r\n";
                    break;
                case 3:
                    // The comment closes in the middle of the line and code follows at once, so
                    // the highlighter must return to ordinary code before the line ends.
                    t += "  { " + Russian() +
                         " } while (J < N) and not Assigned(P) do\r\n"
                         "  begin\r\n    J := J shl 1 + $FF;\r\n    P := @S[J];\r\n  end;\r\n";
                    break;
                case 4:
                    // In 1..9 two dots follow a digit directly, where a number such as the 2.5e3
                    // of case 1 has its decimal point.
                    t += "  case N of\r\n    0: Result := -1;\r\n    1..9: Result := N mod 3;\r\n"
                         "  else\r\n    Result := Find(S, J);\r\n  end;\r\n";
                    break;
                case 5:
                    t += "  try\r\n    FName := Copy(S, 1, N); // " + Russian() +
                         "\r\n  finally\r\n    FCount := FCount + 1;\r\n  end;\r\n";
                    break;
                default:
                    if (Pick(4) == 0) {
                        t += "  asm\r\n    mov eax, N\r\n    add eax, 1 { " + Russian() +
                             " }\r\n    mov @Result, eax\r\n  end;\r\n";
                    } else {
                        t += "  Inc(Result, " + std::to_string(Pick(100000)) + ");\r\n";
                    }
                    break;
            }
        }
        t += "end;\r\n\r\n";
    }

    std::vector<std::string> russian_;
    // The fixed seed makes runs with the same standard library work on the same text, so their
    // times can be compared.
    std::mt19937 random_{4242};
};

}  // namespace

int main(int argc, char** argv) {
    // strtol gives 0 for an argument that does not start with a number, so such input ends at the
    // usage message below along with zero and negative values.
    const long mib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 5;
    const long runs = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1;
    if (mib <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_pas_rtf [MiB [runs of each other program]]\n");
        return 1;
    }
    const std::size_t size = static_cast<std::size_t>(mib) << 20;

    nbx::bench::SetProgramName("bench_pas_rtf");
    nbx::bench::MakeTempDir("norbix-bench-XXXXXX");
    const char* file = nbx::bench::TempFile("/source.pas");

    const std::string source = SourceMaker().Make(size);
    // The other two programs read the source from this file, while ours gets the same bytes from
    // memory.
    nbx::bench::WriteNewFile(file, source);
    std::printf("file:        %s, %zu bytes of Object Pascal (Windows-1251)\n", file, size);

    // Ours: the text in memory to the RTF document in memory, as the editor
    // does it.
    // The median of the runs, and their range: on a loaded machine the best
    // run says little.
    std::vector<double> times;
    std::size_t rtfSize = 0;
    std::string rtf;
    for (int i = 0; i < 7; ++i) {
        // The clock covers building the converter, SetText and SaveToStream. It is read before the
        // result is moved out and before the converter is destroyed, so neither is counted.
        const Clock::time_point start = Clock::now();
        nbx::TqevPasRTF converter(0x000000, 0x800000, 0x808000, 0x000080);
        // No length is passed, so the text ends at its first zero byte; the generated source
        // contains none before its end.
        converter.SetText(source.c_str());
        std::string stream;
        converter.SaveToStream(stream);
        times.push_back(Seconds(start));
        // The size is taken before the move below, which leaves `stream` with unspecified
        // contents. The last run's RTF is kept for the reader.
        rtfSize = stream.size();
        rtf = std::move(stream);
    }
    const nbx::bench::Spread mine = nbx::bench::SpreadOf(times);
    const double ours = mine.median;
    std::vector<double> readerTimes;
    std::size_t runCount = 0;
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point start = Clock::now();
        const nbx::RtfDocument document = nbx::ReadRtf(rtf);
        readerTimes.push_back(Seconds(start));
        // Compared after the clock is read, so the check costs the reader nothing. A mismatch ends
        // the program before any speed is reported, so a fast but lossy conversion cannot meet the
        // goals.
        if (document.text != source) {
            nbx::bench::FailPlain("the RTF did not read back to the source");
        }
        runCount = document.runs.size();
    }

    const int other = static_cast<int>(runs);
    // These are wall times of whole processes, so starting the program and reading the file count
    // too, unlike in our own figure. A failed run ends the benchmark, so the ratios below rest on
    // completed runs.
    const nbx::bench::Spread highlight = nbx::bench::SpreadOfRuns(
        other, {{"highlight", "--out-format=rtf", "--syntax=pas", file}}, " (is it installed?)");
    const nbx::bench::Spread pygments = nbx::bench::SpreadOfRuns(
        other, {{"pygmentize", "-f", "rtf", "-l", "delphi", file}}, " (is it installed?)");
    // The source file has to stay until both programs have run; from here on only figures already
    // in memory are used.
    nbx::bench::RemoveTemp();

    // How many times longer the other program takes: 5 s against our 0.05 s gives 100, which meets
    // either goal.
    const double vsHighlight = highlight.median / ours;
    const double vsPygments = pygments.median / ours;
    // MB here means 1,000,000 bytes, while the argument counts MiB: 5 MiB are 5,242,880 bytes, and
    // in 0.05 s that prints as 105 MB/s.
    std::printf("TqevPasRTF:  %.4f s [%.4f-%.4f], %.0f MB/s, %zu bytes of RTF (median of %zu)\n",
                ours, mine.low, mine.high, static_cast<double>(size) / ours / 1e6, rtfSize,
                times.size());
    std::printf("ReadRtf:     %s, %zu runs, text read back unchanged (median of 3)\n",
                nbx::bench::SecondsText(nbx::bench::SpreadOf(readerTimes)).c_str(), runCount);
    std::printf("highlight:   %s (median of %d)\n", nbx::bench::SecondsText(highlight).c_str(),
                other);
    std::printf("pygmentize:  %s (median of %d)\n", nbx::bench::SecondsText(pygments).c_str(),
                other);
    // The goal is tested on the unrounded ratio, so 49.96 prints as 50.0 and still counts as
    // MISSED.
    std::printf("highlight / ours  = %.1f  (goal >= 50):  %s\n", vsHighlight,
                vsHighlight >= 50 ? "met" : "MISSED");
    std::printf("pygmentize / ours = %.1f  (goal >= 100): %s\n", vsPygments,
                vsPygments >= 100 ? "met" : "MISSED");
    // Both goals must hold for status 0; the comparisons repeat those printed above, so a changed
    // limit has to be changed in both places and in the printed goal.
    return vsHighlight >= 50 && vsPygments >= 100 ? 0 : 2;
}
