// Find, replace and find next in the main window; the search itself is the
// logic of text_search on the editor's 8-bit text.
#include "app/main.h"

#include "app/actions.h"

#include "editor/VxRichEdit.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"
#include "platform/find_dialog.h"
#include "tools/text_search.h"

namespace {

// The editor as the search sees it.
class EditorTarget final : public nbx::SearchTarget {
  public:
    explicit EditorTarget(TVxRichEdit& editor) : editor_(editor) {}

    std::string Text() const override { return editor_.Text(); }
    std::size_t SelectionStart() const override {
        return static_cast<std::size_t>(editor_.SelStart());
    }
    std::size_t SelectionLength() const override {
        return static_cast<std::size_t>(editor_.SelLength());
    }
    void SetSelection(nbx::Selection selection) override {
        editor_.SetSelStart(static_cast<std::int32_t>(selection.start));
        editor_.SetSelLength(static_cast<std::int32_t>(selection.length));
    }
    void ReplaceSelection(std::string_view bytes) override { editor_.SetSelText(bytes); }
    void SetText(std::string_view bytes) override { editor_.ReplaceText(bytes); }
    void BeginUndoStep() override { editor_.BeginUndoStep(); }
    void ShowEndOfDocument() override {
        nbx::Dialogs().MessageBox(&editor_, QString::fromUtf8(nbx::kEndOfDocumentText),
                                  QString::fromUtf8(nbx::kEndOfDocumentCaption),
                                  nbx::MessageIcon::Information, nbx::kButtonOk);
    }

  private:
    TVxRichEdit& editor_;
};

nbx::SearchDialogState StateOf(const nbx::FindReplaceDialog& dialog) {
    nbx::SearchDialogState state;
    state.findText = nbx::QStringToAnsi(dialog.findText());
    state.replaceText = nbx::QStringToAnsi(dialog.replaceText());
    state.options.matchCase = dialog.matchCase();
    state.options.wholeWord = dialog.wholeWord();
    state.replaceAll = dialog.replaceAll();
    return state;
}

}  // namespace

std::span<const TForm1::Command> TForm1::SearchCommands() {
    static const Command rows[] = {
        {&TForm1::EFind,
         {"EFind",
          "Edit",
          "Найти...",
          "Найти|Искать текст",
          12,
          {QKeySequence(Qt::CTRL | Qt::Key_F)}},
         &TForm1::N23Click},
        {&TForm1::EReplace,
         {"EReplace", "Edit", "Заменить...", "Заменить", 13, {QKeySequence(Qt::CTRL | Qt::Key_R)}},
         &TForm1::EReplace88Click},
        {&TForm1::EFindNext,
         {"EFindNext", "Edit", "Найти далее", "", -1, {QKeySequence(Qt::Key_F3)}},
         &TForm1::EFindNext99Click},
    };
    return rows;
}

void TForm1::CreateSearchDialogs() {
    FindDialog1 = new nbx::FindReplaceDialog(nbx::FindReplaceDialog::Kind::Find, this);
    ReplaceDialog1 = new nbx::FindReplaceDialog(nbx::FindReplaceDialog::Kind::Replace, this);
    connect(FindDialog1, &nbx::FindReplaceDialog::find, this,
            [this] { FindDialog1Find(FindDialog1); });
    connect(ReplaceDialog1, &nbx::FindReplaceDialog::find, this,
            [this] { FindDialog1Find(ReplaceDialog1); });
    connect(ReplaceDialog1, &nbx::FindReplaceDialog::replace, this, &TForm1::ReplaceDialog1Replace);
}

void TForm1::ShowSearchDialog(nbx::FindReplaceDialog* dialog) {
    nbx::Dialogs().ShowModeless(*dialog);
    // Its top-left corner at the main window's.
    dialog->move(frameGeometry().topLeft());
}

void TForm1::N23Click() {
    ShowSearchDialog(FindDialog1);
}

void TForm1::EReplace88Click() {
    ShowSearchDialog(ReplaceDialog1);
}

void TForm1::FindDialog1Find(nbx::FindReplaceDialog* dialog) {
    EditorTarget target(*redit);
    SearchSession.Find(target, StateOf(*dialog), dialog == ReplaceDialog1);
    LastSearchKind = static_cast<std::uint8_t>(SearchSession.LastSearchKind());
}

void TForm1::ReplaceDialog1Replace() {
    EditorTarget target(*redit);
    nbx::SearchDialogState state = StateOf(*ReplaceDialog1);
    SearchSession.Replace(target, state);
    ReplaceDialog1->setReplaceAll(state.replaceAll);
    LastSearchKind = static_cast<std::uint8_t>(SearchSession.LastSearchKind());
}

void TForm1::EFindNext99Click() {
    EditorTarget target(*redit);
    nbx::SearchDialogState replaceState = StateOf(*ReplaceDialog1);
    SearchSession.FindNext(target, StateOf(*FindDialog1), replaceState);
    ReplaceDialog1->setReplaceAll(replaceState.replaceAll);
}
