// Koi8ToWin over a 200 MiB KOI8-R file, against `iconv` and `cat` on the same
// file. Goals: at least 10x faster than iconv, within 5x of cat.
//
// Usage: bench_koi8_to_win [MiB]   (default 200)
// Exit status: 0 goals met, 2 goals missed, 1 the run itself failed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/norbixcore/NorbixLib.h"
#include "codepage/norbixcore/NorbixLib.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The temporary directory and file, removed on every way out, Ctrl-C included.
char g_dir[4096];
char g_file[4096];

void Remove() {
    if (g_file[0] != '\0') {
        unlink(g_file);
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
    std::fprintf(stderr, "bench_koi8_to_win: %s: %s\n", what, std::strerror(errno));
    Remove();
    std::exit(1);
}

// The vocabulary is written here in UTF-8; only ASCII and the Russian letters
// occur, which map to Windows-1251 by arithmetic.
std::string Win1251(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            continue;
        }
        const unsigned code = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
        if (code == 0x401) {
            out += static_cast<char>(0xA8);  // Ё
        } else if (code == 0x451) {
            out += static_cast<char>(0xB8);  // ё
        } else {
            out += static_cast<char>(code - 0x410 + 0xC0);
        }
    }
    return out;
}

// Common words and a few names, separated by spaces.
constexpr const char* kWords =
    "и в не на что он с как а то все она "
    "так его но да ты к у же вы за бы по "
    "только её мне было вот от меня "
    "ещё нет о из ему теперь когда "
    "даже ну вдруг ли если уже или "
    "быть был него до вас нибудь опять "
    "уж вам ведь там потом себя ничего "
    "может они тут где есть надо ней "
    "для мы тебя их чем была сам чтоб "
    "без будто человек чего раз тоже "
    "себе под жизнь будет тогда кто "
    "этот говорил того потому этого "
    "какой совсем ним здесь этом один "
    "почти мой тем чтобы нее кажется "
    "сейчас были куда зачем сказать "
    "всех никогда сегодня можно при "
    "наконец два об другой хоть после "
    "над больше тот через эти нас про "
    "всего них какая много разве "
    "сказала три эту моя впрочем "
    "хорошо свою этой перед иногда "
    "лучше чуть том нельзя такой им "
    "более всегда конечно всю между "
    "город дорога письмо окно лес "
    "река подъезд объявление щука "
    "чаща южный фильм электрификация "
    "хозяйство въезд счастье шёл "
    "съешь мягкий французский Москва "
    "Россия Пётр Иванович Наталья "
    "Сергеевна Екатеринбург Волга";

// Sentences of common words, wrapped at 72 columns, in paragraphs.
class TextMaker {
  public:
    TextMaker() {
        const std::string all = Win1251(kWords);
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t space = std::min(all.find(' ', at), all.size());
            words_.push_back(all.substr(at, space - at));
            at = space + 1;
        }
    }

    // About `size` bytes of Windows-1251 text.
    std::string Make(std::size_t size) {
        std::string text;
        text.reserve(size + 256);
        while (text.size() < size) {
            AppendSentence(text);
        }
        return text;
    }

  private:
    void AppendWord(std::string& text, const std::string& word) {
        if (column_ + 1 + word.size() > 72) {
            text += lines_ % 7 == 6 ? "\n\n" : "\n";
            ++lines_;
            column_ = 0;
        } else if (column_ != 0) {
            text += ' ';
            ++column_;
        }
        text += word;
        column_ += word.size();
    }

    void AppendSentence(std::string& text) {
        const int count = std::uniform_int_distribution<int>(4, 16)(random_);
        for (int i = 0; i < count; ++i) {
            std::string word = Pick();
            if (i == 0) {
                auto& first = reinterpret_cast<unsigned char&>(word[0]);
                if (first >= 0xE0) {
                    first -= 0x20;
                } else if (first == 0xB8) {
                    first = 0xA8;
                }
            }
            const int mark = std::uniform_int_distribution<int>(0, 99)(random_);
            if (i + 1 == count) {
                word += mark < 80 ? "." : mark < 90 ? "?" : "!";
            } else if (mark < 12) {
                word += ',';
            } else if (mark < 14) {
                word = std::to_string(mark * 37 + i) + " " + word;
            } else if (mark < 15) {
                word = "- " + word;
            }
            AppendWord(text, word);
        }
    }

    const std::string& Pick() {
        return words_[std::uniform_int_distribution<std::size_t>(0, words_.size() - 1)(random_)];
    }

    std::vector<std::string> words_;
    std::mt19937 random_{12345};
    std::size_t column_ = 0;
    std::size_t lines_ = 0;
};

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

