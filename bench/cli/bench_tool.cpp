// norbix-tool as a user runs it: the process started on a file, its output
// read from a pipe, against the system's programs doing the same kind of
// work on the same file. Wall time and the peak resident memory of each
// process; the commands compared with each other run in turns, N rounds,
// and each prints the median and the range of its rounds.
//
// Usage: bench_tool [--runs N] [--csv FILE] [--no-special] [--quick] MiB...
//                   (default 200; N 3 for ours, 1 for the slow peers;
//                   --quick leaves out the peers that take minutes; Pygments
//                   runs on the 5 MiB of Pascal only)
// Each figure is printed with the vector path norbix-tool takes (the best
// this processor has, or the one NORBIX_VECTOR_PATH names) and the
// processor's vector features.
// Needs norbix-tool beside this program; the peers iconv, cat, wc, sed,
// enca, uchardet, highlight and pygmentize on the PATH (a missing one is
// left out), and Debian's fpc-source for real Object Pascal sources.
// Exit status: 0 every goal met, 2 one missed, 1 the run itself failed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/bench_support.h"
#include "codepage/norbixcore/NorbixLib.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nbx::bench::Clock;
using nbx::bench::Seconds;

constexpr double kMemoryGoalMiB = 64;

struct Run {
    double seconds = -1;  // negative: could not run; else the median of the rounds
    double low = 0;       // the fastest and the slowest round
    double high = 0;
    double peakMiB = 0;
    std::uint64_t outputBytes = 0;
};

// Starts `argv` with `input` as standard input and a pipe as its output,
// reads the pipe to its end (or `limit` bytes, then closes it), and waits.
Run RunOnce(const std::vector<std::string>& argv, const char* input, std::uint64_t limit) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        nbx::bench::Fail("making a pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // GNU time measures the peak memory: a process started straight from
    // here would inherit this one's in the count the kernel keeps.
    static const std::string memoryFile = std::string(nbx::bench::TempFile("/peak.txt"));
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", memoryFile};
    timed.insert(timed.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (const std::string& a : timed) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    // The C locale for every peer, so that none pays for multibyte handling
    // the others skip.
    std::vector<char*> env;
    static char cLocale[] = "LC_ALL=C";
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "LC_", 3) != 0 && std::strncmp(*e, "LANG=", 5) != 0) {
            env.push_back(*e);
        }
    }
    env.push_back(cLocale);
    env.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    Run run;
    if (rc != 0) {
        ::close(pipeEnds[0]);
        return run;
    }
    static std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], buffer.data(), buffer.size());
        if (got <= 0) {
            break;
        }
        run.outputBytes += static_cast<std::uint64_t>(got);
        if (run.outputBytes >= limit) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = Seconds(start);
    const bool cut = run.outputBytes >= limit;
    if (!cut && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        return run;
    }
    run.seconds = seconds;
    run.low = run.high = seconds;
    const std::string peak = nbx::bench::ReadAll(memoryFile.c_str(), "reading the peak memory");
    // The last line: a killed process has "Command terminated..." first.
    const std::size_t line = peak.find_last_of('\n', peak.size() >= 2 ? peak.size() - 2 : 0);
    run.peakMiB = std::atof(peak.c_str() + (line == std::string::npos ? 0 : line + 1)) / 1024.0;
    return run;
}

// A command of a comparison; no argv for one that is left out.
struct Job {
    std::vector<std::string> argv;
    int runs = 1;
    const char* input = "/dev/null";
    std::uint64_t limit = UINT64_MAX;
};

