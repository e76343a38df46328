/*
 * Answers the program's requests for message boxes and common dialogs with Qt ones, behind a
 * replaceable service. Callers reach it through Dialogs(), which dereferences the one pointer held
 * in Current(); SetDialogs swaps that pointer. Save and Open configure their own QFileDialog and
 * then share AskFileName, which turns the request into Qt filters and extra rows, runs the dialog
 * and translates the result back. The dialogs built here live on the stack and block until closed,
 * while ShowModeless and ExecModal work on a dialog the caller owns.
 */
#include "platform/dialogs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace nbx {
namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    // Reached for None and for a value outside the enumeration.
    return QMessageBox::NoIcon;
}

// Qt reads a filter's patterns from its last parentheses, blank-separated;
// the program's texts already carry parentheses of their own, so the real
// patterns are appended and the dialog is told to hide them.
QStringList ToQtFilters(const std::vector<FileFilter>& filters) {
    // The result keeps the order of `filters`, since AskFileName and ChosenFilter use one index
    // for both lists. A text "Все файлы (*.*)" with patterns "*.txt;*.nfo" becomes "Все файлы
    // (*.*) (*.txt *.nfo)".
    QStringList result;
    for (const FileFilter& filter : filters) {
        QString patterns = filter.patterns;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << filter.text + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return result;
}

// The 1-based index of the filter a file dialog closed on. Qt names it as it
// showed it, which is the program's own text while the details are hidden;
// a name found nowhere keeps the filter the dialog started on.
int ChosenFilter(const FileDialogRequest& request, const QStringList& qtFilters,
                 const QString& chosen) {
    // Both spellings are compared because Qt may report the name with or without the appended
    // patterns. Of two filters with the same text, the first one wins.
    for (qsizetype i = 0; i < qtFilters.size(); ++i) {
        if (chosen == qtFilters[i] || chosen == request.filters[static_cast<std::size_t>(i)].text) {
            return static_cast<int>(i) + 1;
        }
    }
    return request.filterIndex;
}

// Shows a file dialog on the request's filters; any name may be typed.
std::optional<FileDialogAnswer> AskFileName(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = ToQtFilters(request.filters);
    dialog.setNameFilters(filters);
    // An index outside the list, such as 0, leaves Qt's own initial choice; index 1 selects
    // filters[0].
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    // The request's lists go below the dialog's own rows, each with its label.
    std::vector<QComboBox*> lists;
    // A dialog without a grid layout gets no rows, and `lists` stays empty.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        for (const FileDialogChoice& choice : request.choices) {
            auto* label = new QLabel(choice.label, &dialog);
            auto* list = new QComboBox(&dialog);
            list->addItems(choice.items);
            list->setCurrentIndex(choice.selected);
            // QString::remove changes the string in place, hence the copy; "&Кодировка:" is
            // announced as "Кодировка".
            list->setAccessibleName(
                QString(choice.label).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
            label->setBuddy(list);
            // Read anew for each choice, because the row just added has raised the count.
            const int row = grid->rowCount();
            grid->addWidget(label, row, 0);
            // The label takes column 0 and the list the rest: in a grid of three columns it spans
            // two.
            grid->addWidget(list, row, 1, 1, grid->columnCount() - 1);
            lists.push_back(list);
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    FileDialogAnswer answer{dialog.selectedFiles().first(),
                            ChosenFilter(request, filters, dialog.selectedNameFilter()),
                            {}};
    // The answer has one entry per requested choice, in the same order. Where no list was shown,
    // the preselected index is returned, so callers can index the answer without checking.
    for (std::size_t i = 0; i < request.choices.size(); ++i) {
        answer.choices.push_back(i < lists.size() ? lists[i]->currentIndex()
                                                  : request.choices[i].selected);
    }
    return answer;
}

class QtDialogService final : public DialogService {
  public:
    MessageButton MessageBox(QWidget* owner, const QString& text, const QString& caption,
                             MessageIcon icon, int buttons) override {
        QMessageBox box(ToQtIcon(icon), caption, text, QMessageBox::NoButton, owner);
        // Used in both directions: to add the requested buttons, and to turn Qt's result back into
        // the program's value.
        const std::pair<MessageButton, QMessageBox::StandardButton> kinds[] = {
            {kButtonYes, QMessageBox::Yes},
            {kButtonNo, QMessageBox::No},
            {kButtonOk, QMessageBox::Ok},
            {kButtonCancel, QMessageBox::Cancel},
        };
        for (const auto& [ours, qt] : kinds) {
            if (buttons & ours) {
                box.addButton(qt);
            }
        }
        const int chosen = box.exec();
        // Searches the whole table, not just the requested buttons: with `buttons` at 0, Qt
        // supplies an OK button itself, and that still maps to kButtonOk.
        for (const auto& [ours, qt] : kinds) {
            if (chosen == qt) {
                return ours;
            }
        }
        return (buttons & kButtonCancel) ? kButtonCancel : kButtonOk;
    }

    std::optional<FileDialogAnswer> SaveFileName(QWidget* owner,
                                                 const FileDialogRequest& request) override {
        // The options must be set before AskFileName runs, since it looks for Qt's own grid to
        // hold the extra lists.
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Lists of the program's own need the dialog drawn by Qt.
        dialog.setOptions(
            QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails |
            (request.choices.empty() ? QFileDialog::Options() : QFileDialog::DontUseNativeDialog));
        return AskFileName(dialog, request);
    }

    std::optional<FileDialogAnswer> OpenFileName(QWidget* owner,
                                                 const FileDialogRequest& request) override {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // The desktop's own open dialogs insist on existing files; a typed
        // name of a missing one is reported by the program instead.
        dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
        return AskFileName(dialog, request);
    }

    std::optional<QColor> ChooseColour(QWidget* owner, const QColor& initial) override {
        const QColor chosen = QColorDialog::getColor(initial, owner);
        // Qt reports a cancelled colour dialog by an invalid colour.
        if (!chosen.isValid()) {
            return std::nullopt;
        }
        return chosen;
    }

    std::optional<QFont> ChooseFont(QWidget* owner, const QFont& initial) override {
        bool chosen = false;
        const QFont font = QFontDialog::getFont(&chosen, initial, owner);
        // The flag is needed because a cancelled dialog still returns a usable font, the initial
        // one.
        if (!chosen) {
            return std::nullopt;
        }
        return font;
    }

    bool ChoosePrinter(QWidget* owner, QPrinter& printer) override {
        // The dialog writes the choices straight into the caller's printer.
        QPrintDialog dialog(&printer, owner);
        return dialog.exec() == QDialog::Accepted;
    }

    void PrintPreview(QWidget* owner, QPrinter& printer,
                      const std::function<void(QPrinter*)>& paint) override {
        QPrintPreviewDialog dialog(&printer, owner);
        // Qt may ask for the pages repeatedly while the preview is open, for instance after a
        // change of paper or orientation, so `paint` must be able to run more than once.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
        dialog.exec();
    }

    // Returns at once, so the dialog must outlive this call. Raising and activating also bring
    // forward one that is already open behind another window.
    void ShowModeless(QDialog& dialog) override {
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
    }

    int ExecModal(QDialog& dialog) override { return dialog.exec(); }
};

// Built on first use, so it is ready even for callers that run during static initialisation. The
// pointer itself is returned by reference so that SetDialogs can replace it.
std::unique_ptr<DialogService>& Current() {
    static std::unique_ptr<DialogService> service = std::make_unique<QtDialogService>();
    return service;
}

}  // namespace

DialogService& Dialogs() {
    return *Current();
}

// Ownership of the old service passes to the caller, who can install it again later. References
// obtained earlier from Dialogs() still point to the old one and last only as long as it does. A
// null `service` must not be in place when Dialogs() is next called.
std::unique_ptr<DialogService> SetDialogs(std::unique_ptr<DialogService> service) {
    return std::exchange(Current(), std::move(service));
}

void ShowError(QWidget* owner, const QString& text) {
    Dialogs().MessageBox(owner, text, kErrorCaption, MessageIcon::Error, kButtonOk);
}

void CentreOnOwner(QWidget& window, const QWidget* owner) {
    if (owner) {
        // The window needs its final size first, as half of it is subtracted. An owner framed at
        // (100, 100) with 800 by 600 pixels has its centre at (499, 399); a 200 by 100 window has
        // its own at (99, 49), so it moves to (400, 350).
        window.move(owner->frameGeometry().center() - window.rect().center());
    }
}

}  // namespace nbx
