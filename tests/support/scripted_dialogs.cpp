#include "tests/support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace nbx::test {

MessageButton ScriptedDialogs::messageBox(QWidget*, const QString& text, const QString& caption,
                                          MessageIcon icon, int buttons) {
    messages.push_back({text, caption, icon, buttons});
    if (messageAnswers.empty()) {
        if (buttons == kButtonOk) {
            return kButtonOk;  // a plain notice needs no script
        }
        ADD_FAILURE() << "unexpected message box: " << text.toStdString();
        return kButtonCancel;
    }
    const MessageButton answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

std::optional<FileDialogAnswer> ScriptedDialogs::saveFileName(QWidget*,
                                                              const FileDialogRequest& request) {
    saveRequests.push_back(request);
    if (saveAnswers.empty()) {
        ADD_FAILURE() << "unexpected Save dialog";
        return std::nullopt;
    }
    const bool confirmed = saveAnswers.front().has_value();
    const FileDialogAnswer answer = confirmed ? *saveAnswers.front() : FileDialogAnswer{};
    saveAnswers.pop_front();
    if (!confirmed) {
        return std::nullopt;
    }
    return answer;
}

}  // namespace nbx::test
