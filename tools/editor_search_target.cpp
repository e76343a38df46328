#include "tools/editor_search_target.h"

#include "editor/VxRichEdit.h"
#include "platform/dialogs.h"

namespace nbx {

std::string EditorSearchTarget::Text() const {
    return editor_.Text();
}

std::size_t EditorSearchTarget::SelectionStart() const {
    return static_cast<std::size_t>(editor_.SelStart());
}

std::size_t EditorSearchTarget::SelectionLength() const {
    return static_cast<std::size_t>(editor_.SelLength());
}

void EditorSearchTarget::SetSelection(Selection selection) {
    editor_.SetSelStart(static_cast<std::int32_t>(selection.start));
    editor_.SetSelLength(static_cast<std::int32_t>(selection.length));
}

void EditorSearchTarget::ReplaceSelection(std::string_view bytes) {
    editor_.SetSelText(bytes);
}

void EditorSearchTarget::SetText(std::string_view bytes) {
    editor_.ReplaceText(bytes);
}

void EditorSearchTarget::BeginUndoStep() {
    editor_.BeginUndoStep();
}

void EditorSearchTarget::ShowEndOfDocument() {
    Dialogs().MessageBox(&editor_, QString::fromUtf8(kEndOfDocumentText),
                         QString::fromUtf8(kEndOfDocumentCaption), MessageIcon::Information,
                         kButtonOk);
}

}  // namespace nbx
