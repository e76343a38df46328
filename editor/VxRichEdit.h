// The editor control. The document's text has CR LF line breaks and is, as
// its form says, Windows-1251 bytes (one byte per character) or, for a
// Unicode document, UTF-8; the Qt widget underneath shows Unicode and is
// known to this class only. Every position and length here counts bytes of
// that text, so a line break counts 2.
#pragma once

#include "editor/document_form.h"
#include "editor/snapshot_text.h"
#include "editor/undo_history.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include "syntax/rtf_reader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPrinter;
class QTextCursor;
class QTextDocument;

namespace nbx {

// A caret position: both counted from 0, the column in bytes from the start
// of the line.
struct CaretPoint {
    std::int32_t Column = 0;
    std::int32_t Line = 0;
    bool operator==(const CaretPoint&) const = default;
};

struct Document;
class LineFormatter;

namespace detail {
class EditView;
class LineLayout;
class LineReformatter;
}  // namespace detail

}  // namespace nbx

class TVxRichEdit : public QWidget {
    Q_OBJECT

  public:
    // The control of `document`, which outlives it: the form and the view
    // encoding are read there, and the loads, SetForm and Undo write them.
    // Without one, the control makes a document of its own.
    explicit TVxRichEdit(QWidget* owner = nullptr, nbx::Document* document = nullptr);
    ~TVxRichEdit() override;

    // The whole text, every line break written as CR LF.
    std::string Text() const;
    // The same text from the copy the control keeps for its undo steps:
    // a tenth of the time of reading the widget, for a large text.
    std::string KeptText();
    // The text as the control keeps it for its undo steps, to be read where
    // it is; it follows every edit.
    const nbx::LiveText& ShownText() const { return live_; }
    // The same characters held in `charset`; nothing, with the number of
    // the first, when it lacks one of them.
    std::optional<std::string> TextIn(nbx::TextCharset charset,
                                      std::int64_t* firstMissing = nullptr) const;
    // Replaces the whole text by `bytes` taken as plain 8-bit text; CR LF, a
    // lone CR and a lone LF each become one line break. Clears the modified
    // flag; the caret goes to the start. Given the string to keep, the
    // control holds the text without a copy.
    void SetText(std::string_view bytes);
    void SetText(std::string&& bytes);
    void SetText(const char* bytes) { SetText(std::string_view(bytes)); }
    // The same with the document's form, which says how the bytes are read.
    void SetText(std::string&& bytes, const nbx::DocumentForm& form);
    // Replaces the whole text by formatted text (the highlighter's RTF as our
    // reader gives it): colours, bold and italic stay with the characters
    // while the user edits.
    void SetFormattedText(const nbx::RtfDocument& document);
    // From now until the text is loaded anew, the lines each edit touches
    // are formatted again by `formatter`, and the lines after them while the
    // state they start in changes. `lineStates` holds the state each line of
    // the text on show ends in.
    void FormatLinesAsEdited(std::unique_ptr<nbx::LineFormatter> formatter,
                             const std::vector<int>& lineStates);
    // Replaces the whole text by `bytes` as an edit of the document's: as
    // SetText, but the modified flag is set.
    void ReplaceText(std::string_view bytes);
    void ReplaceText(std::string&& bytes);
    void ReplaceText(std::string&& bytes, const nbx::DocumentForm& form);
    // Replaces each change's bytes (front to back and apart, at positions of
    // the text now, line breaks CR LF) as one edit; the widget changes only
    // there.
    void ReplaceRanges(const std::vector<nbx::TextChange>& changes);
    void Clear();

    // The form the document's file has, which Save writes. Setting a form
    // of the other charset keeps the characters on show and holds them in
    // the new one; in Windows-1251 a character it lacks becomes "?".
    const nbx::DocumentForm& Form() const;
    void SetForm(const nbx::DocumentForm& form);
    nbx::TextCharset Charset() const;

    bool Modified() const;
    void SetModified(bool modified);

    // The font of the whole text, and the colour it is drawn in.
    QFont EditorFont() const;
    QColor FontColour() const;
    void SetEditorFont(const QFont& font, const QColor& colour);
    void SetBackgroundColour(const QColor& colour);

    // The selection. Setting the start leaves an empty selection there;
    // setting the length then selects that many bytes from the start, the
    // caret at their end. Positions outside the text are taken as its nearest
    // end, and a position between the CR and the LF of a break as the end of
    // that line.
    std::int32_t SelStart() const;
    std::int32_t SelLength() const;
    // SelLength() > 0, without counting bytes when nothing is selected: the
    // actions ask at every turn of the event loop.
    bool HasSelection() const;
    void SetSelStart(std::int32_t start);
    void SetSelLength(std::int32_t length);
    std::string SelText() const;
    // Where the selection is shown, in screen coordinates: from its start to
    // its end, or to the end of its first line when it spans more.
    QRect SelectionScreenRect() const;
    // Replaces the selection by `bytes` (line breaks as in SetText); the caret
    // ends up after them.
    void SetSelText(std::string_view bytes);
    void SelectAll();

    // Lines, without their line break. An empty last line after a final break
    // is not counted, though Line() returns it (empty).
    std::int32_t LineCount() const;
    std::string Line(std::int32_t line) const;
    // Its length in bytes, without building it; 0 for a line that does not
    // exist.
    std::int32_t LineLength(std::int32_t line) const;
    // The bytes from `start`, at most `length` of them.
    std::string TextRange(std::int32_t start, std::int32_t length) const;
    // Byte position where `line` begins; -1 for a line that does not exist.
    std::int32_t LineIndex(std::int32_t line) const;
    // The line that holds byte position `position`.
    std::int32_t LineFromPosition(std::int32_t position) const;

