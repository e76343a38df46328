// Replace All of "a" by "b" with 1 000 000 occurrences in a 10 MiB text,
// against `sed 's/a/b/g'` on the same text in a file. Goal: at most 3x sed.
//
// Usage: bench_replace_all
// Exit status: 0 goal met, 2 goal missed, 1 the run itself failed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tools/text_search.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kTextSize = 10u << 20;
constexpr std::size_t kOccurrences = 1'000'000;
constexpr int kRuns = 5;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The temporary directory and its files, removed on every way out.
char g_dir[4096];
char g_input[4096];
char g_output[4096];

void Remove() {
    for (const char* file : {g_input, g_output}) {
        if (file[0] != '\0') {
            unlink(file);
        }
    }
    if (g_dir[0] != '\0') {
        rmdir(g_dir);
    }
}

void OnSignal(int number) {
    Remove();  // unlink and rmdir are async-signal-safe
    _exit(128 + number);
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_replace_all: %s: %s\n", what, std::strerror(errno));
    Remove();
    std::exit(1);
}

[[noreturn]] void FailPlain(const char* what) {
    std::fprintf(stderr, "bench_replace_all: %s\n", what);
    Remove();
    std::exit(1);
}

// A file in the temporary directory; the length was checked against
// g_dir's when the directory's name was made.
void SetPath(char (&path)[4096], std::string_view name) {
    const std::size_t dirLength = std::strlen(g_dir);
    std::memcpy(path, g_dir, dirLength);
    std::memcpy(path + dirLength, name.data(), name.size());
    path[dirLength + name.size()] = '\0';
}

// Russian words in Windows-1251 (by arithmetic on their UTF-8 form) and Latin
// words, none with a Latin "a" or "A": those are placed afterwards, exactly
// kOccurrences of them, so that the text has no other occurrence of any case.
std::string Win1251(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            continue;
        }
        const unsigned code = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
        out += static_cast<char>(code == 0x451 ? 0xB8 : code == 0x401 ? 0xA8 : code - 0x410 + 0xC0);
    }
    return out;
}

constexpr const char* kWords =
    "в старинном доме на окраине города жила семья каждое утро отец уходил завод "
    "мать готовила завтрак дети спешили школу по вечерам вся собиралась за большим "
    "столом пила чай с вареньем слушала как бабушка рассказывает о войне ёлку "
    "the quick brown fox jumps over idle dog index count buffer editor window "
    "text line word Moscow Omsk Peter 1984 2024 - , . ! ?";

std::string MakeText(std::mt19937& random) {
    std::vector<std::string> words;
    const std::string all = Win1251(kWords);
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t space = std::min(all.find(' ', at), all.size());
        words.push_back(all.substr(at, space - at));
        at = space + 1;
    }
    std::string text;
    text.reserve(kTextSize + 128);
    std::size_t column = 0;
    while (text.size() < kTextSize) {
        const std::string& word = words[random() % words.size()];
        if (column + 1 + word.size() > 72) {
            text += "\r\n";
            column = 0;
        } else if (column != 0) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
    }
    text.resize(kTextSize);
    if (text.back() == '\r') {
        text.back() = '.';
    }

    // Exactly kOccurrences "a" on bytes other than line breaks, chosen by
    // selection sampling.
    std::size_t eligible = 0;
    for (const char c : text) {
        eligible += c != '\r' && c != '\n';
    }
    std::size_t needed = kOccurrences;
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            continue;
        }
        if (std::uniform_int_distribution<std::size_t>(0, eligible - 1)(random) < needed) {
            c = 'a';
            --needed;
        }
        --eligible;
    }
    return text;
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
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string ReadAll(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        Fail("reading sed's output");
    }
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Fail("reading sed's output");
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return data;
}

// sed runs in the C locale: its quickest, and byte for byte like ours.
std::vector<char*> CLocaleEnvironment() {
    static std::string cLocale = "LC_ALL=C";
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "LC_", 3) != 0 && std::strncmp(*e, "LANG", 4) != 0) {
            env.push_back(*e);
        }
    }
    env.push_back(cLocale.data());
    env.push_back(nullptr);
    return env;
}

