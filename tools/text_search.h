// Find and replace on the editor's text, Windows-1251 or UTF-8. Positions and
// lengths count bytes of the CR LF text, as the editor's selection does.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nbx {

struct SearchOptions {
    // Off: letters compare through the code page's case mapping, so that
    // "ПРИВЕТ" finds "привет".
    bool matchCase = false;
    // On: an occurrence counts only when it neither starts nor ends inside a
    // word, a word being a run of letters, digits and "_".
    bool wholeWord = false;
    // The text and the texts searched for are UTF-8 (a Unicode document)
    // rather than Windows-1251: the Russian letters compare without case
    // there too, and every byte of a character beyond ASCII is taken as part
    // of a word.
    bool utf8 = false;
};

struct Selection {
    std::size_t start = 0;
    std::size_t length = 0;
    bool operator==(const Selection&) const = default;
};

// A text read where it is kept, one piece at a time, so that a search never
// puts a large text together whole.
class PiecedText {
  public:
    virtual ~PiecedText() = default;
    virtual std::size_t size() const = 0;
    // The piece holding byte `at` (below size()) and, in `start`, where it
    // begins. The bytes stay valid until the next call.
    virtual std::string_view PieceAt(std::size_t at, std::size_t& start) = 0;
};

// A text in one piece.
class WholeText final : public PiecedText {
  public:
    explicit WholeText(std::string_view text) : text_(text) {}
    std::size_t size() const override { return text_.size(); }
    std::string_view PieceAt(std::size_t, std::size_t& start) override {
        start = 0;
        return text_;
    }

  private:
    std::string_view text_;
};

// A letter, a digit or "_": the characters that make up a word.
bool IsWordCharacter(unsigned char byte);

// The editor's text search: the first occurrence of `what` lying wholly
// inside the `count` bytes from `from` (the range clipped to the text).
// An empty `what` is never found.
std::optional<std::size_t> FindText(PiecedText& text, std::string_view what, std::size_t from,
                                    std::size_t count, SearchOptions options);
std::optional<std::size_t> FindText(std::string_view text, std::string_view what, std::size_t from,
                                    std::size_t count, SearchOptions options);

// The last occurrence of `what` that starts before `before`; whole words are
// judged as a forward search judges them.
std::optional<std::size_t> FindLastText(PiecedText& text, std::string_view what, std::size_t before,
                                        SearchOptions options);
std::optional<std::size_t> FindLastText(std::string_view text, std::string_view what,
                                        std::size_t before, SearchOptions options);

// Find: the next occurrence, as the selection to set; nothing when the end is
// reached. With nothing selected the search starts at the caret, so a word
// right there is found; with a selection one byte after its start, so that
// Find Next moves on.
std::optional<Selection> FindNextOccurrence(PiecedText& text, Selection selection,
                                            std::string_view what, SearchOptions options);
std::optional<Selection> FindNextOccurrence(std::string_view text, Selection selection,
                                            std::string_view what, SearchOptions options);
// Find upwards: the nearest occurrence starting before the selection.
std::optional<Selection> FindPreviousOccurrence(PiecedText& text, Selection selection,
                                                std::string_view what, SearchOptions options);

// Where Replace All over the bytes [begin, end) replaces, in rising order in
// the text before: the occurrences that replacing one after another finds,
// each search starting right after the text inserted before.
std::vector<std::size_t> ReplacedPlaces(PiecedText& text, std::size_t begin, std::size_t end,
                                        std::string_view what, std::string_view with,
                                        SearchOptions options);

// Replace All in one pass, as a new text.
struct ReplaceAllResult {
    std::string text;         // the text after (the text before when count is 0)
    std::size_t count = 0;    // replacements made
    std::size_t end = 0;      // where the range ends in `text`
    std::size_t lastEnd = 0;  // where the last inserted text ends; meaningless when count is 0
};
ReplaceAllResult ReplaceAll(std::string_view text, std::size_t begin, std::size_t end,
                            std::string_view what, std::string_view with, SearchOptions options);

// Line breaks of text for the editor: every CR LF, lone CR and lone LF as CR LF.
std::string WithCrLf(std::string_view text);

// ---------------------------------------------------------------------------
// The find, replace and find-next commands, for the main window's handlers.

// Which search Find Next repeats.
enum class SearchKind : unsigned char {
    kNone = 0,                   // no search yet
    kFind = 1,                   // find with the find dialog
    kReplace = 2,                // replace with the replace dialog
    kFindWithReplaceDialog = 3,  // find with the replace dialog's text and options
};

// What a find or replace dialog holds. The texts are in the document's
// charset (options.utf8).
struct SearchDialogState {
    std::string findText;
    std::string replaceText;
    SearchOptions options;
    bool up = false;          // the direction "Вверх"
    bool replaceAll = false;  // set by the replace-all button
};

inline constexpr char kEndOfDocumentText[] = "Достигнут конец документа. ";
inline constexpr char kSearchCaption[] = "Поиск завершен";

// What a search tells the user.
enum class SearchNote {
    kNoOtherOccurrence,  // the only occurrence is the one selected
    kWrapAtEnd,          // the end reached; ask to go on from the start
    kWrapAtStart,        // the start reached, searching up; ask to go on from the end
    kNotFound,           // nowhere in the text (or the selection)
    kReplaced,           // Replace All: how many it replaced
};
// The message of a note; `what` is the find text, UTF-8.
std::string SearchNoteText(SearchNote note, std::string_view what, std::size_t count);

// The editor and the message box, as the commands use them.
class SearchTarget {
  public:
    virtual ~SearchTarget() = default;
    // The text, CR LF, read where it is kept; valid until the text changes.
    virtual std::unique_ptr<PiecedText> Text() = 0;
    virtual std::size_t SelectionStart() const = 0;
    virtual std::size_t SelectionLength() const = 0;
    virtual void SetSelection(Selection selection) = 0;
    // Replaces the selection; the caret ends right after the inserted bytes.
    virtual void ReplaceSelection(std::string_view bytes) = 0;
    // Replaces `length` bytes at each of `starts` (rising, apart) by `with`,
    // as one edit.
    virtual void ReplacePlaces(const std::vector<std::size_t>& starts, std::size_t length,
                               std::string_view with) = 0;
    // Records the state on show, so that one Undo takes back a Replace All.
    virtual void BeginUndoStep() = 0;
    // A message box with the note's text (`what` is the find text); for the
    // wrap notes a question with Yes and No, whose answer is returned (true
    // for the other notes).
    virtual bool Tell(SearchNote note, std::string_view what, std::size_t count) = 0;
};

class SearchSession {
  public:
    SearchKind LastSearchKind() const { return last_; }

    // The find-next button of a dialog; `replaceDialog` tells which one.
    void Find(SearchTarget& target, const SearchDialogState& dialog, bool replaceDialog);
    // The replace or replace-all button; clears the dialog's replace-all flag
    // after a Replace All.
    void Replace(SearchTarget& target, SearchDialogState& replaceDialog);
    // F3: repeats the last search.
    void FindNext(SearchTarget& target, const SearchDialogState& findDialog,
                  SearchDialogState& replaceDialog);

  private:
    SearchKind last_ = SearchKind::kNone;
};

}  // namespace nbx
