// The main window. One class, declared here by subsystem: each block names
// the file that defines its members, and keeps private what only the
// window's own members use; public is what its dialogs, the program's entry
// and the tests read.
#pragma once

#include "editor/document_form.h"
#include "platform/file_identity.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QComboBox;
class QKeyEvent;
class QToolBar;
class QMenu;
class QMenuBar;
class QPainter;
class QPrinter;
class QProgressBar;
class QSocketNotifier;
class QTimer;
class QToolButton;
class TVxPosSave;
class TVxRichEdit;
class TVxStatusBar;
namespace nbx {
template <typename Owner>
struct CommandRow;
template <typename Owner>
struct EnablingRule;
struct Document;
struct SyntaxProfile;
class FindReplaceDialog;
class PageView;
class RecoveryStore;
class SearchSession;
class SettingsReader;
struct FileDialogAnswer;
struct FoundRecord;
struct RecoveryRecord;
}  // namespace nbx

class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    // ---- Start-up, the document, opening a file: app/main.cpp ----------

    // `arguments` are the command-line arguments after the program's name.
    explicit TForm1(const QStringList& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    void OpenFile(const QString& path);
    void UpdateCaption();
    int GetFileEnc(const QString& fileName, std::int32_t step, std::int32_t length);
    void N7Click();

    TVxRichEdit* redit = nullptr;

  private:
    // Held apart, so that this header needs only the document's name.
    std::unique_ptr<nbx::Document> OwnDocument;

  public:
    // What the editor shows: its file, the file's form, the view encoding.
    nbx::Document& Document;
    // The code-page dialog's answer: one of the kChosen... values.
    std::uint8_t ChosenCodePage = 0;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // A command of the vocabulary; each block below keeps its own rows.
    using Command = nbx::CommandRow<TForm1>;
    // What the close handler leaves in its argument.
    enum class CloseAction { None, Free };
    bool CheckModified();

    void FormCreate(const QStringList& arguments);
    void FormShow();
    void FormClose(CloseAction& action);

  public:
    // ---- Settings: settings/registry_params.cpp ------------------------

    // Whether LoadParams sets the editor font too.
    enum class FontLoading { kLoad, kKeep };

    void LoadParams(FontLoading font);
    void LoadFontParams();
    void SaveFontParams();
    void StoreFilterIndex(std::int32_t index);
    void N28Click();

    // Copies of the settings, filled by LoadParams.
    std::int32_t FilterIndex = 1;
    std::int32_t SampleStep = 15000 / 300;
    std::int32_t SampleLength = 300;
    // Lines scrolled per mouse-wheel notch, beyond the control's own
    // scrolling: the low 8 bits of "WheelSpeed".
    std::uint8_t WheelSpeed = 2;
    bool AutoDetectCP = true;
    // The HTML view runs the page's scripts.
    bool HtmlJavaScript = false;
    // The thorough detector decides the code page; otherwise the sampling rule.
    bool DetectWholeText = true;
    bool ShowCPDlg = false;
    bool DrawDosTables = true;
    QString FontExample;
    bool ShowFullPath = false;
    QString SyntaxMask;
    // The encoding and line ends of a new document, and of a file without
    // line ends.
    nbx::DocumentForm NewFileForm{nbx::FileEncoding::kUtf8, false, nbx::LineEnd::kLf, false};

  private:
    void CreateDefRegParams();
    void LoadPanels();
    void SavePanels();
    TVxPosSave* VxPosSave1 = nullptr;
    QString SyntaxFile;
    bool AutoSyntax = false;
    // The highlighting colours of the syntax profile loaded last.
    std::unique_ptr<nbx::SyntaxProfile> SyntaxColours;

    void ApplyFontParams(nbx::SettingsReader& values);
    void LoadSyntaxProfile();

  public:
    // ---- File commands: app/file_commands.cpp --------------------------

    void FNewExecute();
    void FOpenExecute();
    void N8Click();
    void FSaveExecute();
    void N5Click();
    void N27Click();
    void N39Click();

    QAction* FNew = nullptr;
    QAction* FOpen = nullptr;
    QAction* N7 = nullptr;
    QAction* N27 = nullptr;
    QAction* N39 = nullptr;
    QTimer* AutosaveTimer = nullptr;

  private:
    void AutosaveTimerTimer();
    QAction* FSave = nullptr;
    QAction* N5 = nullptr;
    QAction* N8 = nullptr;
    // The filter each file dialog had when it closed last, 1-based; saving
    // the selection and inserting a file start there.
    int OpenDialog1FilterIndex = 1;
    int SaveDialog1FilterIndex = 1;

    static std::span<const Command> FileCommands();
    // Writes the document where the Save dialog's answer says, in the form
    // chosen there, and takes that name and form; false, after saying why,
    // when nothing was written.
    bool SaveDocumentAs(const nbx::FileDialogAnswer& answer);
    // Writes the document's `bytes` to `path`; the user is told of a
    // failure. The recovery record goes once the text is in its file.
    bool WriteDocument(const QString& path, std::string_view bytes);

  public:
    // ---- The file changed on disk: app/disk_changes.cpp -----------------

    // When the window comes to the front: a change made elsewhere is told,
    // once, and the file can be read again.
    void CheckDiskOnActivation();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // Another program changed, replaced or removed the document's file since
    // it was read or last written here.
    bool DiskChanged() const;
    // Before the document is written over its own file: when another
    // program changed the file, the user chooses to write over it, to read
    // it again (the text on show goes) or neither. True to write.
    bool ConfirmDiskChange();

    // The file's state the user was last asked about; outer nothing while
    // the user was not asked.
    std::optional<std::optional<nbx::FileIdentity>> DiskChangeSeen;

  public:
    // ---- Recovery of unsaved text: app/recovery.cpp ---------------------

    // Offers the texts that earlier programs left unsaved: restore, discard
    // or keep for later.
    void OfferRecovery();
    // Ends the program when `fd` (of CatchTerminationSignals) says a signal
    // came, the unsaved text kept first.
    void WatchTerminationSignals(int fd);
    void RecoveryTimerTimer();

    std::unique_ptr<nbx::RecoveryStore> Recovery;

  private:
    QTimer* RecoveryTimer = nullptr;

    void CreateRecovery();
    // The text changed: its record is written a few seconds after the last
    // change, and at the latest some time after the first.
    void ScheduleRecovery();
    nbx::RecoveryRecord DocumentRecord();
    void WriteRecovery();
    // The document was saved or given up: its record goes.
    void DropRecovery();
    void TerminationSignal();
    // Loads the found text as opening a file does; false when it could not.
    bool Restore(const nbx::FoundRecord& found);
    QSocketNotifier* SignalNotifier = nullptr;
    int TerminationPipe = -1;
    // Milliseconds since the epoch of the first change not yet recorded.
    qint64 RecoveryPendingSince = 0;

  public:
    // ---- Printing: editor/print_commands.cpp ---------------------------

    QAction* FPrint = nullptr;
    QAction* FPrintPreview = nullptr;

  private:
    void FPrintExecute();
    void FPrintPreviewExecute();

    static std::span<const Command> PrintCommands();
    // The text on `printer`; a failure is reported.
    void PrintText(QPrinter& printer);

  public:
    // ---- Command vocabulary: app/vocabulary.cpp, app/actions.cpp -------

    // Enables every command as its needs and its update handler say; runs
    // whenever the event loop goes idle.
    void UpdateActions();

    // The action list in its order, and the main menu shown through MenuBar1.
    std::vector<QAction*> ActionList1;
    std::vector<QMenu*> MainMenu1;
    QAction* VMenu = nullptr;
    QAction* N28 = nullptr;
    QAction* N35 = nullptr;
    QAction* N43 = nullptr;
    QAction* N45 = nullptr;
    QToolBar* MenuBar1 = nullptr;
    // The main menu's bar, on MenuBar1.
    QMenuBar* MainMenuBar = nullptr;
    // The main menus as one pop-up, for F10 with the menu bar hidden.
    QMenu* MainMenuPopup = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QToolBar* ToolBar3 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QMenu* recent = nullptr;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void VStdExecute();
    void N35Click();
    void N43Click();
    void N45Click();
    void ApplicationEvents1Hint(const QString& hint);
    // The bars and their view actions' marks together, as the settings say.
    void ShowBarsFromSettings(bool std, bool format, bool status, bool menu, bool encodings);
    QAction* VStd = nullptr;
    QAction* VFormat = nullptr;
    QAction* VStatBar = nullptr;
    QAction* VEncodings = nullptr;
    QAction* N68 = nullptr;
    QToolButton* ToolButton3 = nullptr;

    void CreateVocabulary();
    void CreateBars();
    void CreateMenus();
    // F6 or Ctrl+Tab: the focus to the next of the editor, the font box and
    // the size box; false for other keys.
    bool MoveFocusAlong(const QKeyEvent& key);
    // F10, a lone Alt and Alt with a menu's letter open the main menus; Esc
    // closes them. True when the key was taken.
    bool MenuKey(QObject* watched, QEvent* event);
    void OpenMainMenu(QMenu* menu);
    void CloseMainMenu(QMenu* menu);
    // The main menu open: one of the bar's, or the pop-up of all of them.
    QMenu* OpenMainMenuShown() const;
    // Chooses the item of an open menu whose access letter is on the key.
    bool ChooseByLetter(QMenu& menu, const QKeyEvent& key);
    // Gives every menu item an access letter of its own within its menus.
    void MarkItemLetters();
    // The upper-case Russian letter that opens main menu number `menu` with Alt.
    char32_t MenuLetter(std::size_t menu) const;
    // Alt is down with no other key pressed since.
    bool AltAlone = false;
    static std::span<const Command> VocabularyCommands();
    std::vector<nbx::EnablingRule<TForm1>> EnablingRules;

  public:
    // ---- Code pages: codepage/codepage_commands.cpp, codepage/views.cpp,
    //      codepage/utf8_view.cpp -------------------------------------------

    void EnRtfUpdate(QAction* action);
    void EnHtlmUpdate(QAction* action);
    // The HTML view's page is in the editor's place.
    bool PageShown() const;

    QAction* EnWin1 = nullptr;
    QAction* EnDos = nullptr;
    QAction* EnKoi = nullptr;
    QAction* EnAutoWin = nullptr;
    QAction* EnUnicode = nullptr;
    QAction* EnRtf = nullptr;
    QAction* EnHtlm = nullptr;
    // The selected-text conversions of the menu "Текст", tags 1 to 6.
    QAction* WinKoi1 = nullptr;
    QAction* WinDos1 = nullptr;
    QAction* KoiWin1 = nullptr;
    QAction* KoiDos1 = nullptr;
    QAction* DosKoi1 = nullptr;
    QAction* LineEndCrLf1 = nullptr;
    QAction* RusEng1 = nullptr;
    QAction* EngRus1 = nullptr;
    // The editor and, in its place, the browser of the HTML view.
    QWidget* ClientArea = nullptr;
    nbx::PageView* WebBrowser1 = nullptr;
    QString HtmlTempName;
    bool CancelPressed = false;
    // Library calls in progress; the commands that change the text wait.
    int ConversionsRunning = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void EnKoiExecute();
    void EnAutoWinExecute();
    void DosKoi1Click();
    void RusEng1Click();
    void EngRus1Click();
    void EnUnicodeExecute();
    void EnRtfExecute();
    void EnHtlmExecute();
    void SpeedButton1Click();
    bool AskSelectionOnly();
    void ShowEditor(bool show);
    void SetHtmlView(bool show);
    // The document's form, codepage/document_view.cpp: a file's bytes into
    // the editor in their own form (a Unicode file recognised unless
    // `recogniseUnicode` is false, 8-bit bytes taken as they are, as WIN).
    void LoadFileBytes(std::string bytes, bool recogniseUnicode = true);
    // The bytes Save writes for `text` of the document: in its encoding and
    // line ends.
    std::string DocumentBytes(std::string_view text) const;
    // The text as 8-bit bytes, its line breaks CR LF: what "Win1251" shows.
    std::string EightBitBytes() const;
    static nbx::FileEncoding EightBitEncodingOf(std::uint8_t viewEncoding);
    // The view encoding that shows a document of this encoding.
    static std::uint8_t ViewOf(nbx::FileEncoding encoding);
    // An empty document in the form of new documents.
    void NewDocument();
    // "Авто" on a UTF-8 file: the text decoded, as an undoable step.
    void ShowAsUtf8();
    // A change written for Windows-1251 text applied to the document's text,
    // or to the selection.
    std::string ThroughAnsi(std::string_view text,
                            const std::function<std::string(std::string_view)>& change) const;
    void ChangeSelectionThroughAnsi(const std::function<std::string(std::string_view)>& change);
    // The items of "Концы строк": the document's line ends become the item's
    // (its tag, a LineEnd), as an undoable step.
    void LineEndLf1Click();
    static QString TempFolder();
    QAction* DosWin1 = nullptr;
    QAction* LineEndLf1 = nullptr;
    QAction* LineEndCr1 = nullptr;
    // The page the HTML view shows, as the browser is to read it.
    std::string PageText(const std::string& base) const;

    static std::span<const Command> CodePageCommands();
    static std::span<const Command> ViewCommands();
    static void LibraryMessage(void* form, unsigned message, intptr_t wParam, intptr_t lParam);
    void WMUser100(intptr_t wParam, intptr_t lParam);
    void WMUser102(intptr_t wParam);
    void SetGauge(double percent);
    // A conversion began or ended: the text is read-only while one runs, and
    // the commands that change it wait.
    void ConversionStarted();
    void ConversionEnded();
    // The page out of the editor's place, and the editor's commands back.
    void HidePage();
    void Transliterate(std::string (*transliterate)(std::string_view));

  public:
    // ---- Editing: editor/edit_commands.cpp ------------------------------

    void EDeleteExecute();
    void EUndoExecute();

    QAction* ECut = nullptr;
    QAction* ECopy = nullptr;
    QAction* EPaste = nullptr;
    QAction* ESelectAll = nullptr;
    QAction* EDelete = nullptr;
    QAction* EUndo = nullptr;
    QAction* ERedo = nullptr;

  private:
    void ECutExecute();
    void ECopyExecute();
    void EPasteExecute();
    void ESelectAllExecute();
    void ERedoExecute();
    void ECutUpdate(QAction* action);
    void EPasteUpdate(QAction* action);
    void EUndoUpdate(QAction* action);
    void ERedoUpdate(QAction* action);
    void reditMouseWheelDown();
    void reditMouseWheelUp();
    void reditMouseUp(Qt::MouseButton button, const QPoint& globalPos);

    static std::span<const Command> EditCommands();
    // The wheel, the mouse and the menu key of the editor.
    void ConnectEditorMouse();

  public:
    // ---- Status line: editor/status_commands.cpp ------------------------

    void UpdateStatusLine();

    TVxStatusBar* NewStatusBar1 = nullptr;
    QTimer* Timer2 = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    // Num Lock, Caps Lock, Scroll Lock: the last reading and the one before.
    std::array<std::int32_t, 3> KeyState{};

  private:
    void PollKeyStates();
    void reditChange();
    void reditKeyPress(char key);
    void reditKeyUp(int key);
    void Timer2Timer();
    void NewStatusBar1DrawPanel(QPainter* canvas, int panel, const QRect& rect);
    std::array<std::int32_t, 3> PrevKeyState{};

    void CreateStatusLine();

  public:
    // ---- Highlighting and the font picker: syntax/highlighting.cpp,
    //      syntax/font_picker.cpp -------------------------------------------

    QAction* N36 = nullptr;
    QAction* pascal1 = nullptr;
    QComboBox* cfonts = nullptr;
    QComboBox* csize = nullptr;
    // The face name every highlighted document declares for its body, 8-bit
    // Windows-1251: the font box's text.
    std::string RtfFontName;

  private:
    void pascal1Click();
    void cfontsChange();
    void csizeChange();
    void csizeConfirmed();
    void Ihban1Click();

    static std::span<const Command> HighlightingCommands();
    static std::span<const Command> FontCommands();
    void ApplyHighlighting();
    void CreateFontBoxes();
    void FillFontBoxes();
    // The size box's number applied to the editor font; false for a text
    // that is no size the editor can draw.
    bool ApplySizeBox();
    // The editor font's size when the user began typing into the size box;
    // 0 while no typed entry is open.
    int SizeBeforeTyping = 0;

  public:
    // ---- Find and replace: tools/search_commands.cpp --------------------

    void EFindNext99Click();
    void FindDialog1Find(nbx::FindReplaceDialog* dialog);
    void ReplaceDialog1Replace();

    QAction* EFind = nullptr;
    QAction* EReplace = nullptr;
    QAction* EFindNext = nullptr;
    nbx::FindReplaceDialog* FindDialog1 = nullptr;
    nbx::FindReplaceDialog* ReplaceDialog1 = nullptr;
    // Which search Find Next repeats.
    std::unique_ptr<nbx::SearchSession> SearchSession;

  private:
    void N23Click();
    void EReplace88Click();

    static std::span<const Command> SearchCommands();
    void CreateSearchDialogs();
    void ShowSearchDialog(nbx::FindReplaceDialog* dialog);
    // Moves the dialog off the match it selected, when it covers it.
    void KeepMatchInSight(nbx::FindReplaceDialog* dialog);

  public:
    // ---- Text tools: tools/text_commands.cpp ----------------------------

    void N25Click();
    void EnUpperExecute();

    QAction* IDTime = nullptr;
    QAction* EnUpper = nullptr;
    QAction* EnLower = nullptr;
    QAction* EnDelRet = nullptr;
    QAction* N25 = nullptr;
    QAction* N38 = nullptr;
    QAction* N73 = nullptr;

  private:
    void EnDelRetExecute();
    void EnLowerExecute();
    void N37Click();
    void N73Click();
    void N38Click();

    static std::span<const Command> TextCommands();
    void ChangeCase(std::string (*change)(std::string_view));
};
