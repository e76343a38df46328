// One service for every message box and common dialog the program shows, so
// that the program uses real Qt dialogs and the tests answer from a script.
#pragma once

#include "platform/version.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QPrinter;
class QWidget;

namespace nbx {

enum class MessageIcon { None, Information, Warning, Error, Question };

// Buttons of a message box; also the answer, which is the button chosen.
enum MessageButton : int {
    kButtonNone = 0,
    kButtonOk = 1 << 0,
    kButtonCancel = 1 << 1,
    kButtonYes = 1 << 2,
    kButtonNo = 1 << 3,
};

struct FileFilter {
    QString text;      // what the user sees, e.g. "Все файлы (*.*)"
    QString patterns;  // semicolon-separated, e.g. "*.txt;*.nfo"
};

// A list the Save dialog shows beside the file name, such as the encoding
// of the new file.
struct FileDialogChoice {
    QString label;
    QStringList items;
    int selected = 0;
};

struct FileDialogRequest {
    std::vector<FileFilter> filters;
    int filterIndex = 1;  // 1-based, as stored in the settings
    std::vector<FileDialogChoice> choices = {};
};

struct FileDialogAnswer {
    QString path;
    int filterIndex = 1;
    // The item chosen in each of the request's choices.
    std::vector<int> choices = {};
};

class DialogService {
  public:
    virtual ~DialogService() = default;

    // Shows a modal message box owned by `owner`; returns the button chosen,
    // Cancel (or the only button) when the box was closed otherwise.
    virtual MessageButton MessageBox(QWidget* owner, const QString& text, const QString& caption,
                                     MessageIcon icon, int buttons) = 0;

    // The Save dialog: never asks before replacing a file and adds no extension.
    virtual std::optional<FileDialogAnswer> SaveFileName(QWidget* owner,
                                                         const FileDialogRequest& request) = 0;

    // The Open dialog: accepts the name of a file that does not exist.
    virtual std::optional<FileDialogAnswer> OpenFileName(QWidget* owner,
                                                         const FileDialogRequest& request) = 0;

    // The colour dialog, starting on `initial`; nothing when cancelled.
    virtual std::optional<QColor> ChooseColour(QWidget* owner, const QColor& initial) = 0;

    // The font dialog, starting on `initial`; nothing when cancelled.
    virtual std::optional<QFont> ChooseFont(QWidget* owner, const QFont& initial) = 0;

    // The print dialog: the printer (or PDF file) and pages chosen in
    // `printer`; false when cancelled.
    virtual bool ChoosePrinter(QWidget* owner, QPrinter& printer) = 0;

    // The print preview, drawn by `paint` on the printer it is given; the
    // user may print from it.
    virtual void PrintPreview(QWidget* owner, QPrinter& printer,
                              const std::function<void(QPrinter*)>& paint) = 0;

    // Shows a dialog that stays open beside the window (find, replace).
    virtual void ShowModeless(QDialog& dialog) = 0;

    // Shows one of the program's own windows modally; returns its result code.
    virtual int ExecModal(QDialog& dialog) = 0;
};

// The service in use; real Qt dialogs unless a test installed its own.
DialogService& Dialogs();

// Installs `service` and returns the one it replaces.
std::unique_ptr<DialogService> SetDialogs(std::unique_ptr<DialogService> service);

// The program's own title.
inline const QString kApplicationTitle = QStringLiteral("Norbix " NORBIX_VERSION);

// The caption of every error box, the described ones' and the default report's.
inline const QString kErrorCaption = QStringLiteral("Ошибка");

// The default error report for a failure the platform raised (a file that
// cannot be read or written): the failure's own text, error icon, OK.
void ShowError(QWidget* owner, const QString& text);

// Places a window of the program in the middle of its owner, as it shows;
// one without an owner stays where the desktop put it.
void CentreOnOwner(QWidget& window, const QWidget* owner);

}  // namespace nbx
