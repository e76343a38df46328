// Keys on a large document in the program's main window, shown on the
// offscreen platform (or the one QT_QPA_PLATFORM names): real key events go
// through the window to the editor, and each is timed until the window has
// handled it and painted. Goal: every key that begins an undo step (the
// first key after a pause of four seconds, Space, Ctrl+V), every other key,
// Undo (Ctrl+Z) of one typed word and its Redo take at most one frame,
// 16 ms, whatever the size of the document (nine keys in ten of each kind;
// the worst is printed too); and the snapshots of 51 steps take at most 1.5
// times the document. Redo has no key of its own: its menu command is
// triggered.
//
// Each cycle puts the caret somewhere, pauses (the program's clock moves on
// five seconds), types a word, undoes it, redoes it, types Space and
// pastes a word. The text is checked against what those keys must have
// made of it at the end.
//
// Usage: bench_editor_keys [MiB ...]   (default 1 10 100)
// Exit status: 0 goals met, 2 a goal missed, 1 the run itself failed.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/main.h"
#include "bench/support/bench_support.h"
#include "editor/VxRichEdit.h"
#include "platform/recovery_store.h"
#include "platform/tick_count.h"
#include "tests/support/russian_sample.h"

namespace {

using nbx::bench::Clock;
using nbx::bench::Win1251;

constexpr double kFrameMs = 16.0;
constexpr double kMemoryGoal = 1.5;
constexpr int kCycles = 17;  // three steps each

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Timings {
    const char* what;
    std::vector<double> ms;
    // The time that `share` of the keys took at most.
    double Quantile(double share) const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1))];
    }
    double Worst() const { return *std::max_element(ms.begin(), ms.end()); }
};

class Run {
  public:
    explicit Run(TForm1& form) : form_(form), window_(form.windowHandle()) {}

    // What the event loop does before it waits: posted events, painting,
    // and the window's idle work (the commands' enabled states).
    void Settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        form_.UpdateActions();
    }

    double Key(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = {}) {
        const auto start = Clock::now();
        QTest::sendKeyEvent(QTest::Press, window_, key, text, modifiers);
        QTest::sendKeyEvent(QTest::Release, window_, key, text, modifiers);
        Settle();
        return MsSince(start);
    }

    double Trigger(QAction* action) {
        const auto start = Clock::now();
        action->trigger();
        Settle();
        return MsSince(start);
    }

  private:
    TForm1& form_;
    QWindow* window_;
};

