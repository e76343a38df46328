// Opening a large Windows-1251 file in the program's main window, as the
// command line or the Open command does, under an X server of its own
// (Xvfb; the offscreen platform when there is none), and reading its text
// back. Goals: at most 0.6 s from the command to the text painted, and at
// most 3 times the file's size in peak memory over that of the empty
// window.
//
// Two texts of Russian prose: "paragraphs", one line per paragraph (about
// 490 bytes a line), and "lines", the same prose broken at 70 columns. Each is
// measured in a process of its own, so that the peak memory is its own.
//
// Usage: bench_editor_load [MiB]   (default 100)
// Exit status: 0 goals met, 2 goals missed, 1 the run itself failed.
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/main.h"
#include "bench/editor/x_display.h"
#include "bench/support/bench_support.h"
#include "editor/VxRichEdit.h"
#include "tests/support/russian_sample.h"

namespace {

using nbx::bench::Clock;
using nbx::bench::Seconds;
using nbx::bench::StatusKb;

constexpr double kTimeGoal = 0.6;
constexpr double kMemoryGoal = 3.0;

const char* g_file = nullptr;

// Writes about `size` bytes of whole lines; returns how many.
std::size_t WriteText(const std::string& unit, std::size_t size) {
    unlink(g_file);  // the previous text's
    const int fd = nbx::bench::CreateFile(g_file);
    std::string block;
    while (block.size() < (1u << 20)) {
        block += unit;
    }
    for (std::size_t written = 0; written < size;) {
        std::size_t take = std::min(block.size(), size - written);
        if (take < block.size()) {
            take = block.rfind('\n', take - 1) + 1;  // end on a whole line
            size = written + take;
        }
        nbx::bench::WriteAll(fd, std::string_view(block).substr(0, take));
        written += take;
    }
    nbx::bench::CloseFile(fd);
    return size;
}

// In the child: open, show, read back; prints one line, returns the exit
// status. `expected` is the hash of the file's bytes.
int Measure(const char* shape, std::size_t size, std::size_t expected, int argc, char** argv) {
    // Fresh settings: no code-page dialog, no highlighting.
    QTemporaryDir settings;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        qputenv(variable, QFile::encodeName(settings.path()));
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    TForm1 form{QStringList()};
    form.resize(1000, 700);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "bench_editor_load: the window was not shown\n");
        return 1;
    }
    QTest::qWait(300);
    const long baseKb = StatusKb("VmRSS:");

    const auto start = Clock::now();
    form.OpenFile(QString::fromLocal8Bit(g_file));
    QApplication::processEvents();
    const double loaded = Seconds(start);
    const long peakKb = StatusKb("VmHWM:");
    const std::int32_t lines = form.redit->LineCount();
    if (std::hash<std::string>{}(form.redit->Text()) != expected) {
        std::fprintf(stderr, "bench_editor_load: %s: the text read back differs\n", shape);
        return 1;
    }
    const double peak = static_cast<double>(peakKb - baseKb) * 1024.0 / static_cast<double>(size);
    const bool met = loaded <= kTimeGoal && peak <= kMemoryGoal;
    std::printf(
        "%-10s %7.1f MiB %8d lines  open and show %5.2f s  peak %5.2fx file"
        " (%ld MiB over the empty window's %ld MiB)  %s\n",
        shape, static_cast<double>(size) / (1 << 20), lines, loaded, peak, (peakKb - baseKb) / 1024,
        baseKb / 1024, met ? "goals met" : "GOAL MISSED");
    std::fflush(stdout);
    return met ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    const long mib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100;
    if (mib <= 0) {
        std::fprintf(stderr, "usage: bench_editor_load [MiB]\n");
        return 1;
    }
    const auto size = static_cast<std::size_t>(mib) << 20;
    nbx::bench::SetProgramName("bench_editor_load");
    nbx::bench::MakeTempDir("bench_editor_load.XXXXXX");
    g_file = nbx::bench::TempFile("/text.txt");

    const std::string paragraph = nbx::bench::Win1251(nbx::test::kRussianParagraph);
    struct Shape {
        const char* name;
        std::string unit;
    };
    const Shape shapes[] = {{"paragraphs", paragraph},
                            {"lines", nbx::bench::BrokenIntoLines(paragraph, 70)}};
    nbx::bench::OwnXDisplay display;
    if (display.Start()) {
        setenv("DISPLAY", display.Name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::printf("X display %s (Xvfb)\n", display.Name().c_str());
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::printf("no Xvfb: the offscreen platform, whose memory is not an X display's\n");
    }
    std::printf("goals: at most %.1f s and %.1fx the file in peak memory over the empty window\n",
                kTimeGoal, kMemoryGoal);
    std::fflush(stdout);
    int status = 0;
    for (const Shape& shape : shapes) {
        const std::size_t written = WriteText(shape.unit, size);
        const std::size_t expected =
            std::hash<std::string>{}(nbx::bench::ReadAll(g_file, "reading the test file back"));
        const int code =
            nbx::bench::InChild([&] { return Measure(shape.name, written, expected, argc, argv); });
        if (code == 1) {
            nbx::bench::RemoveTemp();
            return 1;
        }
        status = std::max(status, code);
    }
    nbx::bench::RemoveTemp();
    return status;
}
