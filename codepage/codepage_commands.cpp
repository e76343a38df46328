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

int TagOf(QObject* sender) {
    return sender ? sender->property("tag").toInt() : 0;
}

}  // namespace

void TForm1::LibraryMessage(void* form, unsigned message, intptr_t wParam, intptr_t lParam) {
    auto* self = static_cast<TForm1*>(form);
    if (message == NBX_MSG_PROGRESS) {
        self->WMUser100(wParam, lParam);
    } else if (message == NBX_MSG_PROGRESS_PERCENT) {
        self->WMUser102(wParam);
    }
}

void TForm1::SetGauge(double percent) {
    Gauge1->setValue(static_cast<int>(std::clamp(percent, 0.0, 100.0)));
}

void TForm1::WMUser100(intptr_t wParam, intptr_t lParam) {
    // Esc and clicks reach the window while the conversion runs.
    QCoreApplication::processEvents();
    if (wParam == NBX_STARTED) {
        ++ConversionsRunning;
        EnableTextCommands(false);
        Gauge1->setValue(0);
        Gauge1->show();
        SpeedButton1->setText(kCancelCaption);
        SpeedButton1->show();
    } else if (wParam == NBX_FINISHED) {
        Gauge1->hide();
        SpeedButton1->hide();
        if (lParam != 0) {
            Document.viewEncoding = Document.savedViewEncoding;
        }
        ConversionsRunning = std::max(ConversionsRunning - 1, 0);
        if (ConversionsRunning == 0) {
            EnableTextCommands(true);
        }
    } else {
        // Measured against the whole text, also for a selection; an empty
        // text shows 0 rather than dividing by zero.
        const std::int32_t length = redit->TextLength();
        SetGauge(length > 0 ? static_cast<double>(wParam) / length * 100.0 : 0.0);
    }
}

void TForm1::WMUser102(intptr_t wParam) {
    const std::int32_t length = redit->TextLength();
    SetGauge(length > 0 ? static_cast<double>(static_cast<std::int64_t>(wParam) * 100 / length)
                        : 0.0);
    QCoreApplication::processEvents();
}

void TForm1::SpeedButton1Click() {
    SetTerminated(1);
    CancelPressed = true;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The window sees the keys of its controls first: Esc stops a running
    // conversion.
    if (event->type() == QEvent::KeyPress && Gauge1->isVisible() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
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

void TForm1::EnKoiExecute() {
    const int tag = TagOf(sender());
    if (Document.viewEncoding == nbx::kViewRtf) {
        ShowEditor(true);
    }
    if (Document.viewEncoding == nbx::kViewHtml) {
        SetHtmlView(false);
    }
    redit->BeginUndoStep();
    Document.savedViewEncoding = Document.viewEncoding;
    if (AskSelectionOnly()) {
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
        nbx::PlanViewSwitch(tag, unicode ? nbx::kViewWin : Document.viewEncoding);
    if (plan.hideGauge) {
        Gauge1->hide();
        SpeedButton1->hide();
    }
    if (plan.setFirst) {
        Document.viewEncoding = plan.newEncoding;
    }
    nbx::DocumentForm form = Document.form;
    form.encoding = EightBitEncodingOf(plan.newEncoding);
    form.byteOrderMark = false;
    if (!plan.conversions.empty() || unicode) {
        std::string text = unicode ? EightBitBytes() : redit->KeptText();
        for (const nbx::Conversion conversion : plan.conversions) {
            text = nbx::ApplyConversion(conversion, text, DrawDosTables);
        }
        redit->ReplaceText(text, form);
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

void TForm1::DosKoi1Click() {
    const int tag = TagOf(sender());
    if (redit->SelLength() == 0) {
        nbx::Dialogs().MessageBox(this, QStringLiteral("Текст не выделен!"),
                                  QStringLiteral("Ошибка"), nbx::MessageIcon::Error,
                                  nbx::kButtonOk);
        return;
    }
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
                return nbx::lib::WinTo866(nbx::lib::Koi8ToWin(selection));
            default:
                return nbx::lib::WinToKoi8(nbx::lib::DosToWin(selection, DrawDosTables));
        }
    });
}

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
        file.form.lineEnd = Document.form.lineEnd;
        redit->ReplaceText(file.text, file.form);
    } catch (const nbx::FileError& error) {
        nbx::ShowError(this, QString::fromUtf8(error.what()));
        return;
    }
    Document.viewEncoding = nbx::kViewUni;
}

