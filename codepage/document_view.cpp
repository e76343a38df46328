// The document's form in the main window: a file's bytes read into the
// editor as the file's own encoding and line ends, the bytes Save writes,
// and the UTF-8 view.
#include "app/main.h"

#include "codepage/detector.h"
#include "codepage/document_bytes.h"
#include "codepage/view_encoding.h"
#include "codepage/view_switch.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/dialogs.h"
#include "platform/utf8_text.h"

#include <algorithm>

// Both UTF-16 byte orders share one view, so the view alone can't tell which one to save; that
// stays in the document's form.
std::uint8_t TForm1::ViewOf(nbx::FileEncoding encoding) {
    switch (encoding) {
        case nbx::FileEncoding::kKoi8r:
            return nbx::kViewKoi;
        case nbx::FileEncoding::kCp866:
            return nbx::kViewDos;
        case nbx::FileEncoding::kUtf8:
            return nbx::kViewUtf8;
        case nbx::FileEncoding::kUtf16Le:
        case nbx::FileEncoding::kUtf16Be:
            return nbx::kViewUni;
        case nbx::FileEncoding::kWin1251:
            break;
    }
    return nbx::kViewWin;
}

// Undoes ViewOf for the 8-bit views only: the UTF-8 and Unicode views also end up as Windows-1251
// here.
nbx::FileEncoding TForm1::EightBitEncodingOf(std::uint8_t viewEncoding) {
    switch (viewEncoding) {
        case nbx::kViewKoi:
            return nbx::FileEncoding::kKoi8r;
        case nbx::kViewDos:
            return nbx::FileEncoding::kCp866;
        default:
            return nbx::FileEncoding::kWin1251;
    }
}

void TForm1::NewDocument() {
    redit->SetText(std::string(), NewFileForm);
    Document.viewEncoding = ViewOf(NewFileForm.encoding);
}

// Bytes not recognised as Unicode, or not tested for it, are loaded as Windows-1251, whatever
// 8-bit code page they are really in.
void TForm1::LoadFileBytes(std::string bytes, bool recogniseUnicode) {
    if (recogniseUnicode) {
        if (std::optional<nbx::UnicodeFile> file = nbx::ReadAsUnicode(
                bytes, NewFileForm.lineEnd,
                nbx::CharsetOf(NewFileForm.encoding) == nbx::TextCharset::kUtf8)) {
            bytes = {};  // the file is not held twice
            redit->SetText(std::move(file->text), file->form);
            Document.viewEncoding = ViewOf(file->form.encoding);
            return;
        }
    }
    // The form must be taken before `bytes` is moved into the editor on the next statement.
    const nbx::DocumentForm form =
        nbx::EightBitForm(bytes, nbx::FileEncoding::kWin1251, NewFileForm.lineEnd);
    redit->SetText(std::move(bytes), form);
    Document.viewEncoding = nbx::kViewWin;
}

std::string TForm1::DocumentBytes(std::string_view text) const {
    return nbx::FileBytes(text, Document.form);
}

// The document as bytes in its current encoding, but with CR LF ends, which FileBytes passes
// through untouched. Windows-1251 text goes through the planned conversions in order, each working
// on the result of the one before.
std::string TForm1::EightBitBytes() const {
    nbx::DocumentForm form = Document.form;
    form.lineEnd = nbx::LineEnd::kCrLf;
    if (redit->Charset() == nbx::TextCharset::kUtf8) {
        return nbx::FileBytes(redit->Text(), form);
    }
    std::string bytes = redit->Text();
    for (const nbx::Conversion conversion :
         nbx::PlanViewSwitch(nbx::kWin1251, Document.viewEncoding).conversions) {
        bytes = nbx::ApplyConversion(conversion, bytes, false);
    }
    return bytes;
}

void TForm1::ShowAsUtf8() {
    if (Document.viewEncoding == nbx::kViewUtf8) {
        return;
    }
    // Decoding comes before the undo step is opened, so a failed attempt leaves neither a changed
    // text nor an empty step.
    std::optional<nbx::UnicodeFile> file =
        nbx::DecodeUtf8File(EightBitBytes(), Document.form.lineEnd);
    if (!file) {
        return;  // no UTF-8: the text stays as it is shown
    }
    // EightBitBytes wrote CR LF whatever the file uses, so the line ends counted in its output say
    // nothing about the file; the document's own values are put back.
    file->form.lineEnd = Document.form.lineEnd;
    file->form.mixedLineEnds = Document.form.mixedLineEnds;
    redit->BeginUndoStep();
    Document.savedViewEncoding = Document.viewEncoding;
    redit->ReplaceText(std::move(file->text), file->form);
    Document.viewEncoding = nbx::kViewUtf8;
}

// Uses the editor's present charset, so `text` must be in it, as the selection is.
std::string TForm1::ThroughAnsi(std::string_view text,
                                const std::function<std::string(std::string_view)>& change) const {
    return nbx::ChangeAsAnsi(text, redit->Charset(), change);
}

void TForm1::ChangeSelectionThroughAnsi(
    const std::function<std::string(std::string_view)>& change) {
    redit->SetSelText(ThroughAnsi(redit->SelText(), change));
}

void TForm1::LineEndLf1Click() {
    // The sender's tag is the number of a LineEnd. It is clamped to the enum's range, and 0 is
    // used when there is no sender.
    const auto lineEnd = static_cast<nbx::LineEnd>(std::clamp(
        sender() ? sender()->property("tag").toInt() : 0, 0, static_cast<int>(nbx::LineEnd::kCr)));
    nbx::DocumentForm form = Document.form;
    // A file with mixed ends goes on even if the same kind is chosen, because its other breaks
    // will change.
    if (form.lineEnd == lineEnd && !form.mixedLineEnds) {
        return;  // nothing would change in the file
    }
    // An undo step of its own: Undo brings the line ends back.
    redit->BeginUndoStep();
    form.lineEnd = lineEnd;
    form.mixedLineEnds = false;
    // Only the form changes here, not the text; the new ends are produced when DocumentBytes next
    // writes the file. The document is therefore marked as modified explicitly.
    redit->SetForm(form);
    redit->SetModified(true);
    UpdateStatusLine();
}
