// The file commands of the main window.
#include "app/main.h"

#include "app/actions.h"

#include "codepage/document_bytes.h"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"
#include "platform/file_io.h"
#include "platform/line_breaks.h"
#include "platform/untitled.h"

#include <QApplication>
#include <QFile>

#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::vector<nbx::FileFilter>& SaveDialogFilters() {
    static const std::vector<nbx::FileFilter> filters = {
        {QStringLiteral("Текстовые файлы (*.txt;*.nfo;*.diz;*.bat)"),
         QStringLiteral("*.txt;*.nfo;*.diz;*.bat")},
        {QStringLiteral("Delphi units, forms, projects, ..."), QStringLiteral("*.pas;*.dfm;*.dpr")},
        {QStringLiteral("Все файлы (*)"), QStringLiteral("*")},
    };
    return filters;
}

// The forms Save As offers, in the order of its lists.
struct EncodingChoice {
    const char* name;
    nbx::FileEncoding encoding;
    bool byteOrderMark;
};
constexpr EncodingChoice kEncodingChoices[] = {
    {"UTF-8", nbx::FileEncoding::kUtf8, false},
    {"UTF-8 с меткой BOM", nbx::FileEncoding::kUtf8, true},
    {"Windows-1251", nbx::FileEncoding::kWin1251, false},
    {"DOS (CP866)", nbx::FileEncoding::kCp866, false},
    {"KOI8-R", nbx::FileEncoding::kKoi8r, false},
    {"UTF-16LE", nbx::FileEncoding::kUtf16Le, true},
    {"UTF-16BE", nbx::FileEncoding::kUtf16Be, true},
};
constexpr std::pair<const char*, nbx::LineEnd> kLineEndChoices[] = {
    {"LF (Linux, macOS)", nbx::LineEnd::kLf},
    {"CR LF (Windows, DOS)", nbx::LineEnd::kCrLf},
    {"CR (старые Mac)", nbx::LineEnd::kCr},
};

std::vector<nbx::FileDialogChoice> FormChoices(const nbx::DocumentForm& form) {
    nbx::FileDialogChoice encodings{QStringLiteral("&Кодировка:"), {}, 0};
    for (const EncodingChoice& choice : kEncodingChoices) {
        if (choice.encoding == form.encoding && (choice.byteOrderMark == form.byteOrderMark ||
                                                 form.encoding != nbx::FileEncoding::kUtf8)) {
            encodings.selected = static_cast<int>(encodings.items.size());
        }
        encodings.items << QString::fromUtf8(choice.name);
    }
    nbx::FileDialogChoice lineEnds{QStringLiteral("Концы &строк:"), {}, 0};
    for (const auto& [name, lineEnd] : kLineEndChoices) {
        if (lineEnd == form.lineEnd) {
            lineEnds.selected = static_cast<int>(lineEnds.items.size());
        }
        lineEnds.items << QString::fromUtf8(name);
    }
    return {encodings, lineEnds};
}

nbx::DocumentForm ChosenForm(const nbx::FileDialogAnswer& answer, nbx::DocumentForm form) {
    if (answer.choices.size() == 2) {
        const EncodingChoice& encoding = kEncodingChoices[std::clamp<std::size_t>(
            static_cast<std::size_t>(answer.choices[0]), 0, std::size(kEncodingChoices) - 1)];
        form.encoding = encoding.encoding;
        form.byteOrderMark = encoding.byteOrderMark;
        const nbx::LineEnd lineEnd =
            kLineEndChoices[std::clamp<std::size_t>(static_cast<std::size_t>(answer.choices[1]), 0,
                                                    std::size(kLineEndChoices) - 1)]
                .second;
        form.mixedLineEnds = form.mixedLineEnds && lineEnd == form.lineEnd;
        form.lineEnd = lineEnd;
    }
    return form;
}

