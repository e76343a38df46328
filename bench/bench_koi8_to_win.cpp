// Koi8ToWin over a 200 MiB KOI8-R file, against `iconv` and `cat` on the same
// file. Goals: at least 10x faster than iconv, within 5x of cat.
//
// Usage: bench_koi8_to_win [MiB]   (default 200)
// Exit status: 0 goals met, 2 goals missed, 1 the run itself failed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "codepage/norbixcore/NorbixLib.h"
#include "codepage/norbixcore/NorbixLib.hpp"

namespace {

using nbx::bench::Clock;
using nbx::bench::Seconds;

// Common words and a few names, separated by spaces.
constexpr int kRounds = 5;

// Each piece but the last ends in a space because the compiler joins adjacent literals directly;
// without it, the last word of one row and the first of the next would become one word.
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
    // Converting the list once to a single-byte code page makes word.size() a column count and
    // lets AppendSentence change case by byte arithmetic.
    TextMaker() { words_ = nbx::bench::SplitWords(nbx::bench::Win1251(kWords)); }

    // About `size` bytes of Windows-1251 text.
    std::string Make(std::size_t size) {
        std::string text;
        // The loop finishes the sentence that crosses `size`, so the result can run past it; the
        // spare bytes normally absorb that without a reallocation.
        text.reserve(size + 256);
        while (text.size() < size) {
            AppendSentence(text);
        }
        return text;
    }

  private:
    void AppendWord(std::string& text, const std::string& word) {
        // The 1 is the space before the word. From column 65, a 6-byte word ends at 72 and stays,
        // while a 7-byte word would reach 73 and starts a new line.
        if (column_ + 1 + word.size() > 72) {
            // lines_ still holds the number of earlier breaks here, so breaks 7, 14 and so on get
            // the empty line, giving paragraphs of seven lines.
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
                // Plain char may be signed, which would make Cyrillic bytes negative and the
                // comparisons below fail.
                auto& first = reinterpret_cast<unsigned char&>(word[0]);
                // In Windows-1251 the small letters from 0xE0 up lie 0x20 above their capitals,
                // but ё (0xB8) and Ё (0xA8) stand apart from that range. Names that already begin
                // with a capital match neither test and stay as they are.
                if (first >= 0xE0) {
                    first -= 0x20;
                } else if (first == 0xB8) {
                    first = 0xA8;
                }
            }
            // One draw from 0 to 99 decides the decoration. The last word gets a full stop in 80%
            // of cases, otherwise a question or exclamation mark at 10% each; other words get a
            // comma in 12%, a number in 2% and a dash in 1%.
            const int mark = std::uniform_int_distribution<int>(0, 99)(random_);
            if (i + 1 == count) {
                word += mark < 80 ? "." : mark < 90 ? "?" : "!";
            } else if (mark < 12) {
                word += ',';
            } else if (mark < 14) {
                // With mark 12 and i 3 this puts 447 before the word. The number and the word go
                // to AppendWord as one string, so a line never breaks between them.
                word = std::to_string(mark * 37 + i) + " " + word;
            } else if (mark < 15) {
                word = "- " + word;
            }
            AppendWord(text, word);
        }
    }

    const std::string& Pick() {
        // Both bounds are inclusive, hence the -1; the list must not be empty, or the upper bound
        // would wrap around.
        return words_[std::uniform_int_distribution<std::size_t>(0, words_.size() - 1)(random_)];
    }

    std::vector<std::string> words_;
    // The fixed seed repeats the same text from run to run with the same standard library, so
    // timings stay comparable.
    std::mt19937 random_{12345};
    // Kept between Make calls, as is lines_, so that wrapping carries on across block borders.
    std::size_t column_ = 0;
    std::size_t lines_ = 0;
};

void WriteKoi8File(const char* path, std::size_t size) {
    const int fd = nbx::bench::CreateFile(path);
    TextMaker maker;
    constexpr std::size_t kBlock = 4 << 20;
    for (std::size_t written = 0; written < size;) {
        std::string block = nbx::lib::WinToKoi8(maker.Make(kBlock));
        // Blocks come out slightly over 4 MiB, and only the one that reaches `size` is cut. A 1
        // MiB request still generates a full block and keeps its first quarter.
        block.resize(std::min(block.size(), size - written));
        nbx::bench::WriteAll(fd, block);
        written += block.size();
    }
    nbx::bench::CloseFile(fd);
}