// Runs the jobs in turns, round after round, so that a change in the
// machine's load falls on all of them alike; one Run a job with the median
// time and peak of its rounds and their range. A job that fails once is
// not run again and reports the failure.
std::vector<Run> Interleaved(const std::vector<Job>& jobs) {
    std::vector<std::vector<Run>> rounds(jobs.size());
    std::vector<bool> failed(jobs.size(), false);
    int most = 0;
    for (const Job& job : jobs) {
        most = std::max(most, job.runs);
    }
    for (int round = 0; round < most; ++round) {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (jobs[i].argv.empty() || failed[i] || round >= jobs[i].runs) {
                continue;
            }
            const Run run = RunOnce(jobs[i].argv, jobs[i].input, jobs[i].limit);
            failed[i] = run.seconds < 0;
            rounds[i].push_back(run);
        }
    }
    std::vector<Run> summaries(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].argv.empty() || failed[i]) {
            continue;
        }
        std::vector<Run>& runs = rounds[i];
        const auto middle = [&](auto field) {
            std::vector<double> values;
            for (const Run& run : runs) {
                values.push_back(run.*field);
            }
            std::sort(values.begin(), values.end());
            const std::size_t n = values.size();
            return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        };
        Run& summary = summaries[i];
        summary.seconds = middle(&Run::seconds);
        summary.peakMiB = middle(&Run::peakMiB);
        const auto [low, high] =
            std::minmax_element(runs.begin(), runs.end(),
                                [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
        summary.low = low->seconds;
        summary.high = high->seconds;
        summary.outputBytes = runs.front().outputBytes;
    }
    return summaries;
}

// One command alone.
Run Once(const std::vector<std::string>& argv, const char* input = "/dev/null",
         std::uint64_t limit = UINT64_MAX) {
    return Interleaved({{argv, 1, input, limit}}).front();
}

bool Installed(const char* program) {
    const std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Russian prose in Windows-1251: sentences of common words, lines of at most
// 72 columns, an empty line between paragraphs.
std::string Prose(std::size_t size, std::mt19937& random) {
    static const std::vector<std::string> words = nbx::bench::SplitWords(nbx::bench::Win1251(
        "и в не на что он с как а то все она так его но да ты к у же вы за бы по только её мне "
        "было вот от меня ещё нет о из ему теперь когда даже ну вдруг ли если уже или быть был "
        "него до вас нибудь опять уж вам ведь там потом себя ничего может они тут где есть надо "
        "город дорога письмо окно лес река подъезд объявление щука чаща южный фильм "
        "электрификация хозяйство въезд счастье шёл съешь мягкий Москва Россия Пётр Наталья"));
    std::string text;
    text.reserve(size + 128);
    std::size_t column = 0;
    int lines = 0;
    while (text.size() < size) {
        std::string word = words[random() % words.size()];
        if (random() % 9 == 0) {
            word += random() % 3 == 0 ? "." : ",";
        }
        if (column + 1 + word.size() > 72) {
            text += ++lines % 7 == 0 ? "\r\n\r\n" : "\r\n";
            column = 0;
        } else if (column != 0) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
    }
    text.resize(size);
    return text;
}

void WriteProse(const char* path, std::uint64_t size, bool koi8, bool oneLine) {
    const int fd = nbx::bench::CreateFile(path);
    std::mt19937 random(12345);
    for (std::uint64_t written = 0; written < size;) {
        const std::size_t block =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - written, 4 << 20));
        std::string text = Prose(block, random);
        if (oneLine) {
            std::replace(text.begin(), text.end(), '\r', ' ');
            std::replace(text.begin(), text.end(), '\n', ' ');
        }
        if (koi8) {
            text = nbx::lib::WinToKoi8(text);
        }
        nbx::bench::WriteAll(fd, text);
        written += block;
    }
    nbx::bench::CloseFile(fd);
}

void WriteBreaks(const char* path, std::uint64_t size) {
    const int fd = nbx::bench::CreateFile(path);
    const std::string block(4 << 20, '\n');
    for (std::uint64_t written = 0; written < size; written += block.size()) {
        nbx::bench::WriteAll(
            fd, std::string_view(block).substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                      size - written, block.size()))));
    }
    nbx::bench::CloseFile(fd);
}

