// The dialog service of the window tests: answers from queues that the test
// fills, and records every box and dialog the program showed.
#pragma once

#include "platform/dialogs.h"

#include <deque>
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

    std::vector<ShownMessage> messages;
    std::vector<FileDialogRequest> saveRequests;

    MessageButton messageBox(QWidget* owner, const QString& text, const QString& caption,
                             MessageIcon icon, int buttons) override;
    std::optional<FileDialogAnswer> saveFileName(QWidget* owner,
                                                 const FileDialogRequest& request) override;
};

}  // namespace nbx::test
