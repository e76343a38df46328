// The code-page commands of the main window: switching the view of the
// whole text between code pages, converting the selection, the Unicode view,
// transliteration, and the conversion library's progress messages.
#include "app/main.h"

#include "app/actions.h"
#include "codepage/detector.h"
#include "codepage/document_bytes.h"
#include "codepage/norbixcore/NorbixLib.h"
#include "codepage/norbixcore/NorbixLib.hpp"
#include "codepage/view_encoding.h"
#include "codepage/view_switch.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"
#include "platform/file_io.h"
#include "platform/temp_files.h"
#include "platform/untitled.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressBar>
#include <QToolButton>

#include <algorithm>
#include <new>

namespace {

const QString kCancelCaption = QStringLiteral("[Преобразование текста] ESC - отмена");

// Gives 0 when there is no sender or no tag property; DosKoi1Click rejects that value as out of
// its range.
int TagOf(QObject* sender) {
    return sender ? sender->property("tag").toInt() : 0;
}

}  // namespace

// The library knows the window only as an untyped pointer, so `form` must be the TForm1 itself,
// not a pointer to another type. Messages other than these two are ignored.
void TForm1::LibraryMessage(void* form, unsigned message, intptr_t wParam, intptr_t lParam) {
    auto* self = static_cast<TForm1*>(form);
    if (message == NBX_MSG_PROGRESS) {
        self->WMUser100(wParam, lParam);
    } else if (message == NBX_MSG_PROGRESS_PERCENT) {
        self->WMUser102(wParam);
    }
}

void TForm1::SetGauge(double percent) {
    // The clamp comes before the cast, so a position beyond the text length cannot push the gauge
    // past 100. The fraction is dropped: 99.9 shows as 99.
    Gauge1->setValue(static_cast<int>(std::clamp(percent, 0.0, 100.0)));
}

// wParam is either one of the two state codes or the position reached. A position of 500 in a text
// of 2000 characters sets the gauge to 25.
void TForm1::WMUser100(intptr_t wParam, intptr_t lParam) {
    // Esc and clicks reach the window while the conversion runs.
    QCoreApplication::processEvents();
    if (wParam == NBX_STARTED) {
        ConversionStarted();
        Gauge1->setValue(0);
        Gauge1->show();
        SpeedButton1->setText(kCancelCaption);
        SpeedButton1->show();
    } else if (wParam == NBX_FINISHED) {
        Gauge1->hide();
        SpeedButton1->hide();
        // A nonzero lParam puts back the encoding that EnKoiExecute saved before converting. When
        // the plan had set the new encoding first, EnKoiExecute then finds the two unequal and
        // undoes the command.
        if (lParam != 0) {
            Document.viewEncoding = Document.savedViewEncoding;
        }
        ConversionEnded();
    } else {
        // Measured against the whole text, also for a selection; an empty
        // text shows 0 rather than dividing by zero.
        const std::int32_t length = redit->TextLength();
        SetGauge(length > 0 ? static_cast<double>(wParam) / length * 100.0 : 0.0);
    }
}

void TForm1::WMUser102(intptr_t wParam) {
    const std::int32_t length = redit->TextLength();
    // wParam is a position here too, not a ready percentage. The product is taken in 64 bits,
    // since a position of 30000000 times 100 exceeds a 32-bit integer. The division is whole, so 1
    // of 3 gives 33.
    SetGauge(length > 0 ? static_cast<double>(static_cast<std::int64_t>(wParam) * 100 / length)
                        : 0.0);
    QCoreApplication::processEvents();
}

// Leaves a request to stop and returns. The click can be delivered by processEvents from inside a
// progress message, with the conversion still on the call stack, so nothing is undone or hidden
// here.
void TForm1::SpeedButton1Click() {
    SetTerminated(1);
    CancelPressed = true;
}