// In the child: one document size; prints its lines, returns the exit status.
int Measure(const char* file, std::size_t size, int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The program's clock, which the pauses move on.
    std::uint32_t pauses = 0;
    const auto started = Clock::now();
    nbx::SetTickCountSource(
        [&] { return 1'000'000 + static_cast<std::uint32_t>(MsSince(started)) + pauses; });
    // Fresh settings: no code-page dialog, no highlighting.
    QTemporaryDir settings;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        qputenv(variable, QFile::encodeName(settings.path()));
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    TForm1 form(QStringList{QString::fromLocal8Bit(file)});
    form.resize(1000, 700);
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "bench_editor_keys: the window was not shown\n");
        return 1;
    }
    TVxRichEdit& edit = *form.redit;
    edit.setFocus();
    Run run(form);
    run.Settle();

    std::string expected = nbx::bench::ReadAll(file, "reading the test file back");
    const std::string word = Win1251("слово");
    const QString typed = QStringLiteral("слово");
    const QString pasted = QStringLiteral("вставка ");
    QGuiApplication::clipboard()->setText(pasted);
    const std::string pastedBytes = Win1251("вставка ");

    Timings pause{"first key after a pause (a step)", {}};
    Timings other{"any other key", {}};
    Timings space{"Space (a step)", {}};
    Timings paste{"Ctrl+V (a step)", {}};
    Timings undo{"Ctrl+Z of one typed word", {}};
    Timings redo{"Redo of it (the menu command)", {}};
    std::mt19937 random(11);
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        // Somewhere between two words.
        std::size_t at = std::uniform_int_distribution<std::size_t>(0, expected.size() - 1)(random);
        at = expected.find(' ', at);
        if (at == std::string::npos) {
            at = expected.rfind(' ');
        }
        ++at;
        edit.SetSelStart(static_cast<std::int32_t>(at));
        run.Settle();
        pauses += 5000;
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const double ms = run.Key(static_cast<Qt::Key>(Qt::Key_A + i), typed.mid(i, 1));
            (i == 0 ? pause : other).ms.push_back(ms);
        }
        undo.ms.push_back(run.Key(Qt::Key_Z, {}, Qt::ControlModifier));
        redo.ms.push_back(run.Trigger(form.ERedo));
        space.ms.push_back(run.Key(Qt::Key_Space, QStringLiteral(" ")));
        paste.ms.push_back(run.Key(Qt::Key_V, {}, Qt::ControlModifier));
        expected.insert(at, word + " " + pastedBytes);
    }
    const double stored = static_cast<double>(edit.History().StoredBytes());
    const int records = edit.History().Count();
    if (edit.Text() != expected) {
        std::fprintf(stderr, "bench_editor_keys: %zu MiB: the text is not what the keys made\n",
                     size >> 20);
        return 1;
    }

    bool met = true;
    std::printf("%6.1f MiB:\n", static_cast<double>(size) / (1 << 20));
    for (const Timings* t : {&pause, &other, &space, &paste, &undo, &redo}) {
        // Nine keys in ten: a machine shared with other work has the odd
        // slow frame of its own, which the worst shows.
        const bool ok = t->Quantile(0.9) <= kFrameMs;
        met = met && ok;
        std::printf("  %-34s median %6.2f ms  9 in 10 %6.2f ms  worst %6.2f ms  (%zu keys)  %s\n",
                    t->what, t->Quantile(0.5), t->Quantile(0.9), t->Worst(), t->ms.size(),
                    ok ? "met" : "MISSED");
    }
    const double ratio = stored / static_cast<double>(size);
    const bool memoryOk = ratio <= kMemoryGoal;
    met = met && memoryOk;
    std::printf("  snapshots after %d steps (%d records): %.1f MiB = %.3fx the document  %s\n",
                3 * kCycles, records, stored / (1 << 20), ratio, memoryOk ? "met" : "MISSED");
    // The unsaved text goes to the recovery store in a pause of the keys,
    // never between two of them: shown for what that pause costs.
    const auto keeping = Clock::now();
    form.RecoveryTimerTimer();
    const double onWindow = MsSince(keeping);
    form.Recovery->Finish();
    std::printf(
        "  unsaved text kept after a pause: %.1f ms on the window's thread, %.1f ms until "
        "written\n",
        onWindow, MsSince(keeping));
    std::fflush(stdout);
    return met ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::strtol(argv[i], nullptr, 10));
        if (sizes.back() <= 0) {
            std::fprintf(stderr, "usage: bench_editor_keys [MiB ...]\n");
            return 1;
        }
    }
    if (sizes.empty()) {
        sizes = {1, 10, 100};
    }
    nbx::bench::SetProgramName("bench_editor_keys");
    nbx::bench::MakeTempDir("bench_editor_keys.XXXXXX");
    const char* file = nbx::bench::TempFile("/text.txt");
    const std::string paragraph = Win1251(nbx::test::kRussianParagraph);
    std::printf("goals: each key at most %.0f ms, snapshots at most %.1fx the document\n", kFrameMs,
                kMemoryGoal);
    std::fflush(stdout);
    int status = 0;
    for (const long mib : sizes) {
        const auto size = static_cast<std::size_t>(mib) << 20;
        std::string text;
        text.reserve(size + paragraph.size());
        while (text.size() < size) {
            text += paragraph;
        }
        unlink(file);  // the previous size's
        nbx::bench::WriteNewFile(file, text);
        const std::size_t written = text.size();
        std::string().swap(text);
        const int code =
            nbx::bench::InChild([&] { return Measure(file, written, argc > 0 ? 1 : 0, argv); });
        if (code == 1) {
            nbx::bench::RemoveTemp();
            return 1;
        }
        status = std::max(status, code);
    }
    nbx::bench::RemoveTemp();
    return status;
}
