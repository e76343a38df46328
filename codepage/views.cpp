// The RTF and HTML views: the editor's text shown as a web page in the
// editor's place, through a temporary file that reads as if it stood in the
// document's folder, and the RTF mark.
#include "app/main.h"

#include "app/actions.h"
#include "codepage/page_text.h"
#include "codepage/page_view.h"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"
#include "platform/file_io.h"
#include "platform/temp_files.h"
#include "platform/untitled.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QUrl>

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
        UpdateActions();
    }
}

std::string TForm1::PageText(const std::string& base) const {
    // The editor shows the file's own bytes when they are Windows-1251 taken
    // unchanged; any other text it decoded, and shows as it should read.
    const bool ownBytes = redit->Charset() == nbx::TextCharset::kAnsi &&
                          (Document.savedViewEncoding == nbx::kViewWin ||
                           Document.savedViewEncoding == nbx::kViewRtf ||
                           Document.savedViewEncoding == nbx::kViewHtml);
    if (ownBytes) {
        return nbx::PageForBrowser(redit->Text(), nbx::PageText::kFileBytes, base, SampleStep,
                                   SampleLength);
    }
    return nbx::PageForBrowser(redit->TextIn(nbx::TextCharset::kUtf8).value_or(std::string()),
                               nbx::PageText::kUtf8, base, SampleStep, SampleLength);
}

void TForm1::SetHtmlView(bool show) {
    redit->setVisible(!show);
    if (!show) {
        const bool pageHadFocus =
            PageShown() && WebBrowser1->isAncestorOf(QApplication::focusWidget());
        HidePage();
        if (pageHadFocus) {
            redit->setFocus();
        }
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
        WebBrowser1 = new nbx::PageView(ClientArea);
        WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
        WebBrowser1->setAccessibleName(QStringLiteral("Просмотр HTML"));
        static_cast<QGridLayout*>(ClientArea->layout())->addWidget(WebBrowser1, 0, 0);
        connect(WebBrowser1, &nbx::PageView::PageFailed, this, [this](const QUrl& url) {
            nbx::ShowError(this, QStringLiteral("Страница не открывается: ") +
                                     url.toDisplayString(QUrl::PreferLocalFile));
        });
    }
    WebBrowser1->show();
    WebBrowser1->setFocus();
    // The hidden editor's commands go off, so that the page's own keys (copy,
    // select all) reach the page.
    UpdateActions();
    // The page is read from its own folder: its relative links, pictures and
    // style sheets are found where they are.
    const QFileInfo document(Document.fileName);
    const bool ownFile = Document.fileName != QLatin1String(nbx::kUntitled) &&
                         nbx::FileExists(nbx::ToPath(Document.fileName));
    const QString folder = ownFile ? document.absolutePath() : QString();
    const std::string base = ownFile ? QUrl::fromLocalFile(document.absoluteFilePath())
                                           .toString(QUrl::FullyEncoded)
                                           .toStdString()
                                     : std::string();
    try {
        const std::filesystem::path file =
            nbx::CreateTempFile(QFile::encodeName(TempFolder()).toStdString(),
                                nbx::FileNameBytes(document.fileName()), ".htm", PageText(base));
        HtmlTempName = QFile::decodeName(file.c_str());
    } catch (const nbx::FileError& error) {
        nbx::ShowError(this, QString::fromUtf8(error.what()));
        return;
    }
    WebBrowser1->ShowPage(HtmlTempName, folder, HtmlJavaScript);
}

std::span<const TForm1::Command> TForm1::ViewCommands() {
    static const Command rows[] = {
        {.member = &TForm1::EnRtf,
         .look = {.name = "EnRtf",
                  .category = "Encoding",
                  .caption = "Plain text",
                  .hint = "Отобразить текст как RTF",
                  .image = 35,
                  .shortcuts = {QKeySequence(Qt::Key_F9)}},
         .execute = &TForm1::EnRtfExecute,
         .update = &TForm1::EnRtfUpdate,
         .needs = {.replacesText = true}},
        {.member = &TForm1::EnHtlm,
         .look = {.name = "EnHtlm",
                  .category = "Encoding",
                  .caption = "HTML Preview",
                  .hint = "В виде html ",
                  .image = 36,
                  .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_F9)}},
         .execute = &TForm1::EnHtlmExecute,
         .update = &TForm1::EnHtlmUpdate,
         .needs = {.replacesText = true}},
    };
    return rows;
}

void TForm1::EnHtlmExecute() {
    if (Document.viewEncoding != nbx::kViewRtf && Document.viewEncoding != nbx::kViewHtml) {
        Document.savedViewEncoding = Document.viewEncoding;
    }
    Document.viewEncoding = nbx::kViewHtml;
    SetHtmlView(true);
}

void TForm1::EnRtfExecute() {
    if (Document.viewEncoding != nbx::kViewRtf && Document.viewEncoding != nbx::kViewHtml) {
        Document.savedViewEncoding = Document.viewEncoding;
    }
    ShowEditor(false);
    SetHtmlView(false);
    Document.viewEncoding = nbx::kViewRtf;
    // Hiding the editor for a moment sent the focus on to the font box.
    redit->setFocus();
}

void TForm1::EnRtfUpdate(QAction* action) {
    action->setEnabled(Document.viewEncoding != nbx::kViewRtf);
}

void TForm1::EnHtlmUpdate(QAction* action) {
    action->setEnabled(Document.viewEncoding != nbx::kViewHtml);
}
