/*
 * Lets the search logic work on the editor control: selection, replacement and undo calls pass on
 * to the control, while its text is served as pieces, one per chunk. ShownTextPieces records where
 * the chunks begin when it is made and looks up the piece for an offset. Tell turns a search note
 * into a message box.
 */
#include "tools/editor_search_target.h"

#include "editor/VxRichEdit.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"

#include <algorithm>
#include <vector>

namespace nbx {
namespace {

// The chunks of the text on show as the pieces of a search.
class ShownTextPieces final : public PiecedText {
  public:
    explicit ShownTextPieces(const LiveText& text) : text_(text) {
        starts_.reserve(text.ChunkCount() + 1);
        // Running sum of the chunk sizes: 5 and 3 give starts_ of 0, 5, 8. The closing entry is
        // what size() returns.
        std::size_t at = 0;
        for (std::size_t k = 0; k < text.ChunkCount(); ++k) {
            starts_.push_back(at);
            at += text.ChunkSize(k);
        }
        starts_.push_back(at);
    }

    std::size_t size() const override { return starts_.back(); }

    std::string_view PieceAt(std::size_t at, std::size_t& start) override {
        // Finds the last start not above `at`. The end entry is kept out of the search, so `at`
        // equal to size() still gives the last chunk. With starts_ 0, 5, 8, offset 6 gives k = 1
        // and start = 5. There must be at least one chunk.
        const auto k = static_cast<std::size_t>(
            std::upper_bound(starts_.begin(), starts_.end() - 1, at) - starts_.begin() - 1);
        start = starts_[k];
        return text_.ChunkBytes(k, scratch_);
    }

  private:
    const LiveText& text_;
    std::vector<std::size_t> starts_;  // where each chunk begins, then the end
    std::string scratch_;
};

}  // namespace

std::unique_ptr<PiecedText> EditorSearchTarget::Text() {
    // The offsets are those of this moment, so the pieces are good only until the text changes.
    return std::make_unique<ShownTextPieces>(editor_.ShownText());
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

void EditorSearchTarget::ReplacePlaces(const std::vector<std::size_t>& starts, std::size_t length,
                                       std::string_view with) {
    std::vector<TextChange> changes;
    changes.reserve(starts.size());
    for (const std::size_t at : starts) {
        // Each change owns its copy of the replacement; all go to the control in one call.
        changes.push_back({at, length, std::string(with)});
    }
    editor_.ReplaceRanges(changes);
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
    // Only the two wrap notes ask: true then means the answer was Yes. The other notes just inform
    // and give true.
    if (note == SearchNote::kWrapAtEnd || note == SearchNote::kWrapAtStart) {
        return Dialogs().MessageBox(&editor_, text, caption, MessageIcon::Question,
                                    kButtonYes | kButtonNo) == kButtonYes;
    }
    Dialogs().MessageBox(&editor_, text, caption, MessageIcon::Information, kButtonOk);
    return true;
}

}  // namespace nbx
