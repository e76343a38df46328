// The main window: start-up, the one document, opening a file, the caption
// and the save-changes question. Handlers of the other subsystems are
// defined in their own folders.
#pragma once

#include "syntax/syntax_profile.h"

#include <QMainWindow>
#include <QStringList>

#include <cstdint>

class QStatusBar;
class QTimer;
class TVxPosSave;
class TVxRichEdit;
namespace nbx {
class SettingsReader;
}

class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    // What the close handler leaves in its argument.
    enum class CloseAction { None, Free };

    // `arguments` are the command-line arguments after the program's name.
    explicit TForm1(const QStringList& arguments, QWidget* parent = nullptr);

    void OpenFile(const QString& path);
    void UpdateCaption();
    bool CheckModified();
    int GetFileEnc(const QString& fileName, std::int32_t step, std::int32_t length);

    TVxRichEdit* redit = nullptr;
    QStatusBar* NewStatusBar1 = nullptr;
    QTimer* AutosaveTimer = nullptr;
    TVxPosSave* VxPosSave1 = nullptr;

    // Settings: the defaults of the first start, loading, single values.
    void CreateDefRegParams();
    void LoadParams(int n);
    void LoadFontParams();
    void SaveFontParams();
    void StoreFilterIndex(std::int32_t index);

    // Settings copies, filled by LoadParams.
    QString SyntaxFile;
    std::int32_t FilterIndex = 1;
    std::int32_t SampleStep = 15000 / 300;
    std::int32_t SampleLength = 300;
    QString FileName;
    bool AutoDetectCP = true;
    bool ShowCPDlg = false;
    bool DrawDosTables = true;
    QString FontExample;
    bool AutoSyntax = false;
    bool ShowFullPath = false;
    QString SyntaxMask;
    std::uint8_t ChosenCodePage = 255;
    // The detector's verdict on the file opened last (0 when it did not run);
    // the code-page commands convert the text by it.
    int DetectedCodePage = 0;
    // The highlighting colours of the syntax profile loaded last.
    nbx::SyntaxProfile SyntaxColours;

  public slots:
    void FSaveExecute();
    void AutosaveTimerTimer();
    void N7Click();
    void N28Click();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate(const QStringList& arguments);
    void FormClose(CloseAction& action);
    void ApplyFontParams(nbx::SettingsReader& values);
    void LoadSyntaxProfile();
};