// The dialogs start on `filter` and leave in it the filter they were closed
// on, as a file dialog keeps its filter from one showing to the next. With
// `form`, the dialog also offers the encoding and the line ends of the file.
std::optional<nbx::FileDialogAnswer> AskSaveName(
    QWidget* owner, int& filter, const std::optional<nbx::DocumentForm>& form = std::nullopt) {
    auto answer = nbx::Dialogs().SaveFileName(
        owner, {SaveDialogFilters(), filter,
                form ? FormChoices(*form) : std::vector<nbx::FileDialogChoice>{}});
    if (answer) {
        filter = answer->filterIndex;
    }
    return answer;
}

std::optional<nbx::FileDialogAnswer> AskOpenName(QWidget* owner, int& filter) {
    auto answer =
        nbx::Dialogs().OpenFileName(owner, {.filters = SaveDialogFilters(), .filterIndex = filter});
    if (answer) {
        filter = answer->filterIndex;
    }
    return answer;
}

// The text as lines, each followed by CR LF. A line ends at CR LF, a lone CR
// or a lone LF; a break at the very end starts no further line.
std::string WithCrLfLines(std::string_view text) {
    std::string lines;
    lines.reserve(text.size() + 2);
    nbx::ForEachLine(text, [&lines](std::string_view line, std::size_t) {
        lines.append(line);
        lines += "\r\n";
    });
    return lines;
}

// Writes `bytes` over the file at `path`; on failure the user is told why,
// the file is as it was, and the result is false.
bool WriteReporting(QWidget* owner, const QString& path, std::string_view bytes) {
    try {
        nbx::SaveFile(nbx::ToPath(path), bytes);
        return true;
    } catch (const nbx::FileError& error) {
        nbx::ShowError(owner, QString::fromUtf8(error.what()));
        return false;
    }
}

// The whole file as bytes; nothing after reporting why it could not be read.
std::optional<std::string> ReadReporting(QWidget* owner, const QString& path) {
    try {
        return nbx::ReadWholeFile(nbx::ToPath(path));
    } catch (const nbx::FileError& error) {
        nbx::ShowError(owner, QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc&) {
        nbx::ShowError(owner, QStringLiteral("Недостаточно памяти, чтобы открыть файл \"") + path +
                                  QStringLiteral("\"."));
    }
    return std::nullopt;
}

}  // namespace

std::span<const TForm1::Command> TForm1::FileCommands() {
    static const Command rows[] = {
        {.member = &TForm1::FNew,
         .look = {.name = "FNew",
                  .category = "File",
                  .caption = "Создать",
                  .hint = "Создать|Создать новый файл",
                  .image = 6,
                  .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_N)}},
         .execute = &TForm1::FNewExecute,
         .needs = {.replacesText = true}},
        {.member = &TForm1::FOpen,
         .look = {.name = "FOpen",
                  .category = "File",
                  .caption = "Открыть",
                  .hint = "Открыть|Открыть файл с диска",
                  .image = 7,
                  .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_O)}},
         .execute = &TForm1::FOpenExecute,
         .needs = {.replacesText = true}},
        {.member = &TForm1::FSave,
         .look = {.name = "FSave",
                  .category = "File",
                  .caption = "Сохранить",
                  .hint = "Сохранить|Сохранить текст в файл",
                  .image = 8,
                  .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_S)}},
         .execute = &TForm1::FSaveExecute},
        {.member = &TForm1::N8,
         .look = {.name = "N8",
                  .caption = "Перечитать с диска",
                  .hint = "Перечитать открытый файл с диска"},
         .execute = &TForm1::N8Click,
         .needs = {.replacesText = true}},
        {.member = &TForm1::N5,
         .look = {.name = "N5",
                  .caption = "Сохранить как...",
                  .hint = "Сохранить под другим именем"},
         .execute = &TForm1::N5Click},
        // Alt+X belongs to the window, so it works while the menu bar is hidden.
        {.member = &TForm1::N7,
         .look = {.name = "N7",
                  .caption = "Выход",
                  .hint = "Выход|Выход из программы",
                  .shortcuts = {QKeySequence(Qt::ALT | Qt::Key_X)}},
         .execute = &TForm1::N7Click},
        // Only a selection can be saved: without one there is nothing to write.
        {.member = &TForm1::N27,
         .look = {.name = "N27", .caption = "Сохранить выделенный фрагмент в файл..."},
         .execute = &TForm1::N27Click,
         .update = &TForm1::ECutUpdate,
         .needs = {.needsPlainView = true}},
        {.look = {.name = "N65", .caption = "Сохранить выделенный фрагмент в файл..."},
         .execute = &TForm1::N27Click,
         .update = &TForm1::ECutUpdate,
         .needs = {.needsPlainView = true}},
        {.member = &TForm1::N39,
         .look = {.name = "N39", .caption = "Текст из файла..."},
         .execute = &TForm1::N39Click,
         .needs = {.changesText = true}},
        {.look = {.name = "N66", .caption = "Вставить текст из файла..."},
         .execute = &TForm1::N39Click,
         .needs = {.changesText = true}},
    };
    return rows;
}

