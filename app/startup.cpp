#include "app/startup.h"

#include "platform/dialogs.h"
#include "platform/log.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <unistd.h>

namespace nbx {
namespace {

// Metric-compatible stand-ins for Tahoma, MS Sans Serif, Small Fonts and
// Symbol, so the pixel layouts of the windows fit.
void RegisterLayoutFonts() {
    const QDir folder(QStringLiteral("/usr/share/wine/fonts"));
    if (!folder.exists()) {
        qCInfo(lcNorbix) << "no layout fonts in" << folder.path()
                         << "- the windows use the desktop's stand-ins";
        return;
    }
    for (const QString& name : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
        if (QFontDatabase::addApplicationFont(folder.filePath(name)) < 0) {
            qCInfo(lcNorbix) << "font skipped:" << folder.filePath(name);
        }
    }
}

// The browser engine refuses to start as root with its sandbox, and has no
// graphics to use without a display; only those cases change its defaults.
void PrepareBrowserEngine() {
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--disable-gpu")) {
            flags += flags.isEmpty() ? "--disable-gpu" : " --disable-gpu";
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        }
    }
}

}  // namespace

void SetUpApplication(QApplication& application) {
    // The title "Norbix 4.0" captions the error reports (kApplicationTitle); it
    // is not made Qt's display name, which X11 would append to every caption.
    application.setApplicationName(QStringLiteral("Norbix"));
    application.setApplicationVersion(QStringLiteral("4.0"));

    auto* translator = new QTranslator(&application);
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         translations)) {
        application.installTranslator(translator);
    } else {
        qCInfo(lcNorbix) << "no Russian translation of the standard buttons in" << translations;
    }
    RegisterLayoutFonts();
    PrepareBrowserEngine();
    // The pictures of the commands come from the desktop's icon theme; where
    // no desktop names one, the freedesktop theme that the set-up installs.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

}  // namespace nbx
