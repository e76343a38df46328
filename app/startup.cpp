#include "app/startup.h"

#include "platform/dialogs.h"
#include "platform/log.h"
#include "platform/save_backup.h"
#include "platform/superuser.h"
#include "platform/version.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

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
    if (nbx::RunsAsSuperuser()) {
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

constexpr char kHelp[] =
    "Использование: norbix [--] [ФАЙЛ]\n"
    "Открывает текстовый файл на русском языке в окне Norbix. Кодировка ФАЙЛА\n"
    "(Windows-1251, CP866, KOI8-R, UTF-16 или UTF-8) распознаётся при открытии.\n"
    "\n"
    "  --help     показать эту справку и выйти\n"
    "  --version  показать версию и выйти\n"
    "  --         конец параметров: следующий аргумент — файл, даже если\n"
    "             он начинается с «-»\n"
    "\n"
    "Параметры библиотеки Qt, например -platform ИМЯ, тоже понимаются,\n"
    "если стоят до «--».\n";

// Prints `text`; a full disk or a closed output is an error, not success.
int WriteOut(const char* text) {
    if (std::fputs(text, stdout) < 0 || std::fclose(stdout) != 0) {
        std::fputs("norbix: ошибка записи в стандартный вывод\n", stderr);
        return 1;
    }
    return 0;
}

}  // namespace

int AnswerCommandLine(const CommandLine& commandLine) {
    switch (commandLine.request) {
        case CommandLine::Request::kHelp:
            return WriteOut(kHelp);
        case CommandLine::Request::kVersion:
            return WriteOut("norbix " NORBIX_VERSION "\n");
        case CommandLine::Request::kUnknownOption:
            std::fprintf(stderr,
                         "norbix: неизвестный параметр «%s»\n"
                         "Подробнее: «norbix --help».\n",
                         commandLine.option.toUtf8().constData());
            return 2;
        case CommandLine::Request::kEdit:
            break;
    }
    return 0;
}

void ReportInterruptedSaves(QWidget* owner) {
    const std::string message = InterruptedSavesMessage(InterruptedSaves());
    if (!message.empty()) {
        Dialogs().MessageBox(owner, QString::fromStdString(message), kApplicationTitle,
                             MessageIcon::Warning, kButtonOk);
    }
}

void SetUpApplication(QApplication& application) {
    // The title "Norbix 4.0" (kApplicationTitle) is not made Qt's display
    // name, which X11 would append to every caption.
    application.setApplicationName(QStringLiteral("Norbix"));
    application.setApplicationVersion(QStringLiteral(NORBIX_VERSION));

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
    // Our own picture, the one the desktop entry names, built into the program
    // so that the window has it also where nothing is installed.
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1/norbix.png").arg(size));
    }
    application.setWindowIcon(icon);
}

}  // namespace nbx
