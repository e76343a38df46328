#include "app/main.h"

#include "app/actions.h"
#include "codepage/detect_for_open.h"
#include "codepage/detector.h"
#include "codepage/enc_wnd.h"
#include "codepage/norbixcore/NorbixLib.h"
#include "codepage/norbixcore/NorbixLib.hpp"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/document.h"
#include "platform/ansi_text.h"
#include "platform/dialogs.h"
#include "platform/file_io.h"
#include "platform/recovery_store.h"
#include "platform/untitled.h"
#include "settings/VxPosSave.h"
#include "syntax/syntax_mask.h"
#include "syntax/syntax_profile.h"
#include "tools/text_search.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <new>
#include <utility>

TForm1::TForm1(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent),
      OwnDocument(std::make_unique<nbx::Document>()),
      Document(*OwnDocument),
      SyntaxColours(std::make_unique<nbx::SyntaxProfile>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Norbix"));
    move(187, 163);
    resize(798, 495);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    // The editor, and in the same place the browser of the HTML view.
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    auto* clientLayout = new QGridLayout(ClientArea);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    redit = new TVxRichEdit(ClientArea, &Document);
    redit->setObjectName(QStringLiteral("redit"));
    clientLayout->addWidget(redit, 0, 0);
    setCentralWidget(ClientArea);

    // The status line with its gauge, cancel button and Timer2; the
    // commands with their menus and bars.
    CreateStatusLine();
    CreateVocabulary();
    CreateSearchDialogs();
    ConnectEditorMouse();

    AutosaveTimer = new QTimer(this);
    AutosaveTimer->setObjectName(QStringLiteral("AutosaveTimer"));
    connect(AutosaveTimer, &QTimer::timeout, this, &TForm1::AutosaveTimerTimer);
    CreateRecovery();

    VxPosSave1 = new TVxPosSave(this);
    VxPosSave1->setObjectName(QStringLiteral("VxPosSave1"));
    VxPosSave1->RootKey = TVxPosSave::HKCU;
    VxPosSave1->Key = QStringLiteral("Software\\Quorvane\\Norbix");

    FormCreate(arguments);
}

void TForm1::FormCreate(const QStringList& arguments) {
    SetShowProgress(1);
    CreateDefRegParams();
    LoadParams(FontLoading::kLoad);
    SetHandle(this, &TForm1::LibraryMessage);
    // The window sees the keys of its controls first (Esc stops a conversion).
    qApp->installEventFilter(this);
    NewDocument();
    UpdateCaption();
    // Tool tips are on application-wide by default.
    FillFontBoxes();
    if (!arguments.isEmpty() && !arguments.first().isEmpty()) {
        OpenFile(arguments.first());
    }
    UpdateStatusLine();
}

