// The program's entry: options, then at most one argument, the file to open.
#include "app/main.h"
#include "app/startup.h"
#include "platform/ansi_text.h"
#include "platform/file_io.h"
#include "platform/termination_signals.h"

#include <QApplication>
#include <QTimer>

namespace {

// The arguments after the program's name, each kept as its bytes, so that a
// file name that is no UTF-8 still opens.
QStringList ArgumentsOf(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << nbx::FileNameFromBytes(argv[i]);
    }
    return arguments;
}

}  // namespace

int main(int argc, char* argv[]) {
    nbx::ReserveStandardDescriptors();
    // --help and --version are answered before the application object, which
    // would need a display.
    const QStringList given = ArgumentsOf(argc, argv);
    const nbx::CommandLine early = nbx::ReadCommandLine(given);
    if (early.request == nbx::CommandLine::Request::kHelp ||
        early.request == nbx::CommandLine::Request::kVersion) {
        return nbx::AnswerCommandLine(early);
    }
    // The browser of the HTML view shares its graphics context with the window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The toolkit takes its own options (-reverse, -title, ...) out of the
    // arguments it is given: only those before "--", so that a file after it
    // is ours whatever its name.
    const int toolkitCount = nbx::ToolkitArgumentCount(given);
    int toolkitArgc = toolkitCount;
    QApplication application(toolkitArgc, argv);
    // What it left of its part, as bytes, then "--" and the rest.
    const nbx::CommandLine commandLine =
        nbx::ReadCommandLine(ArgumentsOf(toolkitArgc, argv) + given.mid(toolkitCount - 1));
    if (commandLine.request != nbx::CommandLine::Request::kEdit) {
        return nbx::AnswerCommandLine(commandLine);
    }
    nbx::SetUpApplication(application);
    TForm1 form({commandLine.file});
    form.WatchTerminationSignals(nbx::CatchTerminationSignals());
    form.show();
    nbx::ReportInterruptedSaves(&form);
    // Once the window shows, what earlier programs left unsaved is offered.
    QTimer::singleShot(0, &form, &TForm1::OfferRecovery);
    return application.exec();
}