void TForm1::FNewExecute() {
    if (!CheckModified()) {
        return;
    }
    if (Document.viewEncoding == nbx::kViewHtml) {
        SetHtmlView(false);  // the empty document is shown in the editor
    }
    NewDocument();
    LoadFontParams();
    redit->SetModified(false);
    Document.fileName = QLatin1String(nbx::kUntitled);
    Document.disk.reset();
    UpdateCaption();
    UpdateStatusLine();
    redit->ClearHistory();
}

void TForm1::FOpenExecute() {
    OpenDialog1FilterIndex = FilterIndex;
    if (!CheckModified()) {
        return;
    }
    const auto answer = AskOpenName(this, OpenDialog1FilterIndex);
    if (!answer) {
        return;
    }
    Document.fileName = answer->path;
    OpenFile(Document.fileName);
    StoreFilterIndex(answer->filterIndex);
}

void TForm1::N8Click() {
    if (!CheckModified() || Document.fileName == QLatin1String(nbx::kUntitled)) {
        return;
    }
    // Read first: a file that vanished leaves the text on show.
    const std::optional<nbx::FileIdentity> identity =
        nbx::IdentifyFile(nbx::ToPath(Document.fileName));
    std::optional<std::string> bytes = ReadReporting(this, Document.fileName);
    if (!bytes) {
        return;
    }
    Document.disk = identity;
    if (Document.viewEncoding == nbx::kViewHtml) {
        SetHtmlView(false);
    }
    // Loading the text leaves the modified flag to the user's answer above.
    const bool modified = redit->Modified();
    LoadFileBytes(std::move(*bytes));
    redit->SetModified(modified);
}

bool TForm1::WriteDocument(const QString& path, std::string_view bytes) {
    if (!WriteReporting(this, path, bytes)) {
        return false;
    }
    Document.disk = nbx::IdentifyFile(nbx::ToPath(path));
    DiskChangeSeen.reset();
    DropRecovery();
    return true;
}

void TForm1::FSaveExecute() {
    if (Document.fileName == QLatin1String(nbx::kUntitled)) {
        SaveDialog1FilterIndex = FilterIndex;
        if (const auto answer = AskSaveName(this, SaveDialog1FilterIndex, Document.form)) {
            SaveDocumentAs(*answer);
        }
        UpdateCaption();
        return;
    }
    if (!ConfirmDiskChange()) {
        UpdateCaption();
        return;
    }
    if (WriteDocument(Document.fileName, DocumentBytes(redit->Text()))) {
        redit->SetModified(false);
    }
    UpdateCaption();
}

void TForm1::N5Click() {
    SaveDialog1FilterIndex = FilterIndex;
    const auto answer = AskSaveName(this, SaveDialog1FilterIndex, Document.form);
    if (!answer || (answer->path == Document.fileName && !ConfirmDiskChange())) {
        return;
    }
    SaveDocumentAs(*answer);
}