// Runs sed on the input with standard output to `output`, no shell
// involved; the wall time, or a negative value when it failed.
double TimeSed(const char* output, int flags) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, flags, 0600);
    const char* argv[] = {"sed", "s/a/b/g", g_input, nullptr};
    std::vector<char*> env = CLocaleEnvironment();
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int rc =
        posix_spawnp(&pid, "sed", &actions, nullptr, const_cast<char**>(argv), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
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

// The editor as a plain string, so that the command's own work is timed:
// one copy of the text out, one pass, one whole text back.
class StringEditor : public nbx::SearchTarget {
  public:
    explicit StringEditor(std::string text) : text_(std::move(text)) {}
    std::string Text() const override { return text_; }
    std::size_t SelectionStart() const override { return selection_.start; }
    void SetSelection(nbx::Selection selection) override { selection_ = selection; }
    void ReplaceSelection(std::string_view bytes) override {
        text_.replace(selection_.start, selection_.length, bytes);
        selection_ = {selection_.start + bytes.size(), 0};
    }
    void SetText(std::string_view bytes) override { text_ = bytes; }
    void ShowEndOfDocument() override {}
    const std::string& text() const { return text_; }

  private:
    std::string text_;
    nbx::Selection selection_;
};

}  // namespace

int main() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/norbix-bench-XXXXXX";
    if (dir.size() + 16 >= sizeof g_dir) {
        FailPlain("TMPDIR is too long");
    }
    std::memcpy(g_dir, dir.c_str(), dir.size() + 1);
    if (mkdtemp(g_dir) == nullptr) {
        g_dir[0] = '\0';
        Fail("creating the temporary directory");
    }
    ::signal(SIGINT, OnSignal);
    ::signal(SIGTERM, OnSignal);
    SetPath(g_input, "/text.txt");

    std::mt19937 random(12345);
    const std::string text = MakeText(random);
    {
        const int fd = open(g_input, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            Fail("creating the test file");
        }
        WriteAll(fd, text);
        if (close(fd) != 0) {
            Fail("closing the test file");
        }
    }
    std::printf("text:        %s, %zu bytes, %zu occurrences of \"a\"\n", g_input, text.size(),
                kOccurrences);

    // sed's result once into a file, to check ours against it.
    SetPath(g_output, "/sed.txt");
    if (TimeSed(g_output, O_WRONLY | O_CREAT | O_EXCL) < 0) {
        FailPlain("`sed s/a/b/g` failed");
    }
    const std::string sedResult = ReadAll(g_output);
    unlink(g_output);
    g_output[0] = '\0';

    double sed = -1;
    for (int i = 0; i < kRuns; ++i) {
        const double t = TimeSed("/dev/null", O_WRONLY);
        if (t < 0) {
            FailPlain("`sed s/a/b/g` failed");
        }
        sed = sed < 0 ? t : std::min(sed, t);
    }

    struct Variant {
        const char* name;
        nbx::SearchOptions options;
        double best = -1;
    };
    Variant variants[] = {{"any case", {.matchCase = false}}, {"match case", {.matchCase = true}}};
    for (Variant& v : variants) {
        for (int i = 0; i < kRuns; ++i) {
            const Clock::time_point start = Clock::now();
            const nbx::ReplaceAllResult result = nbx::ReplaceAll(text, 0, "a", "b", v.options);
            const double t = Seconds(start);
            if (result.count != kOccurrences || result.text != sedResult) {
                const auto diff = std::mismatch(result.text.begin(), result.text.end(),
                                                sedResult.begin(), sedResult.end());
                std::fprintf(stderr,
                             "bench_replace_all: %zu replacements, %zu and %zu bytes, first "
                             "difference at %zu\n",
                             result.count, result.text.size(), sedResult.size(),
                             static_cast<std::size_t>(diff.first - result.text.begin()));
                FailPlain("Replace All gave another text than sed");
            }
            v.best = v.best < 0 ? t : std::min(v.best, t);
        }
    }

    // The whole command with the dialog's default options, the editor's text
    // taken and set once as strings (the widget's own cost is not counted).
    double command = -1;
    for (int i = 0; i < kRuns; ++i) {
        StringEditor editor(text);
        nbx::SearchDialogState dialog{"a", "b", {}, true};
        const Clock::time_point start = Clock::now();
        nbx::SearchSession().Replace(editor, dialog);
        const double t = Seconds(start);
        if (editor.text() != sedResult) {
            FailPlain("the Replace All command gave another text than sed");
        }
        command = command < 0 ? t : std::min(command, t);
    }
    Remove();

    std::printf("sed:         %.4f s (best of %d, LC_ALL=C, output to /dev/null)\n", sed, kRuns);
    for (const Variant& v : variants) {
        std::printf("ReplaceAll:  %.4f s, %s (best of %d) = %.2fx sed\n", v.best, v.name, kRuns,
                    v.best / sed);
    }
    const double ratio = command / sed;
    std::printf("command:     %.4f s, Replace All with the default options (best of %d)\n", command,
                kRuns);
    std::printf("command / sed = %.2f  (goal <= 3): %s\n", ratio, ratio <= 3 ? "met" : "MISSED");
    return ratio <= 3 ? 0 : 2;
}
