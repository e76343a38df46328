// Printing and its preview: the editor's text in the editor's font, in its
// colours when it is highlighted, with the page numbers, to a printer or a
// PDF file.
#include "app/main.h"

#include "app/actions.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QFileInfo>
#include <QPrinter>

std::span<const TForm1::Command> TForm1::PrintCommands() {
    // Static because the returned span only points at the rows and does not own them. Fields a row
    // leaves out, such as the preview's image and shortcuts, keep their defaults.
    static const Command rows[] = {
        {.member = &TForm1::FPrint,
         .look = {.name = "FPrint",
                  .category = "File",
                  .caption = "Печать...",
                  .hint = "Печать|Печать",
                  .image = 14,
                  .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_P)}},
         .execute = &TForm1::FPrintExecute,
         .needs = {.readsText = true}},
        {.member = &TForm1::FPrintPreview,
         .look = {.name = "FPrintPreview",
                  .category = "File",
                  .caption = "Предварительный просмотр...",
                  .hint = "Предварительный просмотр|Показать страницы, как они будут напечатаны"},
         .execute = &TForm1::FPrintPreviewExecute,
         .needs = {.readsText = true}},
    };
    return rows;
}

namespace {

void PrepareForPrinting(QPrinter& printer, const QString& fileName) {
    // The print job is named after the file without its folders.
    printer.setDocName(QFileInfo(fileName).fileName());
    // Keeps the origin of the page at its margins rather than at the edge of the paper.
    printer.setFullPage(false);
}

}  // namespace

void TForm1::PrintText(QPrinter& printer) {
    redit->Print(printer);
    // The printer's state is read only after Print has returned. An output file name is set when
    // printing goes to a file, so the message names that file, and otherwise the printer.
    if (printer.printerState() == QPrinter::Error) {
        nbx::ShowError(this, QStringLiteral("Не удалось напечатать текст: ") +
                                 (printer.outputFileName().isEmpty() ? printer.printerName()
                                                                     : printer.outputFileName()));
    }
}

void TForm1::FPrintExecute() {
    QPrinter printer(QPrinter::HighResolution);
    PrepareForPrinting(printer, Document.fileName);
    // The dialog works on the printer prepared above; if it returns false nothing is printed, and
    // the focus goes back to the text either way.
    if (nbx::Dialogs().ChoosePrinter(this, printer)) {
        PrintText(printer);
    }
    redit->setFocus();
}

void TForm1::FPrintPreviewExecute() {
    QPrinter printer(QPrinter::HighResolution);
    PrepareForPrinting(printer, Document.fileName);
    // The preview draws through the same PrintText as real printing, on the printer handed to the
    // callback, so its errors are reported the same way.
    nbx::Dialogs().PrintPreview(this, printer, [this](QPrinter* target) { PrintText(*target); });
    redit->setFocus();
}
