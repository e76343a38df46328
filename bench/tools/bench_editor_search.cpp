// The search and whole-text commands in the program's main window on a large
// Windows-1251 file of Russian prose broken at 70 columns, as the user runs
// them: each timed from the handler's start until the events it caused,
// the repaint among them, have been handled. Under an X server of its own
// (Xvfb; the offscreen platform when there is none).
//
// Goals at every size: F3 to a match a few lines on at most 10 ms; a word at
// the end at most 0.15 s (per 100 MiB); Replace All of about 160,000 hits
// per 100 MiB, upper case and the KOI-8 view at most 1.0 s each (per
// 100 MiB), each Undo at most 0.5 s (per 100 MiB); memory after the three
// commands and their Undo at most 6 times the document over the empty
// window. Three rounds of the three commands, interleaved; medians and
// ranges.
//
// Usage: bench_editor_search [MiB]   (default 100)
// Exit status: 0 goals met, 2 goals missed, 1 the run itself failed.
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/main.h"
#include "bench/editor/x_display.h"
#include "bench/support/bench_support.h"
#include "editor/VxRichEdit.h"
#include "platform/dialogs.h"
#include "platform/find_dialog.h"
#include "tests/support/russian_sample.h"

namespace {

using nbx::bench::Clock;
using nbx::bench::Seconds;
using nbx::bench::StatusKb;

constexpr int kRounds = 3;
constexpr int kFindNexts = 21;
constexpr double kMemoryGoal = 6.0;

// Every box answered as the user would let it pass: Yes or OK.
class AnsweringDialogs final : public nbx::DialogService {
  public:
    nbx::MessageButton MessageBox(QWidget*, const QString& text, const QString&, nbx::MessageIcon,
                                  int buttons) override {
        if (quiet == 0) {
            std::fprintf(stderr, "bench_editor_search: the box \"%s\"\n", qPrintable(text));
        } else {
            --quiet;
        }
        return (buttons & nbx::kButtonYes) ? nbx::kButtonYes : nbx::kButtonOk;
    }
    std::optional<nbx::FileDialogAnswer> SaveFileName(QWidget*,
                                                      const nbx::FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<nbx::FileDialogAnswer> OpenFileName(QWidget*,
                                                      const nbx::FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<QColor> ChooseColour(QWidget*, const QColor&) override { return std::nullopt; }
    std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return std::nullopt; }
    bool ChoosePrinter(QWidget*, QPrinter&) override { return false; }
    void PrintPreview(QWidget*, QPrinter&, const std::function<void(QPrinter*)>&) override {}
    void ShowModeless(QDialog&) override {}
    int ExecModal(QDialog&) override { return 0; }

    // Boxes expected from now on, which are not reported.
    int quiet = 0;
};

// Runs `command` and the events it caused; its time in seconds.
double Timed(const std::function<void()>& command) {
    const auto start = Clock::now();
    command();
    QApplication::processEvents();
    return Seconds(start);
}

int Measure(const char* file, std::size_t size, const std::string& expected, int argc,
            char** argv) {
    QTemporaryDir settings;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        qputenv(variable, QFile::encodeName(settings.path()));
    }
    QApplication application(argc, argv);
    auto owned = std::make_unique<AnsweringDialogs>();
    AnsweringDialogs& dialogs = *owned;
    nbx::SetDialogs(std::move(owned));
    TForm1 form{QStringList()};
    form.resize(1000, 700);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "bench_editor_search: the window was not shown\n");
        return 1;
    }
    QTest::qWait(300);
    const long baseKb = StatusKb("VmRSS:");
    const double open = Timed([&] { form.OpenFile(QString::fromLocal8Bit(file)); });
    TVxRichEdit& edit = *form.redit;
    const double mib = static_cast<double>(size) / (1 << 20);
    const double per100 = std::max(1.0, mib / 100);

    // A word at the end, from the start.
    form.FindDialog1->FindEdit->setText(QStringLiteral("Занзибар"));
    edit.SetSelStart(0);
    const double findAtEnd = Timed([&] { form.FindDialog1Find(form.FindDialog1); });
    const bool foundAtEnd = edit.SelStart() == static_cast<std::int32_t>(expected.size() - 11);

    // F3 from one "Шарик" to the next, a few lines on.
    form.FindDialog1->FindEdit->setText(QStringLiteral("Шарик"));
    edit.SetSelStart(static_cast<std::int32_t>(size / 2));
    form.FindDialog1Find(form.FindDialog1);
    std::vector<double> findNext;
    for (int i = 0; i < kFindNexts; ++i) {
        findNext.push_back(Timed([&] { form.EFindNext99Click(); }));
    }

    std::vector<double> replaceAll, upper, koi, undoReplace, undoUpper, undoKoi;
    double memory = 0;
    bool textsBack = true;
    form.ReplaceDialog1->FindEdit->setText(QStringLiteral("Шарик"));
    form.ReplaceDialog1->ReplaceEdit->setText(QStringLiteral("Барбос"));
    for (int round = 0; round < kRounds; ++round) {
        edit.SetSelStart(0);
        replaceAll.push_back(Timed([&] {
            dialogs.quiet = 1;  // "Заменено: N."
            form.ReplaceDialog1->setReplaceAll(true);
            form.ReplaceDialog1Replace();
        }));
        undoReplace.push_back(Timed([&] { form.EUndoExecute(); }));
        edit.SetSelStart(0);
        upper.push_back(Timed([&] { form.EnUpperExecute(); }));
        undoUpper.push_back(Timed([&] { form.EUndoExecute(); }));
        edit.SetSelStart(0);
        koi.push_back(Timed([&] { form.EnKoi->trigger(); }));
        undoKoi.push_back(Timed([&] { form.EUndoExecute(); }));
        if (round == 0) {
            memory = static_cast<double>(StatusKb("VmRSS:") - baseKb) * 1024.0 /
                     static_cast<double>(size);
            textsBack = edit.KeptText() == expected && edit.Text() == expected;
        }
    }
    const long peakKb = StatusKb("VmHWM:");

    const struct {
        const char* name;
        const std::vector<double>& times;
        double goal;
    } rows[] = {
        {"F3 to the next match", findNext, 0.010}, {"Replace All", replaceAll, 1.0 * per100},
        {"its Undo", undoReplace, 0.5 * per100},   {"upper case", upper, 1.0 * per100},
        {"its Undo", undoUpper, 0.5 * per100},     {"KOI-8 view", koi, 1.0 * per100},
        {"its Undo", undoKoi, 0.5 * per100},
    };
    bool met = foundAtEnd && textsBack && findAtEnd <= 0.15 * per100 && memory <= kMemoryGoal;
    std::printf("%.0f MiB: open %.2f s; find a word at the end %.3f s (goal %.3f)%s\n", mib, open,
                findAtEnd, 0.15 * per100, foundAtEnd ? "" : " NOT FOUND AT THE END");
    for (const auto& row : rows) {
        const nbx::bench::Spread spread = nbx::bench::SpreadOf(row.times);
        const bool ok = spread.median <= row.goal;
        met = met && ok;
        std::printf("  %-22s median %.4f s [%.4f-%.4f] of %zu (goal %.3f) %s\n", row.name,
                    spread.median, spread.low, spread.high, row.times.size(), row.goal,
                    ok ? "met" : "MISSED");
    }
    std::printf(
        "  memory after the three commands and their Undo %.2fx the document over the empty "
        "window (goal %.1f), peak %.2fx%s\n",
        memory, kMemoryGoal,
        static_cast<double>(peakKb - baseKb) * 1024.0 / static_cast<double>(size),
        textsBack ? "" : "; THE TEXT DID NOT COME BACK");
    std::printf("%s\n", met ? "goals met" : "GOALS MISSED");
    std::fflush(stdout);
    return met ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    const long mib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100;
    if (mib <= 0) {
        std::fprintf(stderr, "usage: bench_editor_search [MiB]\n");
        return 1;
    }
    nbx::bench::SetProgramName("bench_editor_search");
    nbx::bench::MakeTempDir("bench_editor_search.XXXXXX");
    const char* file = nbx::bench::TempFile("/text.txt");

    // Four paragraphs, one of whose dog is another, so that "Шарик" stands
    // about 160,000 times in 100 MiB; a word of its own at the very end.
    const std::string paragraph =
        nbx::bench::BrokenIntoLines(nbx::bench::Win1251(nbx::test::kRussianParagraph), 70);
    std::string other = paragraph;
    other.replace(other.find(nbx::bench::Win1251("Шарик")), 5, nbx::bench::Win1251("Бобик"));
    const std::string unit = paragraph + paragraph + paragraph + other;
    const auto target = static_cast<std::size_t>(mib) << 20;
    std::string text;
    text.reserve(target + unit.size());
    while (text.size() + unit.size() < target) {
        text += unit;
    }
    text += nbx::bench::Win1251("и вот Занзибар.\r\n");
    nbx::bench::WriteNewFile(file, text);

    nbx::bench::OwnXDisplay display;
    if (display.Start()) {
        setenv("DISPLAY", display.Name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::printf("X display %s (Xvfb)\n", display.Name().c_str());
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::printf("no Xvfb: the offscreen platform\n");
    }
    std::fflush(stdout);
    const int code =
        nbx::bench::InChild([&] { return Measure(file, text.size(), text, argc, argv); });
    nbx::bench::RemoveTemp();
    return code;
}
