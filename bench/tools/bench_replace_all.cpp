// Replace All of "a" by "b" with 1 000 000 occurrences in a 10 MiB text,
// against `sed 's/a/b/g'` on the same text in a file. Goal: at most 3x sed.
//
// Usage: bench_replace_all
// Exit status: 0 goal met, 2 goal missed, 1 the run itself failed.
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/bench_support.h"
#include "tools/text_search.h"

extern char** environ;

namespace {

using nbx::bench::Clock;
using nbx::bench::Seconds;

constexpr std::size_t kTextSize = 10u << 20;
constexpr std::size_t kOccurrences = 1'000'000;
constexpr int kRuns = 5;

// Russian words in Windows-1251 and Latin words, none with a Latin "a" or
// "A": those are placed afterwards, exactly kOccurrences of them, so that the
// text has no other occurrence of any case.
constexpr const char* kWords =
    "в старинном доме на окраине города жила семья каждое утро отец уходил завод "
    "мать готовила завтрак дети спешили школу по вечерам вся собиралась за большим "
    "столом пила чай с вареньем слушала как бабушка рассказывает о войне ёлку "
    "the quick brown fox jumps over idle dog index count buffer editor window "
    "text line word Moscow Omsk Peter 1984 2024 - , . ! ?";

std::string MakeText(std::mt19937& random) {
    const std::vector<std::string> words = nbx::bench::SplitWords(nbx::bench::Win1251(kWords));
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

// sed on the input with standard output to `output`, in the C locale.
nbx::bench::Command Sed(const char* input, const char* output, int flags, std::vector<char*>& env) {
    return {{"sed", "s/a/b/g", input}, output, flags, env.data()};
}

// The editor as a plain string, so that the command's own work is timed:
// the text read where it is, one pass for the places, the new text made once.
class StringEditor : public nbx::SearchTarget {
  public:
    explicit StringEditor(std::string text) : text_(std::move(text)) {}
    std::unique_ptr<nbx::PiecedText> Text() override {
        return std::make_unique<nbx::WholeText>(text_);
    }
    std::size_t SelectionStart() const override { return selection_.start; }
    std::size_t SelectionLength() const override { return selection_.length; }
    void SetSelection(nbx::Selection selection) override { selection_ = selection; }
    void ReplaceSelection(std::string_view bytes) override {
        text_.replace(selection_.start, selection_.length, bytes);
        selection_ = {selection_.start + bytes.size(), 0};
    }
    void ReplacePlaces(const std::vector<std::size_t>& starts, std::size_t length,
                       std::string_view with) override {
        std::string out;
        out.reserve(text_.size() - starts.size() * length + starts.size() * with.size());
        std::size_t copied = 0;
        for (const std::size_t at : starts) {
            out.append(text_, copied, at - copied).append(with);
            copied = at + length;
        }
        text_ = std::move(out.append(text_, copied));
    }
    bool Tell(nbx::SearchNote, std::string_view, std::size_t) override { return true; }
    void BeginUndoStep() override {}
    const std::string& text() const { return text_; }

  private:
    std::string text_;
    nbx::Selection selection_;
};

}  // namespace

int main() {
    nbx::bench::SetProgramName("bench_replace_all");
    nbx::bench::MakeTempDir("norbix-bench-XXXXXX");
    const char* input = nbx::bench::TempFile("/text.txt");

    std::mt19937 random(12345);
    const std::string text = MakeText(random);
    nbx::bench::WriteNewFile(input, text);
    std::printf("text:        %s, %zu bytes, %zu occurrences of \"a\"\n", input, text.size(),
                kOccurrences);

    // sed's result once into a file, to check ours against it.
    std::vector<char*> env = CLocaleEnvironment();
    const char* output = nbx::bench::TempFile("/sed.txt");
    if (nbx::bench::TimeCommand(Sed(input, output, O_WRONLY | O_CREAT | O_EXCL, env)) < 0) {
        nbx::bench::FailPlain("`sed s/a/b/g` failed");
    }
    const std::string sedResult = nbx::bench::ReadAll(output, "reading sed's output");
    nbx::bench::RemoveTempFile(output);

    const double sed =
        nbx::bench::SpreadOfRuns(kRuns, Sed(input, "/dev/null", O_WRONLY, env)).median;

    struct Variant {
        const char* name;
        nbx::SearchOptions options;
        std::vector<double> times;
    };
    Variant variants[] = {{.name = "any case", .options = {.matchCase = false}, .times = {}},
                          {.name = "match case", .options = {.matchCase = true}, .times = {}}};
    for (Variant& v : variants) {
        for (int i = 0; i < kRuns; ++i) {
            const Clock::time_point start = Clock::now();
            const nbx::ReplaceAllResult result =
                nbx::ReplaceAll(text, 0, text.size(), "a", "b", v.options);
            const double t = Seconds(start);
            if (result.count != kOccurrences || result.text != sedResult) {
                const auto diff = std::mismatch(result.text.begin(), result.text.end(),
                                                sedResult.begin(), sedResult.end());
                std::fprintf(stderr,
                             "bench_replace_all: %zu replacements, %zu and %zu bytes, first "
                             "difference at %zu\n",
                             result.count, result.text.size(), sedResult.size(),
                             static_cast<std::size_t>(diff.first - result.text.begin()));
                nbx::bench::FailPlain("Replace All gave another text than sed");
            }
            v.times.push_back(t);
        }
    }

    // The whole command with the dialog's default options, the editor's text
    // taken and set once as strings (the widget's own cost is not counted).
    std::vector<double> commandTimes;
    for (int i = 0; i < kRuns; ++i) {
        StringEditor editor(text);
        nbx::SearchDialogState dialog{
            .findText = "a", .replaceText = "b", .options = {}, .replaceAll = true};
        const Clock::time_point start = Clock::now();
        nbx::SearchSession().Replace(editor, dialog);
        const double t = Seconds(start);
        if (editor.text() != sedResult) {
            nbx::bench::FailPlain("the Replace All command gave another text than sed");
        }
        commandTimes.push_back(t);
    }
    nbx::bench::RemoveTemp();

    std::printf("sed:         %.4f s (median of %d, LC_ALL=C, output to /dev/null)\n", sed, kRuns);
    for (const Variant& v : variants) {
        const double median = nbx::bench::SpreadOf(v.times).median;
        std::printf("ReplaceAll:  %.4f s, %s (median of %d) = %.2fx sed\n", median, v.name, kRuns,
                    median / sed);
    }
    const double command = nbx::bench::SpreadOf(commandTimes).median;
    const double ratio = command / sed;
    std::printf("command:     %.4f s, Replace All with the default options (median of %d)\n",
                command, kRuns);
    std::printf("command / sed = %.2f  (goal <= 3): %s\n", ratio, ratio <= 3 ? "met" : "MISSED");
    return ratio <= 3 ? 0 : 2;
}