// The Object Pascal units and include files of the Free Pascal RTL and
// packages, in name order, concatenated up to `size` bytes; false when the
// sources are not installed.
bool WritePascal(const char* path, std::uint64_t size) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const char* root : {"/usr/share/fpcsrc"}) {
        for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            const std::string path = it->path().string();
            if (it->is_regular_file() &&
                (path.find("/rtl/") != std::string::npos ||
                 path.find("/packages/") != std::string::npos) &&
                (name.ends_with(".pp") || name.ends_with(".pas") || name.ends_with(".inc"))) {
                files.push_back(it->path());
            }
        }
    }
    if (files.empty()) {
        return false;
    }
    std::sort(files.begin(), files.end());
    const int fd = nbx::bench::CreateFile(path);
    std::uint64_t written = 0;
    for (std::size_t i = 0; written < size; i = (i + 1) % files.size()) {
        std::string text = nbx::bench::ReadAll(files[i].c_str(), "reading a Pascal source");
        text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(text.size(), size - written)));
        nbx::bench::WriteAll(fd, text);
        written += text.size();
    }
    nbx::bench::CloseFile(fd);
    return true;
}

FILE* g_csv = nullptr;
bool g_allMet = true;
// The path norbix-tool takes and what the processor has, beside each figure.
std::string g_path;

void Report(const char* task, std::uint64_t mib, const char* program, const Run& run) {
    if (run.seconds < 0) {
        std::printf("  %-12s %-30s failed or missing\n", task, program);
        return;
    }
    std::printf("  %-12s %-30s %8.3f s [%.3f-%.3f] %8.1f MiB  [%s]\n", task, program, run.seconds,
                run.low, run.high, run.peakMiB, g_path.c_str());
    if (g_csv != nullptr) {
        std::fprintf(g_csv, "%llu,%s,%s,%.4f,%.4f,%.4f,%.1f,%s\n",
                     static_cast<unsigned long long>(mib), task, program, run.seconds, run.low,
                     run.high, run.peakMiB, g_path.c_str());
    }
}

// "ratio (goal): met" for a ratio that must be at least or at most `goal`.
// A goal set for big files only is shown on small ones without counting.
void Goal(const char* what, double ratio, bool atLeast, double goal, bool counts = true) {
    if (ratio <= 0) {
        std::printf("  goal %-44s not measured\n", what);
        return;
    }
    const bool met = atLeast ? ratio >= goal : ratio <= goal;
    if (counts) {
        g_allMet &= met;
    }
    std::printf("  goal %-44s %7.2f (%s %g): %s  [%s]\n", what, ratio, atLeast ? ">=" : "<=", goal,
                !counts ? "set for 100 MiB and more, not counted here"
                : met   ? "met"
                        : "MISSED",
                g_path.c_str());
}

void MemoryGoal(const char* what, const Run& run) {
    if (run.seconds < 0) {
        g_allMet = false;
        std::printf("  goal %-44s FAILED to run\n", what);
        return;
    }
    Goal(what, run.peakMiB, false, kMemoryGoalMiB);
}

double Ratio(const Run& a, const Run& b) {
    return a.seconds > 0 && b.seconds > 0 ? a.seconds / b.seconds : -1;
}

// Megabytes (10^6 bytes) a second of `bytes` of input.
double Rate(std::uint64_t bytes, const Run& run) {
    return run.seconds > 0 ? static_cast<double>(bytes) / 1e6 / run.seconds : -1;
}

