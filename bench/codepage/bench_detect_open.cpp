// What naming the code page adds to opening a big file: the detection the
// editor runs on the bytes it has read, the thorough detector against the
// sampling rule, on real Russian text (Vim's Russian tutor where it is
// installed, else a paragraph of prose) repeated to the size, in KOI8-R,
// Windows-1251 and UTF-8. Goal: the thorough detector adds at most 20 ms to
// the 8-bit texts, and names every text right.
//
// Usage: bench_detect_open [MiB...]   (default 100)
// Exit status: 0 goal met, 2 goal missed, 1 the run itself failed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "codepage/detect_for_open.h"
#include "codepage/norbixcore/NorbixLib.h"
#include "codepage/norbixcore/NorbixLib.hpp"
#include "platform/file_io.h"
#include "tests/support/russian_sample.h"

namespace {

using nbx::bench::Clock;
using nbx::bench::Seconds;

constexpr double kAddedGoal = 0.020;
constexpr int kRounds = 5;
constexpr const char* kRealText = "/usr/share/vim/vim90/tutor/tutor.ru.utf-8";

std::string RealUtf8Text() {
    return nbx::FileExists(kRealText) ? nbx::ReadWholeFile(kRealText)
                                      : std::string(nbx::test::kRussianParagraph);
}

std::string Repeated(const std::string& unit, std::size_t size) {
    std::string text;
    text.reserve(size + unit.size());
    while (text.size() < size) {
        text += unit;
    }
    return text;
}

// One detection, in seconds; `answer` gets the verdict.
double TimeDetection(const std::string& bytes, const nbx::DetectOptions& options, int& answer) {
    const auto start = Clock::now();
    answer = nbx::DetectForOpen(bytes, options);
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    nbx::bench::SetProgramName("bench_detect_open");
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        const long mib = std::strtol(argv[i], nullptr, 10);
        if (mib <= 0) {
            nbx::bench::FailPlain("usage: bench_detect_open [MiB...]");
        }
        sizes.push_back(static_cast<std::size_t>(mib) << 20);
    }
    if (sizes.empty()) {
        sizes.push_back(std::size_t{100} << 20);
    }
    const std::string utf8 = RealUtf8Text();
    const std::string win = nbx::bench::Win1251(utf8);
    // UTF-8 has no goal: both detectors read it with the same whole-text check and score no
    // letters, so what it shows is the machine's noise, which at 1 GiB is above the goal.
    const struct {
        const char* name;
        std::string unit;
        int expected;
        bool judged;
    } texts[] = {
        {"KOI8-R", nbx::lib::WinToKoi8(win), nbx::kKoi8r, true},
        {"Windows-1251", win, nbx::kWin1251, true},
        {"UTF-8", utf8, nbx::kUtf8, false},
    };
    bool met = true;
    for (const std::size_t size : sizes) {
        for (const auto& text : texts) {
            const std::string bytes = Repeated(text.unit, size);
            int thoroughAnswer = 0;
            int ruleAnswer = 0;
            // Interleaved, so that neither gains from the other's warm caches;
            // the added time is the median of the rounds' differences.
            std::vector<double> thoroughTimes;
            std::vector<double> ruleTimes;
            std::vector<double> addedTimes;
            for (int round = 0; round < kRounds; ++round) {
                ruleTimes.push_back(TimeDetection(bytes, {.wholeText = false}, ruleAnswer));
                thoroughTimes.push_back(TimeDetection(bytes, {}, thoroughAnswer));
                addedTimes.push_back(thoroughTimes.back() - ruleTimes.back());
            }
            const nbx::bench::Spread thorough = nbx::bench::SpreadOf(thoroughTimes);
            const nbx::bench::Spread rule = nbx::bench::SpreadOf(ruleTimes);
            const double added = nbx::bench::SpreadOf(addedTimes).median;
            const bool right = thoroughAnswer == text.expected;
            const bool ok = right && (!text.judged || added <= kAddedGoal);
            met = met && ok;
            std::printf(
                "detect on open, %zu MiB %s: thorough %.1f ms [%.1f-%.1f] (answer %d), sampling "
                "rule %.1f ms [%.1f-%.1f] (answer %d), added %.1f ms (goal <= %.0f ms): %s\n",
                size >> 20, text.name, thorough.median * 1e3, thorough.low * 1e3,
                thorough.high * 1e3, thoroughAnswer, rule.median * 1e3, rule.low * 1e3,
                rule.high * 1e3, ruleAnswer, added * 1e3, kAddedGoal * 1e3,
                !ok           ? "MISSED"
                : text.judged ? "met"
                              : "no goal, the same check");
        }
    }
    return met ? 0 : 2;
}
