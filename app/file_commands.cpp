// The file commands of the main window.
#include "app/main.h"

#include "editor/VxRichEdit.h"
#include "platform/dialogs.h"
#include "platform/file_io.h"

#include <QFile>

namespace {

const std::vector<nbx::FileFilter>& SaveDialogFilters() {
    static const std::vector<nbx::FileFilter> filters = {
        {QStringLiteral("Текстовые файлы (*.txt;*.nfo;*.diz;*.bat)"),
         QStringLiteral("*.txt;*.nfo;*.diz;*.bat")},
        {QStringLiteral("Delphi units, forms, projects, ..."), QStringLiteral("*.pas;*.dfm;*.dpr")},
        {QStringLiteral("Все файлы (*.*)"), QStringLiteral("*.*")},
    };
    return filters;
}

}  // namespace

void TForm1::FSaveExecute() {
    if (FileName == QStringLiteral("noname")) {
        const auto answer = nbx::Dialogs().saveFileName(
            this, nbx::FileDialogRequest{SaveDialogFilters(), FilterIndex});
        if (answer) {
            FileName = answer->path;
            StoreFilterIndex(answer->filterIndex);
        }
    }
    if (FileName != QStringLiteral("noname")) {
        try {
            nbx::WriteFileReplacing(
                std::filesystem::path(QFile::encodeName(FileName).toStdString()), redit->Text());
            redit->SetModified(false);
        } catch (const nbx::FileError& error) {
            nbx::ShowError(this, QString::fromUtf8(error.what()));
            return;
        }
    }
    UpdateCaption();
}

void TForm1::AutosaveTimerTimer() {
    // The Save command of the standard tool bar, whether the bar shows or not.
    FSaveExecute();
}