bool TForm1::SaveDocumentAs(const nbx::FileDialogAnswer& answer) {
    const nbx::DocumentForm form = ChosenForm(answer, Document.form);
    std::int64_t missing = 0;
    const std::optional<std::string> text = redit->TextIn(nbx::CharsetOf(form.encoding), &missing);
    if (!text) {
        // Written as "?" they would be lost; the user chooses again.
        nbx::ShowError(this, QStringLiteral("Текст содержит символы, которых нет в кодировке "
                                            "%1 (первый из них - %2-й символ). Файл не записан; "
                                            "выберите кодировку Юникода.")
                                 .arg(QString::fromUtf8(nbx::EncodingName(form.encoding)))
                                 .arg(missing + 1));
        return false;
    }
    // The document takes the new name only once its text is there.
    if (!WriteDocument(answer.path, nbx::FileBytes(*text, form))) {
        return false;
    }
    Document.fileName = answer.path;
    // The document is in the new form from now on, its characters as they were.
    if (form != Document.form) {
        redit->SetForm(form);
        if (Document.viewEncoding != nbx::kViewRtf && Document.viewEncoding != nbx::kViewHtml) {
            Document.viewEncoding = ViewOf(form.encoding);
        } else {
            Document.savedViewEncoding = ViewOf(form.encoding);
        }
    }
    UpdateCaption();
    redit->SetModified(false);
    StoreFilterIndex(answer.filterIndex);
    return true;
}

void TForm1::N27Click() {
    const auto answer = AskSaveName(this, SaveDialog1FilterIndex);
    if (!answer) {
        return;
    }
    WriteReporting(this, answer->path, DocumentBytes(WithCrLfLines(redit->SelText())));
}

void TForm1::N39Click() {
    const auto answer = AskOpenName(this, OpenDialog1FilterIndex);
    if (!answer) {
        return;
    }
    std::optional<std::string> bytes = ReadReporting(this, answer->path);
    if (!bytes) {
        return;
    }
    // The file's characters, read in its own form, as the document holds them.
    std::string text;
    nbx::TextCharset charset = nbx::TextCharset::kAnsi;
    if (std::optional<nbx::UnicodeFile> file =
            nbx::ReadAsUnicode(*bytes, nbx::LineEnd::kCrLf, false)) {
        text = std::move(file->text);
        charset = nbx::TextCharset::kUtf8;
    } else {
        text = std::move(*bytes);
    }
    // The text is taken up to its first NUL byte.
    if (const std::size_t end = text.find('\0'); end != std::string::npos) {
        text.resize(end);
    }
    if (text.empty()) {
        return;  // nothing to insert; the selection stays
    }
    std::size_t missing = 0;
    const std::optional<std::string> inserted =
        nbx::TextInCharset(text, charset, redit->Charset(), &missing);
    if (!inserted) {
        nbx::ShowError(this, QStringLiteral("Файл \"%1\" содержит символы, которых нет в "
                                            "кодировке документа (первый из них - в байте %2); "
                                            "текст не вставлен.")
                                 .arg(answer->path)
                                 .arg(missing));
        return;
    }
    redit->SetSelText(WithCrLfLines(*inserted));
}

void TForm1::AutosaveTimerTimer() {
    // Only a changed document with a file, never while a dialog of the
    // program is open or a file is being loaded or converted, and never over
    // another program's change: the recovery store keeps the text meanwhile,
    // and an untitled document lives there until it gets a name.
    if (!redit->Modified() || Document.fileName == QLatin1String(nbx::kUntitled) ||
        QApplication::activeModalWidget() != nullptr || ConversionsRunning > 0 || DiskChanged()) {
        return;
    }
    if (WriteDocument(Document.fileName, DocumentBytes(redit->Text()))) {
        redit->SetModified(false);
        UpdateCaption();
    }
}
