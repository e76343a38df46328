// The text tools of the main window: line-break removal, upper and lower
// case, the date and time, the statistics, going to a line.
#include "app/main.h"

#include "app/actions.h"

#include "editor/VxRichEdit.h"
#include "platform/ansi_codepage.h"
#include "platform/dialogs.h"
#include "tools/date_time_text.h"
#include "tools/del_ret.h"
#include "tools/gstr.h"
#include "tools/isymb.h"
#include "tools/stat_wnd.h"
#include "tools/text_lines.h"

#include <QAction>
#include <QCoreApplication>
#include <QProgressBar>
#include <QToolButton>

#include <ctime>

// Each row ties an action member to its appearance, its handler and the conditions it needs. The
// handlers are the methods defined below, so a new text command takes a row here as well as its
// method.
std::span<const TForm1::Command> TForm1::TextCommands() {
    // Static, because the returned span only refers to the rows and they must outlive the call.
    static const Command rows[] = {
        {.member = &TForm1::IDTime,
         .look = {.name = "IDTime",
                  .category = "insert",
                  .caption = "Текущие дата и время",
                  .shortcuts = {QKeySequence(Qt::Key_F5)}},
         .execute = &TForm1::N37Click,
         .needs = {.changesText = true}},
        {.member = &TForm1::EnUpper,
         .look = {.name = "EnUpper",
                  .category = "Encoding",
                  .caption = "К верхнему регистру",
                  .hint = "Преобразовать текст к верхнему регистру"},
         .execute = &TForm1::EnUpperExecute,
         .needs = {.changesText = true}},
        {.member = &TForm1::EnLower,
         .look = {.name = "EnLower",
                  .category = "Encoding",
                  .caption = "К нижнему регистру",
                  .hint = "Преобразовать текст к нижнему регистру"},
         .execute = &TForm1::EnLowerExecute,
         .needs = {.changesText = true}},
        {.member = &TForm1::EnDelRet,
         .look = {.name = "EnDelRet",
                  .category = "Encoding",
                  .caption = "Удалить ненужные переводы строк",
                  .hint = "Удадить ненужные переводы строк"},
         .execute = &TForm1::EnDelRetExecute,
         .needs = {.changesText = true}},
        {.member = &TForm1::N25,
         .look = {.name = "N25", .caption = "Перейти к строке..."},
         .execute = &TForm1::N25Click,
         .needs = {.needsPlainView = true}},
        {.member = &TForm1::N38,
         .look = {.name = "N38", .caption = "Символ..."},
         .execute = &TForm1::N38Click,
         .needs = {.changesText = true}},
        {.member = &TForm1::N73,
         .look = {.name = "N73", .caption = "Статистика..."},
         .execute = &TForm1::N73Click,
         .needs = {.readsText = true}},
    };
    return rows;
}

// Works on a copy of the text and writes back only a finished result, so a cancelled run leaves
// the document and its undo steps alone.
void TForm1::EnDelRetExecute() {
    // Clears a cancel left from before, which would otherwise be reported through the hook to this
    // run.
    CancelPressed = false;
    SpeedButton1->setText(QStringLiteral("[Преобразование текста] ESC - отмена"));
    SpeedButton1->show();
    Gauge1->setValue(0);
    Gauge1->show();
    const std::string text = redit->KeptText();
    nbx::DelRetHooks hooks;
    hooks.setProgress = [this](int percent) { Gauge1->setValue(percent); };
    hooks.cancelPressed = [this] { return CancelPressed; };
    // Lets waiting key presses and repaints be handled during the loop; without it CancelPressed
    // could not change while this thread is busy.
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    // The pending events may start other commands: the text stays put.
    ConversionStarted();
    bool cancelled = false;
    // The split lines are views into `ansi`, so they are used up inside the callback and only the
    // joined string leaves it.
    const std::string changed = ThroughAnsi(text, [&](std::string_view ansi) {
        nbx::DelRetResult result = nbx::RemoveLineBreaks(nbx::SplitLines(ansi), hooks);
        // Accumulates, so that a later call of the callback cannot erase an earlier cancel.
        cancelled = cancelled || result.cancelled;
        return std::move(result.text);
    });
    // Comes before the check of `cancelled`, so that the conversion is ended on both outcomes.
    ConversionEnded();
    if (!cancelled) {
        redit->BeginUndoStep();
        redit->ReplaceText(changed);
    }
    SpeedButton1->hide();
    Gauge1->hide();
}

// `change` maps a whole string and is handed on as it is, so both case commands share the choice
// between selection and full text.
void TForm1::ChangeCase(std::string (*change)(std::string_view)) {
    // Has to precede either branch, since both modify the text.
    redit->BeginUndoStep();
    if (redit->SelLength() > 0) {
        ChangeSelectionThroughAnsi(change);
    } else {
        redit->ReplaceText(ThroughAnsi(redit->KeptText(), change));
    }
}

void TForm1::EnUpperExecute() {
    ChangeCase(nbx::ansi::UpperCase);
}

void TForm1::EnLowerExecute() {
    ChangeCase(nbx::ansi::LowerCase);
}

void TForm1::N37Click() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's own structure, unlike localtime, which returns a shared one.
    localtime_r(&now, &local);
    redit->SetSelText(nbx::DateTimeText(local));
}

void TForm1::N73Click() {
    // The dialog is a local object, destroyed on return, so nothing may keep a pointer to it after
    // ExecModal.
    TStatFrm statistics(this);
    nbx::Dialogs().ExecModal(statistics);
}

void TForm1::N25Click() {
    TGoStrFrm dialog(this);
    nbx::Dialogs().ExecModal(dialog);
}

void TForm1::N38Click() {
    TInsSmb dialog(this);
    nbx::Dialogs().ExecModal(dialog);
}