// The same text as UTF-8, by iconv; false when iconv failed.
bool WriteUtf8(const char* from, const char* to) {
    const std::string command =
        std::string("iconv -f CP1251 -t UTF-8 '") + from + "' > '" + to + "'";
    return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    nbx::bench::SetProgramName("bench_tool");
    int baseRuns = 3;
    bool special = true;
    bool quick = false;
    std::vector<std::uint64_t> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            baseRuns = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--csv" && i + 1 < argc) {
            g_csv = std::fopen(argv[++i], "a");
            if (g_csv == nullptr) {
                nbx::bench::Fail("opening the CSV file");
            }
        } else if (arg == "--no-special") {
            special = false;
        } else if (arg == "--quick") {
            quick = true;
        } else if (std::atol(arg.c_str()) > 0) {
            sizes.push_back(static_cast<std::uint64_t>(std::atol(arg.c_str())));
        } else {
            std::fprintf(
                stderr,
                "usage: bench_tool [--runs N] [--csv FILE] [--no-special] [--quick] MiB...\n");
            return 1;
        }
    }
    if (sizes.empty()) {
        sizes.push_back(200);
    }
    const std::string tool =
        (fs::canonical("/proc/self/exe").parent_path() / "norbix-tool").string();
    if (!fs::exists(tool)) {
        nbx::bench::FailPlain("norbix-tool is not built beside bench_tool");
    }
    nbx::bench::MakeTempDir("norbix-bench-XXXXXX");
    g_path = nbx::bench::VectorPathLine();
    std::printf("vector path of norbix-tool: %s\n", g_path.c_str());

    for (const std::uint64_t mib : sizes) {
        const std::uint64_t size = mib << 20;
        // Small files take milliseconds: more rounds, for a steadier median.
        const int runs = mib <= 10 ? baseRuns + 2 : baseRuns;
        const char* koi = nbx::bench::TempFile("/prose.koi8");
        const char* win = nbx::bench::TempFile("/prose.win");
        const char* pas = nbx::bench::TempFile("/source.pas");
        const char* utf8 = nbx::bench::TempFile("/prose.utf8");
        WriteProse(koi, size, true, false);
        WriteProse(win, size, false, false);
        const bool haveUtf8 = WriteUtf8(win, utf8);
        std::printf("%llu MiB of Russian prose (KOI8-R and Windows-1251)\n",
                    static_cast<unsigned long long>(mib));

        const std::vector<Run> reading =
            Interleaved({{{"cat", win}, runs},
                         {{tool, "convert", "--from", "koi", "--to", "win", koi}, runs},
                         {{"iconv", "-f", "KOI8-R", "-t", "CP1251", koi}, std::min(runs, 3)}});
        const Run& cat = reading[0];
        const Run& convert = reading[1];
        const Run& iconv = reading[2];
        Report("read", mib, "cat", cat);
        Report("convert", mib, "norbix-tool convert", convert);
        Report("convert", mib, "iconv", iconv);
        // Process start weighs more than the work on small files.
        const bool big = mib >= 100;
        Goal("convert: iconv / norbix-tool", Ratio(iconv, convert), true, 10, big);
        Goal("convert: norbix-tool / cat", Ratio(convert, cat), false, 2, big);
        MemoryGoal("convert: peak MiB", convert);

        if (haveUtf8) {
            const std::vector<Run> unicode =
                Interleaved({{{tool, "convert", "--from", "utf8", "--to", "win", utf8}, runs},
                             {{"iconv", "-f", "UTF-8", "-t", "CP1251", utf8}, std::min(runs, 3)},
                             {{tool, "convert", "--from", "win", "--to", "utf8", win}, runs},
                             {{"iconv", "-f", "CP1251", "-t", "UTF-8", win}, std::min(runs, 3)}});
            const Run& fromUtf8 = unicode[0];
            const Run& iconvFromUtf8 = unicode[1];
            const Run& toUtf8 = unicode[2];
            const Run& iconvToUtf8 = unicode[3];
            Report("utf8 to win", mib, "norbix-tool convert", fromUtf8);
            Report("utf8 to win", mib, "iconv", iconvFromUtf8);
            Report("win to utf8", mib, "norbix-tool convert", toUtf8);
            Report("win to utf8", mib, "iconv", iconvToUtf8);
            Goal("convert from UTF-8: iconv / norbix-tool", Ratio(iconvFromUtf8, fromUtf8), true, 5,
                 big);
            Goal("convert to UTF-8: iconv / norbix-tool", Ratio(iconvToUtf8, toUtf8), true, 5, big);
            MemoryGoal("convert from UTF-8: peak MiB", fromUtf8);
        }

        const std::vector<Run> detecting = Interleaved(
            {{{tool, "detect", koi}, runs},
             {Installed("enca") ? std::vector<std::string>{"enca", "-L", "ru", koi}
                                : std::vector<std::string>{},
              std::min(runs, 3)},
             {Installed("uchardet") && !quick ? std::vector<std::string>{"uchardet", koi}
                                              : std::vector<std::string>{},
              std::min(runs, 2)}});
        const Run& detect = detecting[0];
        Report("detect", mib, "norbix-tool detect", detect);
        for (std::size_t i = 1; i < detecting.size(); ++i) {
            if (detecting[i].seconds >= 0) {
                Report("detect", mib, i == 1 ? "enca" : "uchardet", detecting[i]);
            }
        }
        Goal("detect: norbix-tool / cat", Ratio(detect, cat), false, 2, big);
        MemoryGoal("detect: peak MiB", detect);
        const std::vector<Run> thoroughRuns =
            Interleaved({{{tool, "detect", "--thorough", koi}, runs},
                         {{tool, "detect", "--thorough", win}, runs}});
        for (const char* file : {koi, win}) {
            const bool isKoi = file == koi;
            const Run& thorough = thoroughRuns[isKoi ? 0 : 1];
            Report(isKoi ? "thorough koi" : "thorough win", mib, "norbix-tool detect --thorough",
                   thorough);
            Goal(
                isKoi ? "detect --thorough, KOI8-R: MB/s" : "detect --thorough, Windows-1251: MB/s",
                Rate(size, thorough), true, 500, big);
        }

        const std::vector<Run> counting = Interleaved({{{"wc", "-lwm", win}, runs},
                                                       {{"sed", "s/$/ /", win}, std::min(runs, 3)},
                                                       {{tool, "translit", "lat", win}, runs},
                                                       {{tool, "unwrap", win}, runs},
                                                       {{tool, "stats", win}, runs}});
        const Run& wc = counting[0];
        Report("count", mib, "wc -lwm", wc);
        Report("lines", mib, "sed 's/$/ /'", counting[1]);
        const Run& translit = counting[2];
        Report("translit", mib, "norbix-tool translit", translit);
        MemoryGoal("translit: peak MiB", translit);
        for (const char* command : {"unwrap", "stats"}) {
            const Run& run = counting[command == std::string("unwrap") ? 3 : 4];
            Report(command, mib, (std::string("norbix-tool ") + command).c_str(), run);
            Goal((std::string(command) + ": norbix-tool / cat").c_str(), Ratio(run, cat), false,
                 command == std::string("stats") ? 2 : 3, command == std::string("unwrap") || big);
            Goal((std::string(command) + ": norbix-tool / wc -lwm").c_str(), Ratio(run, wc), false,
                 1);
            MemoryGoal((std::string(command) + ": peak MiB").c_str(), run);
        }

        // Real sources, at the sizes the goals name: 5 MiB beside the small
        // texts, 50 MiB beside the big ones, each once.
        const std::uint64_t pascalMiB = mib <= 10 ? 5 : 50;
        static std::vector<std::uint64_t> pascalDone;
        const bool measured =
            std::find(pascalDone.begin(), pascalDone.end(), pascalMiB) != pascalDone.end();
        if (!measured && WritePascal(pas, pascalMiB << 20)) {
            pascalDone.push_back(pascalMiB);
            std::printf("%llu MiB of Object Pascal: the Free Pascal RTL and packages\n",
                        static_cast<unsigned long long>(pascalMiB));
            const int peerRuns = pascalMiB <= 5 ? std::min(runs, 3) : 1;
            const auto peer = [&](const char* name, std::vector<std::string> argv) {
                return Installed(name) && !quick ? argv : std::vector<std::string>{};
            };
            const std::vector<Run> highlighting = Interleaved(
                {{{tool, "highlight", pas}, runs},
                 {peer("highlight", {"highlight", "--out-format=rtf", "--syntax=pas", pas}),
                  peerRuns},
                 // Pygments on 50 MiB takes minutes; its ratio is the same at 5.
                 {pascalMiB <= 5
                      ? peer("pygmentize", {"pygmentize", "-f", "rtf", "-l", "delphi", pas})
                      : std::vector<std::string>{},
                  peerRuns}});
            const Run& ours = highlighting[0];
            const Run& highlight = highlighting[1];
            const Run& pygments = highlighting[2];
            Report("highlight", pascalMiB, "norbix-tool highlight", ours);
            Report("highlight", pascalMiB, "highlight --out-format=rtf", highlight);
            Report("highlight", pascalMiB, "pygmentize -f rtf", pygments);
            Goal("highlight (Free Pascal): highlight / ours", Ratio(highlight, ours), true, 50);
            Goal("highlight (Free Pascal): pygmentize / ours", Ratio(pygments, ours), true, 100);
            Goal("highlight (Free Pascal): MB/s", Rate(pascalMiB << 20, ours), true, 150,
                 pascalMiB >= 50);
            MemoryGoal("highlight: peak MiB", ours);
        } else if (!measured) {
            std::printf("  highlight: the Free Pascal sources (fpc-source) are not installed\n");
        }
        for (const char* file : {koi, win, pas, utf8}) {
            nbx::bench::RemoveTempFile(file);
        }
        std::fflush(stdout);
    }

    if (special) {
        // The inputs that grew the memory of the whole-file reading.
        std::printf("special inputs, peak memory\n");
        const char* odd = nbx::bench::TempFile("/line.txt");
        WriteProse(odd, std::uint64_t{200} << 20, false, true);
        for (const char* command : {"stats", "unwrap", "highlight", "translit"}) {
            std::vector<std::string> argv = {tool, command, odd};
            if (command == std::string("translit")) {
                argv = {tool, command, "lat", odd};
            }
            const Run run = Once(argv);
            Report((std::string(command) + "/line").c_str(), 200, "one 200 MiB line", run);
            MemoryGoal((std::string(command) + ", one 200 MiB line: peak MiB").c_str(), run);
        }
        nbx::bench::RemoveTempFile(odd);
        odd = nbx::bench::TempFile("/breaks.txt");
        WriteBreaks(odd, std::uint64_t{100} << 20);
        for (const char* command : {"stats", "unwrap", "highlight", "detect"}) {
            const Run run = Once({tool, command, odd});
            Report((std::string(command) + "/breaks").c_str(), 100, "100 MiB of line breaks", run);
            MemoryGoal((std::string(command) + ", 100 MiB of line breaks: peak MiB").c_str(), run);
        }
        // Endless input: the first GiB of output, then the pipe is closed.
        const std::uint64_t gib = std::uint64_t{1} << 30;
        const Run zeroConvert =
            Once({tool, "convert", "--from", "dos", "--to", "koi", "-"}, "/dev/zero", gib);
        Report("convert/zero", 1024, "/dev/zero (first GiB)", zeroConvert);
        MemoryGoal("convert, /dev/zero: peak MiB", zeroConvert);
        const Run zeroTranslit = Once({tool, "translit", "rus", "-"}, "/dev/zero", gib);
        Report("translit/zero", 1024, "/dev/zero (first GiB)", zeroTranslit);
        MemoryGoal("translit, /dev/zero: peak MiB", zeroTranslit);
    }
    nbx::bench::RemoveTemp();
    if (g_csv != nullptr) {
        std::fclose(g_csv);
    }
    std::printf("%s\n", g_allMet ? "all goals met" : "some goals MISSED");
    return g_allMet ? 0 : 2;
}
