// Find, replace and find next in the main window; the search itself is the
// logic of text_search on the editor's text.
#include "app/main.h"

#include "app/actions.h"
#include "editor/VxRichEdit.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"
#include "platform/find_dialog.h"
#include "tools/editor_search_target.h"
#include "tools/text_search.h"

#include <QScreen>

#include <algorithm>

namespace {

// The dialog's texts in the document's charset.
nbx::SearchDialogState StateOf(const nbx::FindReplaceDialog& dialog, nbx::TextCharset charset) {
    // The texts become UTF-8 for a UTF-8 document and go through QStringToAnsi for the others;
    // options.utf8 tells the search which of the two it got. EditorSearchTarget::Tell relies on
    // the same choice when it shows the find text.
    const bool utf8 = charset == nbx::TextCharset::kUtf8;
    nbx::SearchDialogState state;
    state.findText = utf8 ? dialog.findText().toStdString() : nbx::QStringToAnsi(dialog.findText());
    state.replaceText =
        utf8 ? dialog.replaceText().toStdString() : nbx::QStringToAnsi(dialog.replaceText());
    state.options.matchCase = dialog.matchCase();
    state.options.wholeWord = dialog.wholeWord();
    state.up = dialog.up();
    state.options.utf8 = utf8;
    state.replaceAll = dialog.replaceAll();
    return state;
}

}  // namespace

// The rows are static because the returned span only refers to them. Find asks for the plain view
// alone; Replace and Find next are marked changesText, since F3 repeats a replacement as well as a
// search.
std::span<const TForm1::Command> TForm1::SearchCommands() {
    static const Command rows[] = {
        {.member = &TForm1::EFind,
         .look = {.name = "EFind",
                  .category = "Edit",
                  .caption = "Найти...",
                  .hint = "Найти|Искать текст",
                  .image = 12,
                  .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_F)}},
         .execute = &TForm1::N23Click,
         .needs = {.needsPlainView = true}},
        {.member = &TForm1::EReplace,
         .look = {.name = "EReplace",
                  .category = "Edit",
                  .caption = "Заменить...",
                  .hint = "Заменить",
                  .image = 13,
                  .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_R)}},
         .execute = &TForm1::EReplace88Click,
         .needs = {.changesText = true}},
        {.member = &TForm1::EFindNext,
         .look = {.name = "EFindNext",
                  .category = "Edit",
                  .caption = "Найти далее",
                  .hint = "Найти далее|Повторить операцию поиска/замены",
                  .shortcuts = {QKeySequence(Qt::Key_F3)}},
         .execute = &TForm1::EFindNext99Click,
         .needs = {.changesText = true}},
    };
    return rows;
}

// Must run before the other commands here: they use the session and the dialogs without a null
// check.
void TForm1::CreateSearchDialogs() {
    SearchSession = std::make_unique<nbx::SearchSession>();
    FindDialog1 = new nbx::FindReplaceDialog(nbx::FindReplaceDialog::Kind::Find, this);
    ReplaceDialog1 = new nbx::FindReplaceDialog(nbx::FindReplaceDialog::Kind::Replace, this);
    connect(FindDialog1, &nbx::FindReplaceDialog::find, this,
            [this] { FindDialog1Find(FindDialog1); });
    // The replace dialog has a find signal too. Both go to one handler, and the dialog passed
    // along tells it whose texts and options to use.
    connect(ReplaceDialog1, &nbx::FindReplaceDialog::find, this,
            [this] { FindDialog1Find(ReplaceDialog1); });
    connect(ReplaceDialog1, &nbx::FindReplaceDialog::replace, this, &TForm1::ReplaceDialog1Replace);
}

void TForm1::ShowSearchDialog(nbx::FindReplaceDialog* dialog) {
    nbx::Dialogs().ShowModeless(*dialog);
    // Its top-left corner at the main window's.
    dialog->move(frameGeometry().topLeft());
}

// Moves a dialog off the selection it covers. A hidden dialog, an empty selection or no overlap
// leaves everything in place. The handlers call it after the search, when the selection is the new
// match.
void TForm1::KeepMatchInSight(nbx::FindReplaceDialog* dialog) {
    if (!dialog->isVisible() || redit->SelLength() == 0) {
        return;
    }
    const QRect match = redit->SelectionScreenRect();
    const QRect frame = dialog->frameGeometry();
    if (!frame.intersects(match)) {
        return;
    }
    // Below the match when it fits on the screen, else above it.
    const QScreen* screen = dialog->screen();
    const QRect space = screen ? screen->availableGeometry() : QRect();
    int top = match.bottom() + 1;
    // QRect::bottom() is the last row inside, hence the + 1. On a screen of rows 0 to 1079, a
    // match on rows 1000 to 1019 puts top at 1020; a dialog 200 high would end at 1220, past 1080,
    // so it goes to 1000 - 200 = 800. The max keeps its title from rising above the screen.
    if (!space.isNull() && top + frame.height() > space.bottom() + 1) {
        top = std::max(space.top(), match.top() - frame.height());
    }
    // The dialog moves up or down only; its left edge stays.
    dialog->move(frame.left(), top);
}

void TForm1::N23Click() {
    ShowSearchDialog(FindDialog1);
}

void TForm1::EReplace88Click() {
    ShowSearchDialog(ReplaceDialog1);
}

// The dialogs stay open beside the window: their buttons wait while their
// commands do, during a conversion or with the page over the text.
void TForm1::FindDialog1Find(nbx::FindReplaceDialog* dialog) {
    // The command that belongs to the calling dialog decides, so a find from the replace dialog
    // waits for EReplace, not EFind.
    if (!(dialog == ReplaceDialog1 ? EReplace : EFind)->isEnabled()) {
        return;
    }
    nbx::EditorSearchTarget target(*redit);
    SearchSession->Find(target, StateOf(*dialog, redit->Charset()), dialog == ReplaceDialog1);
    KeepMatchInSight(dialog);
}

void TForm1::ReplaceDialog1Replace() {
    if (!EReplace->isEnabled()) {
        // Clears the replace-all request, so that one turned down now is not left standing for a
        // later press.
        ReplaceDialog1->setReplaceAll(false);
        return;
    }
    nbx::EditorSearchTarget target(*redit);
    // Not const: Replace may change replaceAll, and the dialog takes the value back below.
    nbx::SearchDialogState state = StateOf(*ReplaceDialog1, redit->Charset());
    SearchSession->Replace(target, state);
    ReplaceDialog1->setReplaceAll(state.replaceAll);
    KeepMatchInSight(ReplaceDialog1);
}

// Hands over the state of both dialogs, because the step to repeat may be a search or a
// replacement. The find state is a temporary; only replaceAll of the replace state is written back
// to its dialog.
void TForm1::EFindNext99Click() {
    nbx::EditorSearchTarget target(*redit);
    nbx::SearchDialogState replaceState = StateOf(*ReplaceDialog1, redit->Charset());
    SearchSession->FindNext(target, StateOf(*FindDialog1, redit->Charset()), replaceState);
    ReplaceDialog1->setReplaceAll(replaceState.replaceAll);
    // Either dialog may be covering the match; one that is not shown is passed over.
    KeepMatchInSight(FindDialog1);
    KeepMatchInSight(ReplaceDialog1);
}