// Offers an event to the Esc check, then to the focus movement, then to the menu keys, and passes
// it to the base class only if none took it. Returning true keeps the event from its control. The
// isWidgetType test must stand before the cast to QWidget, and the window comparison leaves keys
// typed in other windows, such as dialogs, alone.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The window sees the keys of its controls first: Esc stops a running
    // conversion.
    if (event->type() == QEvent::KeyPress && Gauge1->isVisible() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // Goes through the button, so Esc and a mouse click take the same path to
        // SpeedButton1Click.
        SpeedButton1->click();
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this &&
        MoveFocusAlong(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (MenuKey(watched, event)) {
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Without a selection there is nothing to choose, so the answer is false and no question appears.
// Any reply other than Yes also means the whole text.
bool TForm1::AskSelectionOnly() {
    if (redit->SelLength() == 0) {
        return false;
    }
    return nbx::Dialogs().MessageBox(
               this,
               QStringLiteral("Можно выполнить преобразование только выделенного текста или "
                              "всего текста. Чтобы преобразовать только выделенный текст, "
                              "нажмите да, иначе - нет."),
               QStringLiteral("Преобразование"), nbx::MessageIcon::Question,
               nbx::kButtonYes | nbx::kButtonNo) == nbx::kButtonYes;
}

// Serves the Win1251, Dos866 and KOI-8 actions, which differ only in the tag read from the sender.
// A chosen selection is converted on its own and the method ends; otherwise PlanViewSwitch decides
// which conversions turn the whole text into the requested view.
void TForm1::EnKoiExecute() {
    const int tag = TagOf(sender());
    if (Document.viewEncoding == nbx::kViewRtf) {
        ShowEditor(true);
    }
    if (Document.viewEncoding == nbx::kViewHtml) {
        SetHtmlView(false);
    }
    // The undo step is opened before any change to the text, because the EUndoExecute call at the
    // end relies on it. The encoding is saved after the RTF and HTML views have been left.
    redit->BeginUndoStep();
    Document.savedViewEncoding = Document.viewEncoding;
    if (AskSelectionOnly()) {
        // With the Win1251 tag neither branch applies and the selection stays as it is. The
        // document's view encoding is not switched for a selection.
        if (tag == nbx::kCp866) {
            ChangeSelectionThroughAnsi(
                [this](std::string_view text) { return nbx::lib::DosToWin(text, DrawDosTables); });
        } else if (tag == nbx::kKoi8r) {
            ChangeSelectionThroughAnsi(nbx::lib::Koi8ToWin);
        }
        return;
    }
    // A Unicode document goes back to its file's bytes, switched then as from WIN.
    const bool unicode = redit->Charset() == nbx::TextCharset::kUtf8;
    const nbx::ViewSwitch plan =
        nbx::PlanViewSwitch(tag, unicode ? std::uint8_t{nbx::kViewWin} : Document.viewEncoding);
    if (plan.hideGauge) {
        Gauge1->hide();
        SpeedButton1->hide();
    }
    // With setFirst the new encoding is in place before the text is converted, so that WMUser100
    // can replace it with the saved one during the conversion. The comparison after the
    // replacement depends on this order.
    if (plan.setFirst) {
        Document.viewEncoding = plan.newEncoding;
    }
    // Starts from the document's own form, so the line ending carries over while the encoding and
    // the byte order mark are replaced.
    nbx::DocumentForm form = Document.form;
    form.encoding = EightBitEncodingOf(plan.newEncoding);
    form.byteOrderMark = false;
    // A Unicode document is rebuilt even when the plan lists no conversions, since its text must
    // become 8-bit. An 8-bit text with an empty plan keeps its characters and only gets the new
    // form.
    if (!plan.conversions.empty() || unicode) {
        std::string text = unicode ? EightBitBytes() : redit->KeptText();
        // Each conversion works on the result of the one before it, so the plan's order matters.
        for (const nbx::Conversion conversion : plan.conversions) {
            text = nbx::ApplyConversion(conversion, text, DrawDosTables);
        }
        redit->ReplaceText(std::move(text), form);
    } else {
        redit->SetForm(form);
    }
    if (!plan.setFirst) {
        Document.viewEncoding = plan.newEncoding;
    } else if (Document.viewEncoding != plan.newEncoding) {
        // Only a stopped conversion makes them differ: the text, selection and
        // view encoding from before the command come back.
        EUndoExecute();
    }
}

void TForm1::EnAutoWinExecute() {
    if (Document.viewEncoding == nbx::kViewRtf) {
        ShowEditor(true);
    }
    // Detection reads the file, not the editor, so an untitled document has nothing to examine.
    if (Document.fileName == QLatin1String(nbx::kUntitled)) {
        return;
    }
    int detected = 0;
    try {
        detected = GetFileEnc(Document.fileName, SampleStep, SampleLength);
    } catch (const nbx::FileError& error) {
        nbx::ShowError(this, QString::fromUtf8(error.what()));
        return;
    }
    // A Windows-1251 verdict matches no branch and leaves the view unchanged. The others trigger
    // the action instead of calling its method, because EnKoiExecute takes its tag from the
    // sender.
    if (detected == nbx::kCp866) {
        EnDos->trigger();
    } else if (detected == nbx::kKoi8r) {
        EnKoi->trigger();
    } else if (detected == nbx::kUtf8) {
        ShowAsUtf8();
    } else if (detected == nbx::kUnicode) {
        EnUnicode->trigger();
    }
}

// Converts the selection for the six menu items with tags 1 to 6 and leaves the view encoding
// alone. Both refusals come before BeginUndoStep, so a rejected command opens no undo step.
void TForm1::DosKoi1Click() {
    const int tag = TagOf(sender());
    if (redit->SelLength() == 0) {
        nbx::Dialogs().MessageBox(this, QStringLiteral("Текст не выделен!"),
                                  QStringLiteral("Ошибка"), nbx::MessageIcon::Error,
                                  nbx::kButtonOk);
        return;
    }
    // This check lets the default case below stand for tag 6 alone.
    if (tag < 1 || tag > 6) {
        return;
    }
    redit->BeginUndoStep();
    ChangeSelectionThroughAnsi([this, tag](std::string_view selection) {
        switch (tag) {
            case 1:
                return nbx::lib::WinToKoi8(selection);
            case 2:
                return nbx::lib::WinTo866(selection);
            case 3:
                return nbx::lib::Koi8ToWin(selection);
            case 4:
                return nbx::lib::DosToWin(selection, DrawDosTables);
            case 5:
                // KOI to DOS goes through Windows-1251 in two calls, and the default case does the
                // same in the other direction.
                return nbx::lib::WinTo866(nbx::lib::Koi8ToWin(selection));
            default:
                return nbx::lib::WinToKoi8(nbx::lib::DosToWin(selection, DrawDosTables));
        }
    });
}

// Both directions of transliteration share this method and differ only in the function passed in.
// The selection and the whole text alike go through an ANSI form, which is what that function
// works on.
void TForm1::Transliterate(std::string (*transliterate)(std::string_view)) {
    Gauge1->show();
    SpeedButton1->setText(kCancelCaption);
    SpeedButton1->show();
    const bool selectionOnly = AskSelectionOnly();
    redit->BeginUndoStep();
    if (selectionOnly) {
        ChangeSelectionThroughAnsi(transliterate);
    } else {
        redit->ReplaceText(ThroughAnsi(redit->KeptText(), transliterate));
    }
}

void TForm1::RusEng1Click() {
    Transliterate(nbx::lib::english);
}

void TForm1::EngRus1Click() {
    Transliterate(nbx::lib::Russian);
}

// Shows the document as UTF-16. For a named document the bytes come from the file on disk, not
// from the editor; for an untitled one the current text is written out as UTF-16LE and read back,
// so both cases meet in the same decoding below.
void TForm1::EnUnicodeExecute() {
    if (Document.viewEncoding == nbx::kViewRtf) {
        ShowEditor(true);
    }
    // Started in the HTML view, the command shows its result in the editor.
    if (Document.viewEncoding == nbx::kViewHtml) {
        SetHtmlView(false);
    }
    redit->BeginUndoStep();
    try {
        std::string content;
        if (Document.fileName == QLatin1String(nbx::kUntitled)) {
            // The characters on show, as UTF-16LE.
            const std::string utf16 =
                nbx::FileBytes(*redit->TextIn(nbx::TextCharset::kUtf8),
                               {nbx::FileEncoding::kUtf16Le, false, nbx::LineEnd::kCrLf, false});
            const std::filesystem::path temp = nbx::CreateTempFile(
                nbx::ToPath(TempFolder()), QFile::encodeName(Document.fileName).toStdString(),
                ".~tm", utf16);
            // The copy of the text is needed only to be read back: it does
            // not outlive the command.
            std::error_code ignored;
            try {
                content = nbx::ReadWholeFile(temp);
            } catch (const nbx::FileError&) {
                // The error_code overload does not throw on a failed removal, so the read error
                // stays the one that is rethrown to the outer handler and shown.
                std::filesystem::remove(temp, ignored);
                throw;
            }
            std::filesystem::remove(temp, ignored);
        } else {
            content = nbx::ReadWholeFile(nbx::ToPath(Document.fileName));
        }
        // The whole file: a NUL unit is a character like the others, and
        // cutting the text there would lose the rest at the next Save.
        const bool bigEndian = content.starts_with("\xFE\xFF");
        nbx::UnicodeFile file = nbx::DecodeUtf16File(content, bigEndian, Document.form.lineEnd);
        // Set again after decoding, so the document keeps its line ending whatever the decoder put
        // in the form.
        file.form.lineEnd = Document.form.lineEnd;
        redit->ReplaceText(std::move(file.text), file.form);
    } catch (const nbx::FileError& error) {
        nbx::ShowError(this, QString::fromUtf8(error.what()));
        return;
    }
    // Reached only when reading and decoding succeeded; after a FileError the view encoding is not
    // switched to Unicode.
    Document.viewEncoding = nbx::kViewUni;
}

std::span<const TForm1::Command> TForm1::CodePageCommands() {
    // The array is static because the returned span only points to it. Rows that share an
    // `execute` method are told apart by `tag`, so a tag must match what its method expects: a
    // code page for EnKoiExecute, 1 to 6 for DosKoi1Click, a LineEnd value for LineEndLf1Click.
    static const Command rows[] = {
        {.member = &TForm1::EnWin1,
         .look = {.name = "EnWin1",
                  .category = "Encoding",
                  .caption = "Win1251",
                  .hint = "Кодировка Win1251",
                  .image = 30,
                  .tag = nbx::kWin1251},
         .execute = &TForm1::EnKoiExecute,
         .needs = {.replacesText = true}},
        {.member = &TForm1::EnAutoWin,
         .look = {.name = "EnAutoWin",
                  .category = "Encoding",
                  .caption = "Авто",
                  .hint = "Авто -> Win|Определить кодировку и преобразовать текст в Win1251",
                  .image = 27},
         .execute = &TForm1::EnAutoWinExecute,
         .needs = {.replacesText = true}},
        {.member = &TForm1::EnDos,
         .look = {.name = "EnDos",
                  .category = "Encoding",
                  .caption = "Dos866",
                  .hint = "Dos -> Win|Преобразование cp866 -> Win1251",
                  .image = 19,
                  .tag = nbx::kCp866},
         .execute = &TForm1::EnKoiExecute,
         .needs = {.replacesText = true}},
        {.member = &TForm1::EnKoi,
         .look = {.name = "EnKoi",
                  .category = "Encoding",
                  .caption = "KOI-8",
                  .hint = "Koi8 -> Win|",
                  .image = 20,
                  .tag = nbx::kKoi8r},
         .execute = &TForm1::EnKoiExecute,
         .needs = {.replacesText = true}},
        {.member = &TForm1::EnUnicode,
         .look = {.name = "EnUnicode",
                  .category = "Encoding",
                  .caption = "Unicode",
                  .hint = "В виде Unicode",
                  .image = 34},
         .execute = &TForm1::EnUnicodeExecute,
         .needs = {.replacesText = true}},
        // Items of the menu "Текст", not actions of the list.
        {.member = &TForm1::WinKoi1,
         .look = {.name = "WinKoi1", .caption = "Win -> Koi", .tag = 1},
         .execute = &TForm1::DosKoi1Click,
         .needs = {.changesText = true}},
        {.member = &TForm1::WinDos1,
         .look = {.name = "WinDos1", .caption = "Win -> Dos", .tag = 2},
         .execute = &TForm1::DosKoi1Click,
         .needs = {.changesText = true}},
        {.member = &TForm1::KoiWin1,
         .look = {.name = "KoiWin1", .caption = "Koi -> Win", .tag = 3},
         .execute = &TForm1::DosKoi1Click,
         .needs = {.changesText = true}},
        {.member = &TForm1::DosWin1,
         .look = {.name = "DosWin1", .caption = "Dos -> Win", .tag = 4},
         .execute = &TForm1::DosKoi1Click,
         .needs = {.changesText = true}},
        {.member = &TForm1::KoiDos1,
         .look = {.name = "KoiDos1", .caption = "Koi -> Dos", .tag = 5},
         .execute = &TForm1::DosKoi1Click,
         .needs = {.changesText = true}},
        {.member = &TForm1::DosKoi1,
         .look = {.name = "DosKoi1", .caption = "Dos -> Koi", .tag = 6},
         .execute = &TForm1::DosKoi1Click,
         .needs = {.changesText = true}},
        // Items of the submenu "Концы строк" of the menu "Текст".
        {.member = &TForm1::LineEndLf1,
         .look = {.name = "LineEndLf1",
                  .caption = "LF (Linux, macOS)",
                  .hint = "Концы строк LF, как в Linux",
                  .tag = static_cast<int>(nbx::LineEnd::kLf)},
         .execute = &TForm1::LineEndLf1Click,
         .needs = {.changesText = true}},
        {.member = &TForm1::LineEndCrLf1,
         .look = {.name = "LineEndCrLf1",
                  .caption = "CR LF (Windows, DOS)",
                  .hint = "Концы строк CR LF, как в Windows",
                  .tag = static_cast<int>(nbx::LineEnd::kCrLf)},
         .execute = &TForm1::LineEndLf1Click,
         .needs = {.changesText = true}},
        {.member = &TForm1::LineEndCr1,
         .look = {.name = "LineEndCr1",
                  .caption = "CR (старые Mac)",
                  .hint = "Концы строк CR, как в старых Mac",
                  .tag = static_cast<int>(nbx::LineEnd::kCr)},
         .execute = &TForm1::LineEndLf1Click,
         .needs = {.changesText = true}},
        {.member = &TForm1::RusEng1,
         .look = {.name = "RusEng1", .caption = "Транслит (Rus -> Lat)"},
         .execute = &TForm1::RusEng1Click,
         .needs = {.changesText = true}},
        {.member = &TForm1::EngRus1,
         .look = {.name = "EngRus1", .caption = "Транслит (Lat -> Rus)"},
         .execute = &TForm1::EngRus1Click,
         .needs = {.changesText = true}},
    };
    return rows;
}

// While the library converts, the event loop runs inside the call; nothing
// that changes the text may start then, or it would interleave with it.
void TForm1::ConversionStarted() {
    // A count rather than a flag, so that overlapping conversions unlock the editor only when the
    // last one ends: with two running, the first end leaves 1 and the text stays read-only.
    ++ConversionsRunning;
    redit->SetReadOnly(true);
    UpdateActions();
}

void TForm1::ConversionEnded() {
    // The floor of 0 keeps an end without a matching start from making the count negative, which
    // would throw off the next start.
    ConversionsRunning = std::max(ConversionsRunning - 1, 0);
    if (ConversionsRunning == 0) {
        redit->SetReadOnly(false);
    }
    // Comes last so that the actions are refreshed with the count and the read-only state already
    // settled.
    UpdateActions();
}
