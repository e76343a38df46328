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

std::span<const TForm1::Command> TForm1::TextCommands() {
    static const Command rows[] = {
        {&TForm1::IDTime,
         {"IDTime", "insert", "Текущие дата и время", "", -1, {QKeySequence(Qt::Key_F5)}},
         &TForm1::N37Click},
        {&TForm1::EnUpper,
         {"EnUpper", "Encoding", "К верхнему регистру", "Преобразовать текст к верхнему регистру"},
         &TForm1::EnUpperExecute},
        {&TForm1::EnLower,
         {"EnLower", "Encoding", "К нижнему регистру", "Преобразовать текст к нижнему регистру"},
         &TForm1::EnLowerExecute},
        {&TForm1::EnDelRet,
         {"EnDelRet", "Encoding", "Удалить ненужные переводы строк",
          "Удадить ненужные переводы строк"},
         &TForm1::EnDelRetExecute},
        {&TForm1::N25, {"N25", "", "Перейти к строке...", ""}, &TForm1::N25Click},
        {&TForm1::N38, {"N38", "", "Символ...", ""}, &TForm1::N38Click},
        {&TForm1::N73, {"N73", "", "Статистика...", ""}, &TForm1::N73Click},
    };
    return rows;
}

void TForm1::EnDelRetExecute() {
    CancelPressed = false;
    SpeedButton1->setText(QStringLiteral("[Преобразование текста] ESC - отмена"));
    SpeedButton1->show();
    Gauge1->setValue(0);
    Gauge1->show();
    const std::string text = redit->KeptText();
    nbx::DelRetHooks hooks;
    hooks.setProgress = [this](int percent) { Gauge1->setValue(percent); };
    hooks.cancelPressed = [this] { return CancelPressed; };
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    // The pending events may start other commands: the text stays put.
    ++ConversionsRunning;
    EnableTextCommands(false);
    bool cancelled = false;
    const std::string changed = ThroughAnsi(text, [&](std::string_view ansi) {
        nbx::DelRetResult result = nbx::RemoveLineBreaks(nbx::SplitLines(ansi), hooks);
        cancelled = cancelled || result.cancelled;
        return std::move(result.text);
    });
    --ConversionsRunning;
    EnableTextCommands(true);
    if (!cancelled) {
        redit->BeginUndoStep();
        redit->ReplaceText(changed);
    }
    SpeedButton1->hide();
    Gauge1->hide();
}

void TForm1::ChangeCase(std::string (*change)(std::string_view)) {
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
    localtime_r(&now, &local);
    redit->SetSelText(nbx::DateTimeText(local));
}

void TForm1::N73Click() {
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
