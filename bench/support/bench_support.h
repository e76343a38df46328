// Helpers shared by the benchmark programs. A failure ends the program with
// exit status 1 after removing the temporary folder, so that a benchmark's
// own code reads as the measurement only.
#pragma once

#include <fcntl.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nbx::bench {

using Clock = std::chrono::steady_clock;

// Seconds since `start`.
double Seconds(Clock::time_point start);

// The name put before every message ("name: ..."); set it first.
void SetProgramName(const char* name);

// "name: what: <errno's text>" on standard error, the temporary folder
// removed, exit status 1.
[[noreturn]] void Fail(const char* what);
// The same without errno's text.
[[noreturn]] void FailPlain(const char* what);

// Makes a fresh directory `pattern` (ending in XXXXXX) under $TMPDIR, or /tmp
// when that is unset or empty, and from then on removes it and its files on
// every way out, SIGINT and SIGTERM included. Returns its path.
const char* MakeTempDir(const char* pattern);
// The path of `name` (such as "/text.txt") in that directory; the file is
// removed with it. At most six.
const char* TempFile(std::string_view name);
// Removes one of those files now; it is no longer removed at the end.
void RemoveTempFile(const char* path);
// Removes the files and the directory (async-signal-safe; a second call
// does nothing).
void RemoveTemp();

// A new file, created exclusively, mode 0600; fails "creating the test file".
int CreateFile(const char* path);
// All of `data`; fails "writing the test file".
void WriteAll(int fd, std::string_view data);
// Fails "closing the test file".
void CloseFile(int fd);
// CreateFile, WriteAll and CloseFile.
void WriteNewFile(const char* path, std::string_view data);
// The whole file; fails with `what`.
std::string ReadAll(const char* path, const char* what);

// An external command, run without a shell.
struct Command {
    std::vector<const char*> argv;
    const char* output = "/dev/null";  // opened as its standard output
    int outputFlags = O_WRONLY;
    char* const* env = nullptr;  // nullptr: this process's environment
};
// The command's wall time, or a negative value when it could not start or
// did not exit with status 0.
double TimeCommand(const Command& command);

// The median of interleaved rounds and their range: what every benchmark
// prints, so that one lucky or unlucky round on a shared machine moves
// nothing.
struct Spread {
    double median = -1;  // negative: nothing measured
    double low = 0;
    double high = 0;
};
Spread SpreadOf(std::vector<double> values);
// "0.123 s [0.110-0.140]"
std::string SecondsText(const Spread& spread);
// The spread of `runs` runs of `command`; a failed run ends the program:
// "`argv[0]` failed" and `note`.
Spread SpreadOfRuns(int runs, const Command& command, const char* note = "");

// Runs `measure` in a child process, so that each measurement starts on a
// fresh heap and its peak memory is its own; the child's exit status (1 when
// it did not exit).
int InChild(const std::function<int()>& measure);

// Kilobytes of a line of /proc/self/status ("VmRSS:", "VmHWM:"); -1 when
// it is missing.
long StatusKb(const char* key);

// The vector path the byte scans take and what the processor has, as
// "avx2; has ssse3 popcnt avx2", printed beside each figure.
std::string VectorPathLine();

// UTF-8 text in the program's code page, Windows-1251; what it lacks, and
// malformed UTF-8, becomes '?'.
std::string Win1251(std::string_view utf8);
// The words of `text` between single spaces.
std::vector<std::string> SplitWords(std::string_view text);
// A paragraph ending in CR LF broken between words into CR LF lines of at
// most `columns` characters (a longer word stands alone).
std::string BrokenIntoLines(std::string_view paragraph, std::size_t columns);

}  // namespace nbx::bench
