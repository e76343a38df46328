// The program's entry: options, then at most one argument, the file to open.
#include "app/main.h"
#include "app/startup.h"
#include "platform/file_io.h"
#include "platform/termination_signals.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    nbx::ReserveStandardDescriptors();
    // --help and --version are answered before the application object, which
    // would need a display.
    QStringList given;
    for (int i = 1; i < argc; ++i) {
        given << QString::fromLocal8Bit(argv[i]);
    }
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
    // What it left of its part, then "--" and the rest.
    const nbx::CommandLine commandLine =
        nbx::ReadCommandLine(application.arguments().mid(1) + given.mid(toolkitCount - 1));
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
