// The program's entry: at most one argument, the file to open.
#include "app/main.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The browser of the HTML view shares its graphics context with the window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    nbx::SetUpApplication(application);
    TForm1 form(application.arguments().mid(1));
    form.show();
    return application.exec();
}
