/*
 * Stands in for the program's dialogs: the message, file, colour and font calls each record what
 * was asked, then take the front answer of their own queue. Recording comes before the queue is
 * looked at, so a test sees the request even when no answer was left. ExecModal runs a queued
 * action on the window instead, while ShowModeless just shows the window and uses no queue.
 */
#include "tests/support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <QDialog>

namespace nbx::test {

MessageButton ScriptedDialogs::MessageBox(QWidget*, const QString& text, const QString& caption,
                                          MessageIcon icon, int buttons) {
    messages.push_back({text, caption, icon, buttons});
    // An OK-only notice falls back on OK only while the queue is empty; with answers queued it
    // takes the front one like any other box.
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

std::optional<FileDialogAnswer> ScriptedDialogs::SaveFileName(QWidget*,
                                                              const FileDialogRequest& request) {
    saveRequests.push_back(request);
    if (saveAnswers.empty()) {
        ADD_FAILURE() << "unexpected Save dialog";
        return std::nullopt;
    }
    // The answer is copied out before pop_front destroys the element it came from.
    const bool confirmed = saveAnswers.front().has_value();
    FileDialogAnswer answer = confirmed ? *saveAnswers.front() : FileDialogAnswer{};
    saveAnswers.pop_front();
    if (!confirmed) {
        return std::nullopt;
    }
    // Lists the answer leaves untouched keep what the dialog preselected.
    for (std::size_t i = answer.choices.size(); i < request.choices.size(); ++i) {
        // With three lists in the request and one choice in the answer, i runs over 1 and 2.
        answer.choices.push_back(request.choices[i].selected);
    }
    return answer;
}

std::optional<FileDialogAnswer> ScriptedDialogs::OpenFileName(QWidget*,
                                                              const FileDialogRequest& request) {
    openRequests.push_back(request);
    if (openAnswers.empty()) {
        ADD_FAILURE() << "unexpected Open dialog";
        return std::nullopt;
    }
    const std::optional<FileDialogAnswer> answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

std::optional<QColor> ScriptedDialogs::ChooseColour(QWidget*, const QColor& initial) {
    colorRequests.push_back(initial);
    if (colorAnswers.empty()) {
        ADD_FAILURE() << "unexpected colour dialog";
        return std::nullopt;
    }
    const std::optional<QColor> answer = colorAnswers.front();
    colorAnswers.pop_front();
    return answer;
}

std::optional<QFont> ScriptedDialogs::ChooseFont(QWidget*, const QFont& initial) {
    fontRequests.push_back(initial);
    if (fontAnswers.empty()) {
        ADD_FAILURE() << "unexpected font dialog";
        return std::nullopt;
    }
    const std::optional<QFont> answer = fontAnswers.front();
    fontAnswers.pop_front();
    return answer;
}

void ScriptedDialogs::ShowModeless(QDialog& dialog) {
    dialog.show();
}

int ScriptedDialogs::ExecModal(QDialog& dialog) {
    if (modalActions.empty()) {
        ADD_FAILURE() << "unexpected window " << dialog.objectName().toStdString();
        return QDialog::Rejected;
    }
    // Taken off the queue before it runs, because the action may open another modal window that
    // needs the next one.
    const auto action = std::move(modalActions.front());
    modalActions.pop_front();
    // An action that never closes the dialog thus ends as Rejected.
    dialog.setResult(QDialog::Rejected);
    // Modal, as the program's own showing makes it.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    action(dialog);
    dialog.hide();
    return dialog.result();
}

}  // namespace nbx::test
