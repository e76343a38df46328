/*
 * Gives the benchmarks their temporary files, child processes, timings, memory figures and sample
 * text. The temporary directory and the file paths inside it sit in static buffers shared by the
 * helpers that hand out paths, the cleanup, the error exits and the signal handler. MakeTempDir
 * has to come before TempFile, which only reserves a path for CreateFile to create later. Errors
 * that end the run go through Fail or FailPlain, which clean up and exit with 1, while TimeCommand
 * reports failure to its caller as -1.
 */
#include "bench/support/bench_support.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/utf8_text.h"
#include "platform/vector_path.h"

extern char** environ;

namespace nbx::bench {

namespace {

const char* g_program = "bench";

// Fixed buffers, so that the signal handler reads them without allocating.
constexpr std::size_t kPathSize = 4096;
constexpr int kMaxFiles = 6;
char g_dir[kPathSize];
// An empty first byte marks a free slot, and in g_dir it means there is no directory. Static
// storage starts zeroed, so cleanup may run before anything is set up.
char g_files[kMaxFiles][kPathSize];

void OnSignal(int number) {
    RemoveTemp();  // unlink and rmdir are async-signal-safe
    // _exit skips atexit handlers and stdio flushing, which must not run inside a signal handler.
    // The status follows the shell's convention: SIGINT, number 2, gives 130.
    _exit(128 + number);
}

}  // namespace

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Keeps the pointer, not a copy, so the name must outlive every later error message.
void SetProgramName(const char* name) {
    g_program = name;
}

// Call it straight after the failing call: errno is turned into text before the cleanup, whose own
// calls may change it.
void Fail(const char* what) {
    std::fprintf(stderr, "%s: %s: %s\n", g_program, what, std::strerror(errno));
    RemoveTemp();
    std::exit(1);
}

void FailPlain(const char* what) {
    std::fprintf(stderr, "%s: %s\n", g_program, what);
    RemoveTemp();
    std::exit(1);
}

// The pattern must end in XXXXXX, which mkdtemp replaces in place inside g_dir.
const char* MakeTempDir(const char* pattern) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + pattern;
    // Room left for the files' names.
    if (dir.size() + 64 >= kPathSize) {
        FailPlain("TMPDIR is too long");
    }
    std::memcpy(g_dir, dir.c_str(), dir.size() + 1);
    if (mkdtemp(g_dir) == nullptr) {
        // No directory was made, so the mark is cleared before Fail's cleanup looks at it.
        g_dir[0] = '\0';
        Fail("creating the temporary directory");
    }
    ::signal(SIGINT, OnSignal);
    ::signal(SIGTERM, OnSignal);
    return g_dir;
}

// The name is joined on as it stands, so it brings its own leading slash. The pointer returned
// leads into g_files and stays valid; the slot is taken until the file is removed.
const char* TempFile(std::string_view name) {
    const std::size_t dirLength = std::strlen(g_dir);
    if (dirLength == 0 || dirLength + name.size() >= kPathSize) {
        FailPlain("no room for a temporary file's name");
    }
    for (char* path : g_files) {
        if (path[0] == '\0') {
            std::memcpy(path, g_dir, dirLength);
            std::memcpy(path + dirLength, name.data(), name.size());
            path[dirLength + name.size()] = '\0';
            return path;
        }
    }
    FailPlain("too many temporary files");
}

// Finds the slot by address, not by spelling, so it needs the very pointer TempFile returned.
void RemoveTempFile(const char* path) {
    for (char* file : g_files) {
        if (file == path && file[0] != '\0') {
            unlink(file);
            file[0] = '\0';
        }
    }
}

// Files go first because rmdir removes only an empty directory. Clearing each mark makes a
// repeated call harmless.
void RemoveTemp() {
    for (char* file : g_files) {
        if (file[0] != '\0') {
            unlink(file);
            file[0] = '\0';
        }
    }
    if (g_dir[0] != '\0') {
        rmdir(g_dir);
        g_dir[0] = '\0';
    }
}

int CreateFile(const char* path) {
    // O_EXCL makes an existing file an error, so an earlier one must be unlinked first. O_CLOEXEC
    // keeps the descriptor out of commands started meanwhile.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        Fail("creating the test file");
    }
    return fd;
}

void WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("writing the test file");
        }
        // write may accept only part: if 4 of 10 bytes go out, the next round offers the other 6.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void CloseFile(int fd) {
    // Some file systems report a failed write only at close, so the result counts.
    if (close(fd) != 0) {
        Fail("closing the test file");
    }
}

