#include "tools/editor_search_target.h"

#include "editor/VxRichEdit.h"
#include "platform/ansi_text.h"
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

bool EditorSearchTarget::Tell(SearchNote note, std::string_view what, std::size_t count) {
    // The find text is in the document's charset.
    const std::string whatUtf8 = editor_.Charset() == TextCharset::kUtf8
                                     ? std::string(what)
                                     : AnsiToQString(what).toStdString();
    const QString text = QString::fromStdString(SearchNoteText(note, whatUtf8, count));
    const QString caption = QString::fromUtf8(kSearchCaption);
    if (note == SearchNote::kWrapAtEnd || note == SearchNote::kWrapAtStart) {
        return Dialogs().MessageBox(&editor_, text, caption, MessageIcon::Question,
                                    kButtonYes | kButtonNo) == kButtonYes;
    }
    Dialogs().MessageBox(&editor_, text, caption, MessageIcon::Information, kButtonOk);
    return true;
}

}  // namespace nbx