long g_messages = 0;

void CountMessage(void*, unsigned, intptr_t, intptr_t) {
    ++g_messages;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that isn't a number yields 0 and so ends in the usage message.
    const long mib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200;
    if (mib <= 0) {
        std::fprintf(stderr, "usage: bench_koi8_to_win [MiB]\n");
        return 1;
    }
    const std::size_t size = static_cast<std::size_t>(mib) << 20;
    nbx::bench::SetProgramName("bench_koi8_to_win");

    nbx::bench::MakeTempDir("norbix-bench-XXXXXX");
    const char* file = nbx::bench::TempFile("/text.koi8");

    Clock::time_point start = Clock::now();
    WriteKoi8File(file, size);
    std::printf("file:      %s, %zu bytes of KOI8-R text, written in %.3f s\n", file, size,
                Seconds(start));

    start = Clock::now();
    // Koi8ToWin gets its input from memory, so its times exclude reading the file, whereas iconv
    // and cat open it themselves.
    const std::string text = nbx::bench::ReadAll(file, "reading the test file");
    const double readTime = Seconds(start);

    // The library, iconv and cat in turns, so that the machine's load falls
    // on all three alike.
    SetHandle(nullptr, &CountMessage);
    SetShowProgress(1);
    std::vector<double> library;
    std::vector<double> iconvTimes;
    std::vector<double> catTimes;
    const nbx::bench::Command iconvCommand{{"iconv", "-f", "KOI8-R", "-t", "CP1251", file}};
    const nbx::bench::Command catCommand{{"cat", file}};
    for (int round = 0; round < kRounds; ++round) {
        // Restarted each round, so the figure printed at the end belongs to the last round alone.
        g_messages = 0;
        start = Clock::now();
        const NbxText result = Koi8ToWin(text.data(), text.size());
        // The clock is read before the result is checked and freed, keeping both out of the
        // measurement.
        library.push_back(Seconds(start));
        // Both code pages use one byte per character, so a complete conversion has exactly the
        // input's length.
        if (result.data == nullptr || result.size != text.size()) {
            NbxFree(result);
            nbx::bench::FailPlain("Koi8ToWin failed");
        }
        NbxFree(result);
        iconvTimes.push_back(nbx::bench::SpreadOfRuns(1, iconvCommand).median);
        catTimes.push_back(nbx::bench::SpreadOfRuns(1, catCommand).median);
    }
    SetShowProgress(0);
    SetHandle(nullptr, nullptr);
    // The iconv and cat commands read the test file in every round, so it can go only after the
    // loop.
    nbx::bench::RemoveTemp();

    const nbx::bench::Spread ours = nbx::bench::SpreadOf(library);
    const nbx::bench::Spread iconv = nbx::bench::SpreadOf(iconvTimes);
    const nbx::bench::Spread cat = nbx::bench::SpreadOf(catTimes);
    // The two ratios point opposite ways: higher is better against iconv, lower against cat.
    // Medians of 0.10 s for the library, 1.50 s for iconv and 0.05 s for cat give 15.0 and 2.00,
    // and both goals are met.
    const double vsIconv = iconv.median / ours.median;
    const double vsCat = ours.median / cat.median;
    std::printf("read:      %.3f s (not counted below)\n", readTime);
    std::printf("medians of %d interleaved rounds, with their range; %s\n", kRounds,
                nbx::bench::VectorPathLine().c_str());
    std::printf("Koi8ToWin: %s, %ld progress messages\n", nbx::bench::SecondsText(ours).c_str(),
                g_messages);
    std::printf("iconv:     %s\n", nbx::bench::SecondsText(iconv).c_str());
    std::printf("cat:       %s\n", nbx::bench::SecondsText(cat).c_str());
    std::printf("iconv / library = %.1f  (goal >= 10): %s\n", vsIconv,
                vsIconv >= 10 ? "met" : "MISSED");
    std::printf("library / cat   = %.2f  (goal <= 5):  %s\n", vsCat, vsCat <= 5 ? "met" : "MISSED");
    // The unrounded ratios decide, so 9.96 prints as 10.0 yet counts as missed.
    return vsIconv >= 10 && vsCat <= 5 ? 0 : 2;
}
