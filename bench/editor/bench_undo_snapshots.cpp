// Snapshot memory of the undo history: fifty steps on a large document in
// the editor control (offscreen platform), four in five a typed word and one
// in five a Replace All of a word found twice in every paragraph. Goal: the
// snapshots take at most 1.5 times the document's size. Also prints the time
// a step, a Replace All, an Undo and a Redo take on such a document. Then a
// thousand more typed words, each a step: the history holds them within its
// budget of twice the document (goal), and the slowest of those steps, one
// that counts the storage among them, is printed.
//
// Usage: bench_undo_snapshots [MiB]   (default 100)
// Exit status: 0 goal met, 2 goal missed, 1 the run itself failed.
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "editor/VxRichEdit.h"
#include "editor/undo_history.h"
#include "tests/support/russian_sample.h"
#include "tools/editor_search_target.h"
#include "tools/text_search.h"

namespace {

using nbx::bench::Clock;
using nbx::bench::Seconds;
using nbx::bench::StatusKb;
using nbx::bench::Win1251;

constexpr double kMemoryGoal = 1.5;
constexpr int kSteps = 50;
constexpr int kLongSteps = 1000;
constexpr int kReplaceEvery = 5;

// The editor as the main window's Replace All sees it, without the box at
// the end.
class QuietEditorTarget final : public nbx::EditorSearchTarget {
  public:
    using EditorSearchTarget::EditorSearchTarget;
    void ShowEndOfDocument() override {}
};

}  // namespace

int main(int argc, char** argv) {
    const long mib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100;
    if (mib <= 0) {
        std::fprintf(stderr, "usage: bench_undo_snapshots [MiB]\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    std::string text;
    {
        const std::string paragraph = Win1251(nbx::test::kRussianParagraph);
        const auto size = static_cast<std::size_t>(mib) << 20;
        text.reserve(size + paragraph.size());
        while (text.size() < size) {
            text += paragraph;
        }
    }
    TVxRichEdit edit;
    edit.resize(800, 600);
    edit.show();
    edit.SetText(text);
    const auto size = static_cast<double>(text.size());
    std::string().swap(text);
    QApplication::processEvents();

    // A typing step: the caret somewhere, a word typed, a step begun, as the
    // Space key does after the word. A Replace All step: from the start,
    // "семья" becomes "семейство", and back the next time.
    std::mt19937 random(7);
    const std::string word = Win1251("слово ");
    const std::string forms[] = {Win1251("семья"), Win1251("семейство")};
    QuietEditorTarget target(edit);
    nbx::SearchSession search;
    const long rssBefore = StatusKb("VmRSS:");
    double slowest = 0;
    double replaceTime = 0;
    int replaces = 0;
    const auto steps = Clock::now();
    for (int step = 0; step < kSteps; ++step) {
        if (step % kReplaceEvery == kReplaceEvery - 1) {
            nbx::SearchDialogState dialog;
            dialog.findText = forms[replaces % 2];
            dialog.replaceText = forms[(replaces + 1) % 2];
            dialog.replaceAll = true;
            edit.SetSelStart(0);
            const auto one = Clock::now();
            search.Replace(target, dialog);
            replaceTime += Seconds(one);
            ++replaces;
            continue;
        }
        edit.SetSelStart(static_cast<std::int32_t>(
            std::uniform_int_distribution<std::int64_t>(0, edit.TextLength() - 1)(random)));
        edit.SetSelText(word);
        const auto one = Clock::now();
        edit.BeginUndoStep();
        slowest = std::max(slowest, Seconds(one));
    }
    const double stepTime = (Seconds(steps) - replaceTime) / (kSteps - replaces);
    const double stored = static_cast<double>(edit.History().StoredBytes());
    const int records = edit.History().Count();
    const long rssAfter = StatusKb("VmRSS:");

    const auto undo = Clock::now();
    edit.Undo();
    const double undoTime = Seconds(undo);
    const auto redo = Clock::now();
    edit.Redo();
    const double redoTime = Seconds(redo);
    const double storedAfter = static_cast<double>(edit.History().StoredBytes());

    // A long history of typing, as a day's work makes it.
    std::vector<double> longSteps;
    for (int step = 0; step < kLongSteps; ++step) {
        edit.SetSelStart(static_cast<std::int32_t>(
            std::uniform_int_distribution<std::int64_t>(0, edit.TextLength() - 1)(random)));
        edit.SetSelText(word);
        const auto one = Clock::now();
        edit.BeginUndoStep();
        longSteps.push_back(Seconds(one));
    }
    std::sort(longSteps.begin(), longSteps.end());
    const double longRatio = static_cast<double>(edit.History().StoredBytes()) / size;
    const int longRecords = edit.History().Count();

    const double ratio = stored / size;
    const bool met = ratio <= kMemoryGoal && storedAfter / size <= kMemoryGoal &&
                     longRatio <= static_cast<double>(nbx::kUndoBudgetFactor);
    std::printf("document %.1f MiB, %d steps: %d of one typed word, %d Replace All (%d records)\n",
                size / (1 << 20), kSteps, kSteps - replaces, replaces, records);
    std::printf(
        "snapshots %.1f MiB = %.3fx the document (goal at most %.1fx); after Undo and "
        "Redo %.3fx\n",
        stored / (1 << 20), ratio, kMemoryGoal, storedAfter / size);
    std::printf("resident memory grew by %.1f MiB over the %d steps\n",
                static_cast<double>(rssAfter - rssBefore) / 1024, kSteps);
    std::printf(
        "a step (text, word and snapshot): %.3f s on average (snapshot alone at most "
        "%.3f s); a Replace All with its step %.2f s; Undo %.2f s, Redo %.2f s\n",
        stepTime, slowest, replaceTime / replaces, undoTime, redoTime);
    std::printf(
        "then %d typed words: %d records, snapshots %.3fx the document (goal at most %zux); "
        "their snapshots %.4f s the median, %.4f s the slowest\n",
        kLongSteps, longRecords, longRatio, nbx::kUndoBudgetFactor, longSteps[longSteps.size() / 2],
        longSteps.back());
    std::printf("%s\n", met ? "goal met" : "GOAL MISSED");
    return met ? 0 : 2;
}