void WriteNewFile(const char* path, std::string_view data) {
    const int fd = CreateFile(path);
    WriteAll(fd, data);
    CloseFile(fd);
}

std::string ReadAll(const char* path, const char* what) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        Fail(what);
    }
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of file before the size fstat gave also fails, rather than leaving zero bytes at the
        // end of the text.
        if (n <= 0) {
            Fail(what);
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return data;
}

// The time covers starting the command and waiting for its end. An empty argv, a failed start or
// wait, a nonzero exit status and death by signal all give -1.
double TimeCommand(const Command& command) {
    if (command.argv.empty()) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, command.output, command.outputFlags,
                                     0600);
    std::vector<char*> args;
    for (const char* a : command.argv) {
        args.push_back(const_cast<char*>(a));
    }
    args.push_back(nullptr);
    char* const* env = command.env != nullptr ? command.env : environ;
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawnp returns its error code instead of setting errno.
        errno = rc;
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    const double seconds = Seconds(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Sorts its own copy. For 3, 1, 2, 10 the median is (2 + 3) / 2 = 2.5, with low 1 and high 10; no
// values give a default Spread.
Spread SpreadOf(std::vector<double> values) {
    Spread spread;
    if (values.empty()) {
        return spread;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    spread.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    spread.low = values.front();
    spread.high = values.back();
    return spread;
}

std::string SecondsText(const Spread& spread) {
    char text[80];
    std::snprintf(text, sizeof text, "%.3f s [%.3f-%.3f]", spread.median, spread.low, spread.high);
    return text;
}

// One failed run ends the whole program. The note follows "failed" directly, so it must bring its
// own space or punctuation.
Spread SpreadOfRuns(int runs, const Command& command, const char* note) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double t = TimeCommand(command);
        if (t < 0) {
            const std::string what =
                "`" + std::string(command.argv.empty() ? "" : command.argv[0]) + "` failed" + note;
            FailPlain(what.c_str());
        }
        times.push_back(t);
    }
    return SpreadOf(std::move(times));
}

int InChild(const std::function<int()>& measure) {
    const pid_t child = fork();
    if (child < 0) {
        Fail("fork");
    }
    if (child == 0) {
        // _exit keeps the child from flushing output buffered before the fork a second time, so
        // measure must flush what it prints itself.
        _exit(measure());
    }
    int result = 0;
    if (waitpid(child, &result, 0) < 0) {
        Fail("waitpid");
    }
    // A child killed by a signal counts as 1, the same as a run that failed.
    return WIFEXITED(result) ? WEXITSTATUS(result) : 1;
}

// The key includes the colon. From "VmRSS:    5120 kB", stol skips the blanks and stops at the
// unit, giving 5120; a key not found gives -1.
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, length, key) == 0) {
            return std::stol(line.substr(length));
        }
    }
    return -1;
}

std::string Win1251(std::string_view utf8) {
    return nbx::Utf8ToAnsiReplacing(utf8);
}

std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        // Without a further space, min turns npos into the end of the text. Two spaces in a row
        // yield an empty word, but one at the very end yields none.
        const std::size_t space = std::min(text.find(' ', at), text.size());
        words.emplace_back(text.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

std::string VectorPathLine() {
    std::string features;
#ifdef NBX_X86_VECTORS
    // The builtin takes only literals.
    const std::pair<bool, const char*> known[] = {
        {__builtin_cpu_supports("ssse3") != 0, "ssse3"},
        {__builtin_cpu_supports("popcnt") != 0, "popcnt"},
        {__builtin_cpu_supports("avx2") != 0, "avx2"},
        {__builtin_cpu_supports("avx512bw") != 0, "avx512bw"},
        {__builtin_cpu_supports("avx512vbmi") != 0, "avx512vbmi"},
    };
    for (const auto& [has, feature] : known) {
        if (has) {
            features += features.empty() ? "" : " ";
            features += feature;
        }
    }
#endif
    return std::string(VectorPathName(ActiveVectorPath())) + "; has " +
           (features.empty() ? "none" : features);
}

// The last two bytes are dropped as the paragraph's own line break. Columns are counted in bytes,
// without the break: at 10, "aaaa bbbbb cc" becomes "aaaa bbbbb" and "cc", as 4 + 1 + 5 still
// fits. A longer word gets a line to itself, uncut.
std::string BrokenIntoLines(std::string_view paragraph, std::size_t columns) {
    std::string text;
    std::string line;
    for (const std::string& word : SplitWords(paragraph.substr(0, paragraph.size() - 2))) {
        if (!line.empty() && line.size() + 1 + word.size() > columns) {
            text += line + "\r\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return text + line + "\r\n";
}

}  // namespace nbx::bench
