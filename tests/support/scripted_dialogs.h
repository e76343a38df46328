// The dialog service of the window tests: answers from queues that the test
// fills, and records every box and dialog the program showed.
#pragma once

#include "platform/dialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace nbx::test {

struct ShownMessage {
    QString text;
    QString caption;
    MessageIcon icon;
    int buttons;
};

class ScriptedDialogs final : public DialogService {
  public:
    // Answers in the order the program asks. A box or dialog with no answer
    // queued fails the test and is answered Cancel.
    std::deque<MessageButton> messageAnswers;
    std::deque<std::optional<FileDialogAnswer>> saveAnswers;
    std::deque<std::optional<FileDialogAnswer>> openAnswers;
    std::deque<std::optional<QColor>> colorAnswers;
    std::deque<std::optional<QFont>> fontAnswers;
    // The PDF file the print dialog or the preview prints to; none: cancelled.
    std::deque<std::optional<QString>> printAnswers;
    // What the user does in a modal window of the program: the window is
    // shown, handed over, and its result code is what the action returns
    // (through a click on OK, say, or `dialog.reject()`).
    std::deque<std::function<void(QDialog&)>> modalActions;

    std::vector<ShownMessage> messages;
    std::vector<FileDialogRequest> saveRequests;
    std::vector<FileDialogRequest> openRequests;
    std::vector<QColor> colorRequests;
    std::vector<QFont> fontRequests;  // the font each font dialog opened on
    int previews = 0;

    MessageButton MessageBox(QWidget* owner, const QString& text, const QString& caption,
                             MessageIcon icon, int buttons) override;
    std::optional<FileDialogAnswer> SaveFileName(QWidget* owner,
                                                 const FileDialogRequest& request) override;
    std::optional<FileDialogAnswer> OpenFileName(QWidget* owner,
                                                 const FileDialogRequest& request) override;
    std::optional<QColor> ChooseColour(QWidget* owner, const QColor& initial) override;
    std::optional<QFont> ChooseFont(QWidget* owner, const QFont& initial) override;
    bool ChoosePrinter(QWidget* owner, QPrinter& printer) override;
    // Prints what the preview shows to the next file of printAnswers.
    void PrintPreview(QWidget* owner, QPrinter& printer,
                      const std::function<void(QPrinter*)>& paint) override;
    // Shown offscreen; the test works the dialog's controls itself.
    void ShowModeless(QDialog& dialog) override;
    int ExecModal(QDialog& dialog) override;
};

}  // namespace nbx::test
