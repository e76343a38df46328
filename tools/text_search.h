// Find and replace on the editor's text, Windows-1251 or UTF-8. Positions and
// lengths count bytes of the CR LF text, as the editor's selection does.
#pragma once

#include <cstddef>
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

// A letter, a digit or "_": the characters that make up a word.
bool IsWordCharacter(unsigned char byte);

// The editor's text search: the first occurrence of `what` lying wholly
// inside the `count` bytes from `from` (the range clipped to the text).
// An empty `what` is never found.
std::optional<std::size_t> FindText(std::string_view text, std::string_view what, std::size_t from,
                                    std::size_t count, SearchOptions options);

// Find: the next occurrence, as the selection to set; nothing when the end is
// reached. With nothing selected the search starts at the caret, so a word
// right there is found; with a selection one byte after its start, so that
// Find Next moves on.
std::optional<Selection> FindNextOccurrence(std::string_view text, Selection selection,
                                            std::string_view what, SearchOptions options);

// One step of Replace: the occurrence found from the selection start itself,
// and the selection the editor takes after `with` has replaced it (the bytes
// after the inserted text, as many as it has, clipped to the text).
struct Replacement {
    Selection replaced;  // in the text before
    Selection after;     // in the text after
};
std::optional<Replacement> ReplaceOnce(std::string_view text, std::size_t selectionStart,
                                       std::string_view what, std::string_view with,
                                       SearchOptions options);

// Replace All in one pass: the same text and selection as repeating
// ReplaceOnce from the selection start until nothing is found.
struct ReplaceAllResult {
    std::string text;       // the text after (the text before when count is 0)
    std::size_t count = 0;  // replacements made
    Selection selection;    // after the last replacement; meaningless when count is 0
    // Where each replacement begins in `text`, recorded only while there are
    // at most kRecordedStarts of them (empty otherwise). A replacement's
    // start is also its position at the time it is made step by step.
    std::vector<std::size_t> starts;
    static constexpr std::size_t kRecordedStarts = 64;
};
ReplaceAllResult ReplaceAll(std::string_view text, std::size_t selectionStart,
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
    bool replaceAll = false;  // set by the replace-all button
};

inline constexpr char kEndOfDocumentText[] = "Достигнут конец документа. ";
inline constexpr char kEndOfDocumentCaption[] = "Поиск завершен";

// The editor and the message box, as the commands use them.
class SearchTarget {
  public:
    virtual ~SearchTarget() = default;
    virtual std::string Text() const = 0;  // CR LF
    virtual std::size_t SelectionStart() const = 0;
    virtual std::size_t SelectionLength() const = 0;
    virtual void SetSelection(Selection selection) = 0;
    // Replaces the selection; the caret ends right after the inserted bytes.
    virtual void ReplaceSelection(std::string_view bytes) = 0;
    // Replaces the whole text at once.
    virtual void SetText(std::string_view bytes) = 0;
    // Records the state on show, so that one Undo takes back a Replace All.
    virtual void BeginUndoStep() = 0;
    // The information box kEndOfDocumentText, kEndOfDocumentCaption, OK.
    virtual void ShowEndOfDocument() = 0;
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