    // The caret: line = the line holding the end of the selection, column =
    // that end minus the start of its line.
    nbx::CaretPoint CaretPos() const;
    // An empty selection at the start of the line plus the column; the column
    // may run past the end of the line into the following ones.
    void SetCaretPos(nbx::CaretPoint caret);

    // The top line of the view, and scrolling by lines (down for positive
    // numbers); with word wrap both count each wrapped piece of a line.
    std::int32_t FirstVisibleLine() const;
    void ScrollLines(std::int32_t lines);

    // Length of the whole text in bytes, without building it.
    std::int32_t TextLength() const;
    // Keys and the mouse cannot change the text while it is read-only.
    void SetReadOnly(bool readOnly);

    bool WordWrap() const;
    void SetWordWrap(bool wrap);

    // The clipboard holds plain text. Copying gives the selection's
    // characters with "\n" line breaks; pasting replaces the selection by the
    // clipboard's text, without the characters a Windows-1251 document lacks.
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    static bool ClipboardHasText();

    // Prints the text in its font and colours, page numbers at the foot.
    void Print(QPrinter& printer) const;

    // The undo history of whole-text snapshots.
    void BeginUndoStep();
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    void ClearHistory();

    const nbx::TDynaList& History() const { return history_.Records(); }
    std::int32_t UndoPos() const { return history_.UndoPos(); }
    std::uint32_t LastStepTime() const { return history_.LastStepTime(); }

    // Set and read only by the highlighting.
    bool HighlightAllowed = false;
    // Full path of the syntax profile; set by the settings loading.
    QString SyntaxFilePath;

  signals:
    // The text changed, by the user or by a call.
    void Change();
    // Keys of the editor, numbered as virtual keys (0 for a key without one
    // of its own); KeyPress carries the character typed, 8-bit.
    void KeyDown(int virtualKey);
    void KeyUp(int virtualKey);
    void KeyPress(char key);
    void MouseUp(Qt::MouseButton button, const QPoint& globalPos);
    // The menu key or Shift+F10: the editor's menu is asked for at the caret.
    void ContextMenuKey(const QPoint& globalPos);
    // Typed or pasted characters that the document's code page lacks were
    // left out.
    void CharactersRefused();
    // One per wheel step, before the control's own scrolling.
    void MouseWheelDown();
    void MouseWheelUp();

  private:
    friend class nbx::detail::EditView;

    QTextDocument* Document() const;
    nbx::detail::LineLayout* Layout() const;
    // Selects the lines from one to the other, the break after the last included.
    void SelectLines(std::int32_t line, std::int32_t otherLine);
    // The widget's document made anew from `bytes`.
    void LoadDocument(std::string_view bytes);
    // LoadDocument, and the text kept in step with it.
    void LoadText(std::string bytes);
    void Watch(QTextDocument* document);
    // The widget changed characters at `position` into `added` others.
    void FollowEdit(int position, int added);
    // The widget's text between two positions, without the breaks between
    // the pieces of a long line.
    QString WidgetText(int from, int to) const;
    // The selection as the clipboard takes it, with "\n" line breaks.
    QString SelectedPlainText() const;
    // Inserts widget text at the cursor, its long lines cut into pieces. Given
    // `laterBreaks`, the breaks between pieces of the edits of an edit block
    // after this one, it adds its own to them for the layout to be told.
    void InsertWidgetText(QTextCursor& cursor, const QString& text,
                          std::vector<int>* laterBreaks = nullptr);
    // The caret's paragraph cut into pieces once typing made it too long.
    void CutLongParagraph();
    // The state on show, and all of it but the text.
    nbx::TUndoItem Snapshot();
    nbx::TUndoItem SnapshotWithoutText() const;
    // Puts back the text of a record by changing only the parts in which it
    // differs from the text on show: a small step back costs little and
    // keeps the formats of the rest. A large change loads the text anew.
    void Restore(const nbx::TUndoItem& record);
    // Edits the widget by `changes`, at positions of the text kept; false,
    // and nothing done, when one of them cuts a line break or a character.
    bool EditWidget(const std::vector<nbx::TextChange>& changes);
    void TextEdited();
    // Around the widget's work on a key: a step the key would begin is
    // taken when, and only if, the key changes the text.
    void KeyDownBegins(int virtualKey);
    void KeyDownEnds();
    void TakeKeyStep();
    // Whether the text on show is the one last loaded or saved.
    bool ShowsSavedText() const;
    // Text from outside as the document can hold it; says so when characters
    // had to be left out.
    QString TakeIn(const QString& text);

    nbx::detail::EditView* view_;
    nbx::UndoHistory history_;
    // The text on show, followed edit by edit, so that neither a step nor
    // Undo has to read the whole text.
    nbx::LiveText live_;
    // The document made for a control without one given, and the one shown.
    std::unique_ptr<nbx::Document> ownDocument_;
    nbx::Document* document_;
    // While the control itself edits the widget to a text it holds (a
    // snapshot put back, ranges replaced), the widget's reports are not
    // followed, and they are no edit of the user's.
    bool restoring_ = false;
    // While formats change, the text stays as it is.
    bool changingFormats_ = false;
    // While a paragraph is cut into pieces, the text stays as it is.
    bool cuttingPieces_ = false;
    // The syntax view keeps long lines whole, as its formats follow lines.
    bool wholeLines_ = false;
    std::unique_ptr<nbx::detail::LineReformatter> reformatter_;
    // The state at the key-down of a key that would begin a step, but for
    // the text, which is taken when the key's edit arrives.
    std::optional<nbx::TUndoItem> keyStep_;
    // The text last loaded or saved; the modified flag is clear while the
    // text on show equals it.
    nbx::SnapshotText saved_;
};