void TForm1::OpenFile(const QString& path) {
    redit->ClearHistory();
    if (Document.viewEncoding == nbx::kViewHtml) {
        // The opened text is shown, not the page of the one before.
        SetHtmlView(false);
    }
    NewDocument();
    // The title and the statistics name the file's folder too.
    Document.fileName = path == QLatin1String(nbx::kUntitled) ? path : nbx::AbsoluteFileName(path);
    Document.detectedCodePage = 0;
    Document.disk.reset();
    if (!nbx::FileExists(nbx::ToPath(Document.fileName))) {
        nbx::Dialogs().MessageBox(
            this, QStringLiteral("Файл \"") + Document.fileName + QStringLiteral("\" не найден!"),
            QStringLiteral("Ошибка"), nbx::MessageIcon::Error, nbx::kButtonOk);
        // Nothing to read: the document keeps the missing path, so a later
        // Save creates the file.
        UpdateCaption();
        return;
    }
    LoadFontParams();
    ChosenCodePage = nbx::kNoChoice;
    try {
        if (ShowCPDlg) {
            TEncFrm dialog(this);
            nbx::Dialogs().ExecModal(dialog);
            if (dialog.ShowFailure()) {
                throw nbx::FileError(*dialog.ShowFailure());
            }
        }
        // Taken before the bytes: a change while they are read counts.
        Document.disk = nbx::IdentifyFile(nbx::ToPath(Document.fileName));
        std::string text = nbx::ReadWholeFile(nbx::ToPath(Document.fileName));
        if (ChosenCodePage == nbx::kNoChoice) {
            // The bytes just read, not the file read once more.
            Document.detectedCodePage =
                AutoDetectCP
                    ? nbx::DetectForOpen(text, {DetectWholeText, SampleStep, SampleLength,
                                                Document.fileName != QLatin1String(nbx::kUntitled)})
                    : 0;
        }
        // A choice in the dialog converts at once, without an undo step; the
        // document is then in the chosen code page, and saved in it. A file
        // in a Unicode form is recognised as such unless a code page was chosen.
        const auto loadConverted = [this](std::string converted, nbx::FileEncoding encoding) {
            LoadFileBytes(std::move(converted), false);
            nbx::DocumentForm form = Document.form;
            form.encoding = encoding;
            redit->SetForm(form);
            Document.viewEncoding = ViewOf(encoding);
        };
        switch (ChosenCodePage) {
            case nbx::kChosenCp866:
                loadConverted(nbx::lib::DosToWin(text, false), nbx::FileEncoding::kCp866);
                break;
            case nbx::kChosenKoi8r:
                loadConverted(nbx::lib::Koi8ToWin(text), nbx::FileEncoding::kKoi8r);
                break;
            case nbx::kChosenWin1251:
            case nbx::kChosenUnicode:
                LoadFileBytes(std::move(text), false);
                break;
            default:
                LoadFileBytes(std::move(text));
                break;
        }
        if (ChosenCodePage == nbx::kNoChoice && redit->Charset() != nbx::TextCharset::kUtf8) {
            // Opening never draws the box characters of a DOS text with
            // look-alikes: the file must come back as it was.
            const bool drawTables = std::exchange(DrawDosTables, false);
            if (Document.detectedCodePage == nbx::kCp866) {
                EnDos->trigger();
            } else if (Document.detectedCodePage == nbx::kKoi8r) {
                EnKoi->trigger();
            }
            DrawDosTables = drawTables;
        } else if (ChosenCodePage == nbx::kChosenUnicode) {
            EnUnicode->trigger();
        } else if (ChosenCodePage == nbx::kChosenUtf8) {
            ShowAsUtf8();
        }
        const QString extension = QFileInfo(Document.fileName).suffix();
        redit->HighlightAllowed =
            AutoSyntax && !extension.isEmpty() &&
            nbx::ExtensionInMask((QLatin1Char('.') + extension.toLower()).toStdString(),
                                 SyntaxMask.toLower().toStdString());
        ApplyHighlighting();
    } catch (const nbx::FileError& error) {
        nbx::ShowError(this, QString::fromUtf8(error.what()));
        return;
    } catch (const std::bad_alloc&) {
        nbx::ShowError(this, QStringLiteral("Недостаточно памяти, чтобы открыть файл \"") +
                                 Document.fileName + QStringLiteral("\"."));
        return;
    }
    UpdateCaption();
    redit->SetModified(false);
}

int TForm1::GetFileEnc(const QString& fileName, std::int32_t step, std::int32_t length) {
    return nbx::GetFileEnc(QFile::encodeName(fileName).toStdString(),
                           {DetectWholeText, step, length});
}

void TForm1::UpdateCaption() {
    QString shown = Document.fileName;
    if (!ShowFullPath) {
        const qsizetype cut =
            Document.fileName.lastIndexOf(QRegularExpression(QStringLiteral("[/\\\\:]")));
        shown = Document.fileName.mid(cut + 1);
    }
    setWindowTitle(QStringLiteral("Norbix - ") + shown);
}

bool TForm1::CheckModified() {
    if (!redit->Modified()) {
        return true;
    }
    switch (nbx::Dialogs().MessageBox(this,
                                      QStringLiteral("Файл был изменен. Сохранить изменения?"),
                                      QStringLiteral("Сохранение"), nbx::MessageIcon::Question,
                                      nbx::kButtonYes | nbx::kButtonNo | nbx::kButtonCancel)) {
        case nbx::kButtonYes:
            // Only a document really written may go: a cancelled Save dialog
            // or a failed write keeps it, as Cancel would.
            FSaveExecute();
            return !redit->Modified();
        case nbx::kButtonNo:
            // Given up: no later start offers it back.
            DropRecovery();
            return true;
        default:
            return false;
    }
}

TForm1::~TForm1() {
    // The library must not report to a window that is gone.
    SetHandle(nullptr, nullptr);
    // The page's copy of the text goes with the program.
    if (!HtmlTempName.isEmpty()) {
        QFile::remove(HtmlTempName);
    }
}

void TForm1::FormClose(CloseAction& action) {
    // Closing inside a running conversion would pull the window from under
    // it: the conversion is stopped first, and the window stays.
    if (ConversionsRunning > 0) {
        SpeedButton1->click();
        action = CloseAction::None;
        return;
    }
    if (CheckModified()) {
        SavePanels();
        DropRecovery();
        action = CloseAction::Free;
    } else {
        action = CloseAction::None;
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TForm1::FormShow() {
    LoadPanels();
}

void TForm1::closeEvent(QCloseEvent* event) {
    CloseAction action = CloseAction::Free;
    FormClose(action);
    if (action == CloseAction::None) {
        event->ignore();
    } else {
        event->accept();
    }
}

void TForm1::N7Click() {
    close();
}
