#include "app/startup.h"

#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace nbx {
namespace {

// Metric-compatible stand-ins for Tahoma, MS Sans Serif, Small Fonts and
// Symbol, so the pixel layouts of the windows fit.
void RegisterLayoutFonts() {
    const QDir folder(QStringLiteral("/usr/share/wine/fonts"));
    for (const QString& name : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
        QFontDatabase::addApplicationFont(folder.filePath(name));
    }
}

}  // namespace

void SetUpApplication(QApplication& application) {
    // The title "Norbix 4.0" captions the error reports (kApplicationTitle); it
    // is not made Qt's display name, which X11 would append to every caption.
    application.setApplicationName(QStringLiteral("Norbix"));
    application.setApplicationVersion(QStringLiteral("4.0"));

    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        application.installTranslator(translator);
    }
    RegisterLayoutFonts();
}

}  // namespace nbx