std::span<const TForm1::Command> TForm1::CodePageCommands() {
    static const Command rows[] = {
        {&TForm1::EnWin1,
         {"EnWin1", "Encoding", "Win1251", "Кодировка Win1251", 30, {}, nbx::kWin1251},
         &TForm1::EnKoiExecute},
        {&TForm1::EnAutoWin,
         {"EnAutoWin", "Encoding", "Авто",
          "Авто -> Win|Определить кодировку и преобразовать текст в Win1251", 27},
         &TForm1::EnAutoWinExecute},
        {&TForm1::EnDos,
         {"EnDos",
          "Encoding",
          "Dos866",
          "Dos -> Win|Преобразование cp866 -> Win1251",
          19,
          {},
          nbx::kCp866},
         &TForm1::EnKoiExecute},
        {&TForm1::EnKoi,
         {"EnKoi", "Encoding", "KOI-8", "Koi8 -> Win|", 20, {}, nbx::kKoi8r},
         &TForm1::EnKoiExecute},
        {&TForm1::EnUnicode,
         {"EnUnicode", "Encoding", "Unicode", "В виде Unicode", 34},
         &TForm1::EnUnicodeExecute},
        // Items of the menu "Текст", not actions of the list.
        {&TForm1::WinKoi1, {"WinKoi1", "", "Win -> Koi", "", -1, {}, 1}, &TForm1::DosKoi1Click},
        {&TForm1::WinDos1, {"WinDos1", "", "Win -> Dos", "", -1, {}, 2}, &TForm1::DosKoi1Click},
        {&TForm1::KoiWin1, {"KoiWin1", "", "Koi -> Win", "", -1, {}, 3}, &TForm1::DosKoi1Click},
        {&TForm1::DosWin1, {"DosWin1", "", "Dos -> Win", "", -1, {}, 4}, &TForm1::DosKoi1Click},
        {&TForm1::KoiDos1, {"KoiDos1", "", "Koi -> Dos", "", -1, {}, 5}, &TForm1::DosKoi1Click},
        {&TForm1::DosKoi1, {"DosKoi1", "", "Dos -> Koi", "", -1, {}, 6}, &TForm1::DosKoi1Click},
        // Items of the submenu "Концы строк" of the menu "Текст".
        {&TForm1::LineEndLf1,
         {"LineEndLf1",
          "",
          "LF (Linux, macOS)",
          "Концы строк LF, как в Linux",
          -1,
          {},
          static_cast<int>(nbx::LineEnd::kLf)},
         &TForm1::LineEndLf1Click},
        {&TForm1::LineEndCrLf1,
         {"LineEndCrLf1",
          "",
          "CR LF (Windows, DOS)",
          "Концы строк CR LF, как в Windows",
          -1,
          {},
          static_cast<int>(nbx::LineEnd::kCrLf)},
         &TForm1::LineEndLf1Click},
        {&TForm1::LineEndCr1,
         {"LineEndCr1",
          "",
          "CR (старые Mac)",
          "Концы строк CR, как в старых Mac",
          -1,
          {},
          static_cast<int>(nbx::LineEnd::kCr)},
         &TForm1::LineEndLf1Click},
        {&TForm1::RusEng1, {"RusEng1", "", "Транслит (Rus -> Lat)", ""}, &TForm1::RusEng1Click},
        {&TForm1::EngRus1, {"EngRus1", "", "Транслит (Lat -> Rus)", ""}, &TForm1::EngRus1Click},
    };
    return rows;
}

// While the library converts, the event loop runs inside the call; nothing
// that changes the text may start then, or it would interleave with it.
void TForm1::EnableTextCommands(bool enable) {
    for (QAction* action :
         {ECut,    EPaste,  EDelete,   EUndo,      ERedo,        EnWin1,    EnAutoWin,
          EnDos,   EnKoi,   EnUnicode, EnRtf,      EnHtlm,       WinKoi1,   WinDos1,
          KoiWin1, DosWin1, KoiDos1,   DosKoi1,    RusEng1,      EngRus1,   EnDelRet,
          EnUpper, EnLower, IDTime,    LineEndLf1, LineEndCrLf1, LineEndCr1}) {
        action->setEnabled(enable);
    }
    redit->SetReadOnly(!enable);
    if (enable) {
        UpdateActions();
    }
}