void WriteKoi8File(std::size_t size) {
    const int fd = open(g_file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        Fail("creating the test file");
    }
    TextMaker maker;
    constexpr std::size_t kBlock = 4 << 20;
    for (std::size_t written = 0; written < size;) {
        std::string block = nbx::lib::WinToKoi8(maker.Make(kBlock));
        block.resize(std::min(block.size(), size - written));
        WriteAll(fd, block);
        written += block.size();
    }
    if (close(fd) != 0) {
        Fail("closing the test file");
    }
}

std::string ReadFile() {
    const int fd = open(g_file, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        Fail("reading the test file");
    }
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Fail("reading the test file");
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return data;
}

// Runs argv with standard output to /dev/null, no shell involved; returns the
// wall time, or a negative value when the command failed.
double TimeCommand(const std::vector<const char*>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const char* a : argv) {
        args.push_back(const_cast<char*>(a));
    }
    args.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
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

double BestOf3(const std::vector<const char*>& argv) {
    double best = -1;
    for (int i = 0; i < 3; ++i) {
        const double t = TimeCommand(argv);
        if (t < 0) {
            std::fprintf(stderr, "bench_koi8_to_win: `%s` failed\n", argv[0]);
            Remove();
            std::exit(1);
        }
        best = best < 0 ? t : std::min(best, t);
    }
    return best;
}

long g_messages = 0;

void CountMessage(void*, unsigned, intptr_t, intptr_t) {
    ++g_messages;
}

}  // namespace

int main(int argc, char** argv) {
    const long mib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200;
    if (mib <= 0) {
        std::fprintf(stderr, "usage: bench_koi8_to_win [MiB]\n");
        return 1;
    }
    const std::size_t size = static_cast<std::size_t>(mib) << 20;

    const char* tmp = std::getenv("TMPDIR");
    const std::string dir =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/norbix-bench-XXXXXX";
    const std::string file = dir + "/text.koi8";
    if (file.size() >= sizeof g_file) {
        std::fprintf(stderr, "bench_koi8_to_win: TMPDIR is too long\n");
        return 1;
    }
    std::memcpy(g_dir, dir.c_str(), dir.size() + 1);
    if (mkdtemp(g_dir) == nullptr) {
        g_dir[0] = '\0';
        Fail("creating the temporary directory");
    }
    ::signal(SIGINT, OnSignal);
    ::signal(SIGTERM, OnSignal);
    // mkdtemp filled in the X's; the file name follows it.
    std::memcpy(g_file, g_dir, dir.size());
    std::memcpy(g_file + dir.size(), "/text.koi8", sizeof "/text.koi8");

    Clock::time_point start = Clock::now();
    WriteKoi8File(size);
    std::printf("file:      %s, %zu bytes of KOI8-R text, written in %.3f s\n", g_file, size,
                Seconds(start));

    start = Clock::now();
    const std::string text = ReadFile();
    const double readTime = Seconds(start);

    SetHandle(nullptr, &CountMessage);
    SetShowProgress(1);
    double library = -1;
    for (int i = 0; i < 3; ++i) {
        g_messages = 0;
        start = Clock::now();
        const NbxText result = Koi8ToWin(text.data(), text.size());
        const double t = Seconds(start);
        if (result.data == nullptr || result.size != text.size()) {
            NbxFree(result);
            std::fprintf(stderr, "bench_koi8_to_win: Koi8ToWin failed\n");
            Remove();
            return 1;
        }
        NbxFree(result);
        library = library < 0 ? t : std::min(library, t);
    }
    SetShowProgress(0);
    SetHandle(nullptr, nullptr);

    const double iconv = BestOf3({"iconv", "-f", "KOI8-R", "-t", "CP1251", g_file});
    const double cat = BestOf3({"cat", g_file});
    Remove();

    const double vsIconv = iconv / library;
    const double vsCat = library / cat;
    std::printf("read:      %.3f s (not counted below)\n", readTime);
    std::printf("Koi8ToWin: %.3f s, %ld progress messages (best of 3)\n", library, g_messages);
    std::printf("iconv:     %.3f s (best of 3)\n", iconv);
    std::printf("cat:       %.3f s (best of 3)\n", cat);
    std::printf("iconv / library = %.1f  (goal >= 10): %s\n", vsIconv,
                vsIconv >= 10 ? "met" : "MISSED");
    std::printf("library / cat   = %.2f  (goal <= 5):  %s\n", vsCat, vsCat <= 5 ? "met" : "MISSED");
    return vsIconv >= 10 && vsCat <= 5 ? 0 : 2;
}
