// The RTF and HTML views: the editor's text shown as a web page in the
// editor's place, through a temporary file, and the RTF mark.
#include "app/main.h"

#include "app/actions.h"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "platform/dialogs.h"
#include "platform/file_io.h"
#include "platform/temp_files.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QWebEngineView>

QString TForm1::TempFolder() {
    return QString::fromStdString(
        nbx::WithOneTrailingSeparator(QFile::encodeName(QDir::tempPath()).toStdString()));
}

void TForm1::ShowEditor(bool show) {
    redit->setVisible(show);
    HidePage();
    if (show) {
        redit->setFocus();
    }
}

bool TForm1::PageShown() const {
    return WebBrowser1 && !WebBrowser1->isHidden();
}

void TForm1::HidePage() {
    if (PageShown()) {
        WebBrowser1->hide();
        EnableEditorCommands(true);
    }
}

// While the page is shown the editor is hidden, and nothing may change or
// select its text unseen. Without these shortcuts, the page's own keys (copy,
// select all) reach the page.
void TForm1::EnableEditorCommands(bool enable) {
    for (QAction* action :
         {ECut,    ECopy,    EPaste,    ESelectAll, EDelete,    EUndo,        ERedo,
          EFind,   EReplace, EFindNext, IDTime,     EnUpper,    EnLower,      EnDelRet,
          WinKoi1, WinDos1,  KoiWin1,   DosWin1,    KoiDos1,    DosKoi1,      RusEng1,
          EngRus1, N25,      N38,       N39,        LineEndLf1, LineEndCrLf1, LineEndCr1}) {
        action->setEnabled(enable);
    }
    if (enable) {
        UpdateActions();
    }
}

void TForm1::SetHtmlView(bool show) {
    redit->setVisible(!show);
    if (!show) {
        HidePage();
        if (WebBrowser1) {
            WebBrowser1->setUrl(QUrl(QStringLiteral("about:blank")));
        }
        if (!HtmlTempName.isEmpty()) {
            QFile::remove(HtmlTempName);
        }
        return;
    }
    if (!WebBrowser1) {
        // Made on first use: the browser engine is heavy to start.
        WebBrowser1 = new QWebEngineView(ClientArea);
        WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
        static_cast<QGridLayout*>(ClientArea->layout())->addWidget(WebBrowser1, 0, 0);
    }
    WebBrowser1->show();
    WebBrowser1->setFocus();
    EnableEditorCommands(false);
    try {
        const std::filesystem::path file = nbx::CreateTempFile(
            QFile::encodeName(TempFolder()).toStdString(),
            QFile::encodeName(QFileInfo(FileName).fileName()).toStdString(), ".htm", redit->Text());
        HtmlTempName = QFile::decodeName(file.c_str());
    } catch (const nbx::FileError& error) {
        nbx::ShowError(this, QString::fromUtf8(error.what()));
        return;
    }
    WebBrowser1->load(QUrl::fromLocalFile(HtmlTempName));
}

std::span<const TForm1::Command> TForm1::ViewCommands() {
    static const Command rows[] = {
        {&TForm1::EnRtf,
         {"EnRtf",
          "Encoding",
          "Plain text",
          "Отобразить текст как RTF",
          35,
          {QKeySequence(Qt::Key_F9)}},
         &TForm1::EnRtfExecute,
         &TForm1::EnRtfUpdate},
        {&TForm1::EnHtlm,
         {"EnHtlm",
          "Encoding",
          "HTML Preview",
          "В виде html ",
          36,
          {QKeySequence(Qt::CTRL | Qt::Key_F9)}},
         &TForm1::EnHtlmExecute,
         &TForm1::EnHtlmUpdate},
    };
    return rows;
}

void TForm1::EnHtlmExecute() {
    if (nbx::ViewEncoding != nbx::kViewRtf && nbx::ViewEncoding != nbx::kViewHtml) {
        nbx::SavedViewEncoding = nbx::ViewEncoding;
    }
    nbx::ViewEncoding = nbx::kViewHtml;
    SetHtmlView(true);
}

void TForm1::EnRtfExecute() {
    if (nbx::ViewEncoding != nbx::kViewRtf && nbx::ViewEncoding != nbx::kViewHtml) {
        nbx::SavedViewEncoding = nbx::ViewEncoding;
    }
    ShowEditor(false);
    SetHtmlView(false);
    nbx::ViewEncoding = nbx::kViewRtf;
}

void TForm1::EnRtfUpdate(QAction* action) {
    action->setEnabled(nbx::ViewEncoding != nbx::kViewRtf);
}

void TForm1::EnHtlmUpdate(QAction* action) {
    action->setEnabled(nbx::ViewEncoding != nbx::kViewHtml);
}
