// The main window: start-up, the one document, opening a file, the caption
// and the save-changes question. Handlers of the other subsystems are
// defined in their own folders.
#pragma once

#include <QMainWindow>
#include <QStringList>

#include <cstdint>

class QStatusBar;
class TVxRichEdit;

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

    // Settings copies; the defaults of the settings until the store loads them.
    std::int32_t FilterIndex = 1;
    std::int32_t SampleStep = 15000 / 300;
    std::int32_t SampleLength = 300;
    QString FileName;
    bool AutoDetectCP = true;
    bool ShowCPDlg = false;
    bool DrawDosTables = true;
    bool ShowFullPath = false;
    std::uint8_t ChosenCodePage = 255;
    // The detector's verdict on the file opened last (0 when it did not run);
    // the code-page commands convert the text by it.
    int DetectedCodePage = 0;

  public slots:
    void FSaveExecute();
    void N7Click();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate(const QStringList& arguments);
    void FormClose(CloseAction& action);
};
