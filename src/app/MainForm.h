#pragma once
// TMainForm: the program's one main window. It shows the session's state (the caption grid over
// the script, the sign mimic, the mode picture) and forwards the operator's commands to it:
// the menu bar, the keys of show mode (it sees every key before the focused control), the
// two modes, the file commands, the timed backup and shutdown.
//
// The window's own code is split by concern: MainForm.cpp (start-up, layout, shutdown),
// MainFormMenus.cpp (menu bar and grid context menu), MainFormModes.cpp (modes and keys),
// MainFormFile.cpp (file and log commands), MainFormShow.cpp (the show engine's controls: quick
// text, caption timing, sync, AutoSend, the cue inputs and the DMX setup).

#include "app/UserPrompts.h"
#include "show/ShowKeys.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;
class QFrame;
class TCaptionGrid;
class TCaptionEditors;
class TSession;
class TModePicture;
class TSignImageView;
class TOutputPorts;
class TDMXSetup;
class TOutputStatusForm;
class TQuickTextWindow;
class TScriptCommands;
class TPrintForm;
class TFontSetupDialog;
class TKeyMapForm;
class TViewerForm;
class TStreamCast;
class TStreamCastForm;
class TJotwell;
class TJotwellForm;
class TUpdateCheck;
class TAboutBox;
class TTechnicalSupport;
class TEmergencyForm;
class TFlash;
class TFindDialog;
class TReplaceDialog;
class TSpellChecker;
class TSpellCheckDialog;
class TSpellSetupDialog;
class TSpellUnderline;
class TVideoCaption;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static QString ProgramCaption() { return QStringLiteral("Lumivanta Captioning"); }
    static QString NotAvailableYet() { return QStringLiteral("Not available yet"); }

    // CommandLineScript: the script named on the command line (may be empty or missing).
    TMainForm(TSession& session, QString commandLineScript = QString(),
              std::unique_ptr<TUserPrompts> prompts = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    TSession& Session() { return FSession; }
    TCaptionGrid* Grid() { return CaptionGrid; }
    TCaptionEditors* Editors() { return CaptionEditors; }
    TUserPrompts& Prompts() { return *FPrompts; }

    // Modes.
    void EnterShowMode();
    void EnterEditMode();
    bool ShowMode() const;

    // Layout: the last grid column takes the width that remains.
    void FormResize();

    // File menu.
    void Open1Click();
    void Openbackups1Click();
    void File1Click(); // rebuilds "R&eOpen" each time File opens
    void ReOpenClick(const QString& path);
    void InsertCaptions1Click();
    bool Save1Click(); // false when nothing was saved
    void SaveAs1Click();
    // File > Import Text / Export > "Subtitle Workshop": SRT and WebVTT (MainFormSubtitles.cpp).
    void SubtitleWorkshop1Click();
    void ExportSRT1Click();
    // "Auto number lines": FromMenu asks first.
    void Autonumberlines1Click(bool fromMenu);
    // Text and spreadsheet import and export (MainFormImport.cpp). Importing text into the
    // Caption column and importing a spreadsheet replace the script: unsaved changes are
    // offered for saving first, as Open does. Importing text into a language column marks the
    // script as changed and can be undone.
    void ImportText1Click();
    void ExportCaptionsToTextClick();
    void ImportExcel1Click();
    void Excel1Click();
    // Loads a script file as Open, reopen, Open backups and the command line do.
    bool LoadFromFile(const QString& fileName);
    void Timer1Timer();
    // Edit menu: undo and the clipboard (MainFormEdit.cpp). Undo takes back the focused in-place
    // editor's last typing step when it has one, else restores the newest undo point. Cut,
    // Copy, Paste and Delete work on the selected lines' captions as clipboard text, one line
    // per text line; while an in-place editor has the focus they work on its text instead
    // (Paste of text with line breaks inserts lines even then). The Edit menu's Cut and Paste
    // record an undo point before doing what the context menu's do.
    void Undo1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void Delete1Click();
    void Cut2Click();
    void Copy2Click();
    void Paste2Click();
    void Delete2Click();
    // The in-place editor of the grid that has the keyboard focus (nullptr: none).
    QWidget* FocusedCellEditor() const;
    // The selected lines (script rows); the current line when nothing is selected.
    void SelectedLines(int& top, int& bottom) const;
    // Edit menu items that exist so far.
    // Asks for a line number or marker and makes the first line whose Line cell is exactly
    // that text the current line (also the show-mode key G).
    void GotoLine1Click();
    void GotoTop1Click();
    void Gotobottom1Click();
    // View menu.
    void ShowCUEColumn1Click();
    void ShowBoldFont1Click();
    void ShowMimic1Click();
    // Help menu.
    void SaveLogFileClick();
    void EmailLogFile1Click();
    // The sign font selector: applies the chosen font, redraws the preview and the grid.
    void FontComboBoxChange(int index);
    // The edit-mode preview of the sign for script row Row.
    void ShowSign(int row);
    // "Edit Output Ports": edit mode first, then the output port dialog, modally.
    void EditOutputPortsClick();
    // An output configuration (.otp) to load and build once the window is shown (--outputs).
    void SetStartupOutputsFile(const QString& path) { FStartupOutputsFile = path; }
    TOutputPorts* OutputPortsDialog() { return FOutputPorts; }
    // Communications: the Shift-only items follow the Shift key when the menu opens.
    void Communications1Click();
    // The serial-port menu (edit mode only): Port becomes the only output, after a Yes when it
    // replaces more than one.
    void SerialPortMenuClick(const QString& port);
    // Grid context menu: which items show, by what has the focus.
    void GridPopupMenuPopup(bool captionEditorFocused);
    // Line, cell and column commands (MainFormCommands.cpp): the Edit and Search menu items and
    // the grid context menu's line and column items, over the script's own commands.
    TScriptCommands& Commands() { return *FCommands; }
    void InsertLine1Click();
    void DeleteLine1Click();
    void BreakLine1Click();
    void InsertCell1Click();
    void InsertItalicToggle1Click();
    void MakeLineaComment1Click();
    void RemoveCommentMarker1Click();
    void AddAutoOutputStart1Click();
    void AddAutoOutputStop1Click();
    void RemoveAutoMarker1Click();
    void AddLanguageColumn1Click();
    void DeleteColumn1Click();
    void Findnextoverlengthline1Click();
    // The leftmost column of the grid's selection (the current column when one cell is selected).
    int SelectionLeftColumn() const;
    QAction* InsertLine1 = nullptr;
    QAction* DeleteLine1 = nullptr;
    QAction* BreakLine1 = nullptr;
    QAction* InsertCell1 = nullptr;
    QAction* Autonumberlines1 = nullptr;
    QAction* InsertItalicToggle1 = nullptr;
    QAction* MakeLineaComment1 = nullptr;
    QAction* RemoveCommentMarker1 = nullptr;
    QAction* AddAutoOutputStart1 = nullptr;
    QAction* AddAutoOutputStop1 = nullptr;
    QAction* RemoveAutoMarker1 = nullptr;
    QAction* AddLanguageColumn1 = nullptr;
    QAction* Findnextoverlengthline1 = nullptr;

    // Quick text (the box, its buttons and the floating window).
    void QuickTextChange(const QString& text);
    void QuickTextEnter();
    void NewLineButtonClick();
    void ClearDisplayClick();
    void QuickClearDisplayClick();
    void QuickTextInWindow1Click();
    TQuickTextWindow* QuickTextWindow() { return FQuickTextWindow; }
    // Caption timing.
    void CaptionTiming1Click();
    void StartTimingClick();
    void StopTimingClick();
    void TimingTimerTimer();
    // Communications.
    void AutoSend1Click();
    void BroadcastSyncCueClick();
    void ListenSyncCuesClick();
    void ShowDMXControl1Click();
    // View: the live state of every output.
    void ShowOutputStatus1Click();
    // "Audience Viewer": the viewer's address and QR code (MainFormViewer.cpp).
    void ShowAudienceViewer1Click();
    TViewerForm* ViewerForm() const { return FViewerForm; }
    TOutputStatusForm* OutputStatus() { return FOutputStatus; }
    TDMXSetup* DMXSetup() { return FDMXSetup; }
    // Sign commands (MainFormSignCommands.cpp): the emergency screens, the serial test, the RGB
    // signs' video input, the font update and the test script.
    void EmergencyScreenClick();
    void SendTest1Click();
    void UpdateFontsinSign1Click();
    void HDMIInput1Click();
    void CreateTestMessage1Click();
    TEmergencyForm* EmergencyForm() { return FEmergencyForm; }
    TFlash* FlashForm() { return FFlash; }
    QAction* HDMIInput1 = nullptr;
    QLabel* HDMIImage = nullptr; // behind the mimic: shown while the signs show their video input
    // The serial test's port question (a list of the PC's ports); tests answer it.
    std::function<QString(const QStringList&)> ChooseSerialTestPort;
    // Puts the selected line in the middle of the grid.
    void CentreRow(int row);
    // Printing, the display font and colours, the character map (MainFormPrint.cpp).
    void Print1Click();
    void P1Click();
    void SetDisplayFont1Click();
    void ShowCharacterMapClick();
    TPrintForm* PrintForm() { return FPrintForm; }
    TFontSetupDialog* FontSetupDialog() { return FFontSetupDialog; }
    TKeyMapForm* KeyMapForm() { return FKeyMapForm; }
    // The text relays, the update check, help, support and About (MainFormRelays.cpp).
    void ShowStreamCast1Click();
    void ShowJotwellClick();
    void CheckforUpdates1Click();
    void LaunchHelp1Click();
    void TechnicalSupport1Click();
    void About1Click();
    // The key preview (the window's show-mode keys); the relays switch it off while they type.
    void SetKeyPreview(bool on) { FKeyPreview = on; }
    bool KeyPreview() const { return FKeyPreview; }
    TStreamCast* StreamCast() { return FStreamCast; }
    TStreamCastForm* StreamCastForm() { return FStreamCastForm; }
    TJotwell* Jotwell() { return FJotwell; }
    TJotwellForm* JotwellForm() { return FJotwellForm; }
    TUpdateCheck* UpdateCheck() { return FUpdateCheck; }
    TAboutBox* AboutBox() { return FAboutBox; }
    TTechnicalSupport* TechnicalSupport() { return FTechnicalSupport; }
    // Opens a folder in the desktop's file manager (tests record instead).
    std::function<bool(const QUrl&)> OpenFolder;
    // The program's folder, where the help folder and the support page are.
    QString ProgramFolder;
    // Find, replace and spell check (MainFormSearch.cpp).
    void Search2Click();
    void FindDialogFind();
    void Replace1Click();
    void ReplaceDialogFind();
    void ReplaceDialogReplace(bool all);
    void SpellCheck2Click();
    void SpellCheckLineClick();
    void SetupSpellChecker2Click();
    TFindDialog* FindDialog() { return FFindDialog; }
    TReplaceDialog* ReplaceDialog() { return FReplaceDialog; }
    TSpellCheckDialog* SpellCheckDialog() { return FSpellCheckDialog; }
    TSpellSetupDialog* SpellSetupDialog() { return FSpellSetupDialog; }
    TSpellUnderline* CaptionSpellUnderline() { return FSpellUnderline; }
    TSpellChecker& SpellChecker() { return *FSpellChecker; }
    // View: the video caption window (MainFormVideo.cpp). Keys typed in it reach the caption
    // grid through DeliverKeyToCaptionGrid, as the window's own keys do; Automatic marks a key
    // replayed by auto captioning (nothing may then wait for the operator).
    void ShowVideoCaption1Click();
    void DeliverKeyToCaptionGrid(Qt::Key key, Qt::KeyboardModifiers modifiers, bool automatic);
    TVideoCaption* VideoCaption() { return FVideoCaption; }
    QAction* ShowVideoCaption1 = nullptr;

    // Menus and items, by the names the rest of the program and the tests use.
    QMenu* File1 = nullptr;
    QMenu* ReOpen1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* Search1 = nullptr;
    QMenu* View1 = nullptr;
    QMenu* Mode1 = nullptr;
    QMenu* Communications1 = nullptr;
    QMenu* SerialPort1 = nullptr;
    QMenu* Tools1 = nullptr;
    QMenu* Help1 = nullptr;
    QMenu* GridPopupMenu = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Cut1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* GotoTop1 = nullptr;
    QAction* Gotobottom1 = nullptr;
    QAction* ShowCUEColumn1 = nullptr;
    QAction* ShowBoldFont1 = nullptr;
    QAction* ShowMimic1 = nullptr;
    QAction* CaptionTiming1 = nullptr;
    QAction* GoToEdit1 = nullptr;
    QAction* GoToShow1 = nullptr;
    QAction* AutoSend1 = nullptr;
    QAction* CreateTestMessage1 = nullptr;
    QAction* BroadcastSyncCue = nullptr;
    QAction* ListenSyncCues = nullptr;
    QAction* DisableEndKey1 = nullptr;
    QAction* QuickTextInWindow1 = nullptr;
    QAction* ShowDMXControl1 = nullptr;
    QAction* ShowOutputStatus1 = nullptr;
    QAction* ShowAudienceViewer1 = nullptr;
    TViewerForm* FViewerForm = nullptr;
    QAction* PopupCut = nullptr;
    QAction* PopupCopy = nullptr;
    QAction* PopupPaste = nullptr;
    QAction* PopupDelete = nullptr;
    QAction* PopupDeleteLine = nullptr;
    QAction* PopupInsertLine = nullptr;
    QAction* PopupSpellCheckLine = nullptr;
    QAction* PopupDeleteColumn = nullptr;

    // Widgets of the window.
    TCaptionGrid* CaptionGrid = nullptr;
    // The in-place cell editors over the grid (edit mode).
    TCaptionEditors* CaptionEditors = nullptr;
    QGroupBox* QuickTextBox = nullptr;
    QLineEdit* QuickText = nullptr;
    QComboBox* FontComboBox = nullptr;
    QPushButton* NewLineButton = nullptr;
    QPushButton* ClearDisplayButton = nullptr;
    QToolButton* SpeedButton1 = nullptr; // beside the quick-text box: floats it
    QSpinBox* OverallBrightness = nullptr;
    QGroupBox* DisplayBox = nullptr;
    TSignImageView* SignImage = nullptr;
    TSignImageView* LineImage = nullptr;
    QGroupBox* TimingBox = nullptr;
    QPushButton* StartTiming = nullptr;
    QPushButton* StopTiming = nullptr;
    QLabel* TimingLabel = nullptr;
    QLabel* SyncLabel = nullptr;
    TModePicture* ModePicture = nullptr;
    QFrame* LoadProgressPanel = nullptr;
    QProgressBar* LoadProgressBar = nullptr;

    QTimer Timer1;     // timed save and backup, 15 minutes
    QTimer StartTimer; // one shot, 100 ms after the first showing: enters show mode
    QTimer TimingTimer; // the caption timing clock, every 100 ms while recording

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildWindow();
    void BuildMenus();
    void BuildGridPopupMenu();
    // Binds the line, cell and column commands to their menu items (MainFormCommands.cpp).
    void BuildCommands();
    // Undo points of the commands and the cell editors; the commands close, read and reopen the
    // cell editors around a change of the table (MainFormCommands.cpp).
    void ConnectCommandsToEditors();
    // The Search menu, the spell checker and its Tools and context menu items (MainFormSearch.cpp).
    void ConnectSearch();
    void RunSpellCheck(int firstRow, int lastRow);
    // Makes (Col, Row) the current cell and runs cell selection for it (its editor opens).
    void SelectFoundCell(int col, int row);
    // Ctrl+Z, X, C, V and Ctrl+Del typed in an in-place editor go to the Edit menu's commands,
    // which apply the editor's own action where that is the rule (MainFormEdit.cpp).
    bool EditShortcutOverride(QEvent* event);
    // The show engine's controls and the cue inputs (MainFormShow.cpp).
    void BuildShowControls();
    void ConnectShowEngine();
    // Makes the subtitle import and export items available and binds them.
    void ConnectSubtitles();
    void ConnectPrint();
    // Binds the text and spreadsheet import and export items (MainFormImport.cpp).
    void ConnectImport();
    // The audience viewer's window and its View menu item (MainFormViewer.cpp).
    void ConnectViewer();
    void ConnectRelays();
    void StartupUpdateCheck();
    void ConnectSignCommands();
    void ConnectVideoCaption();
    QAction* AddItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {});
    QAction* AddUnavailable(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {});
    static void MarkUnavailable(QAction* action);
    // The item of Menu captioned Text, made available: its menu was built before the feature
    // that answers it, which binds it with this when it is wired.
    static QAction* MakeAvailable(QMenu* menu, const QString& text);
    static bool IsUnavailable(const QAction* action);
    // Enables or disables a whole menu; its items that do not exist yet stay disabled.
    static void SetMenuEnabled(QMenu* menu, bool enabled);
    void ApplySettingsToWindow();
    void StoreWindowInSettings();
    void UpdateCaption();
    void WmAfterShow();
    void StartTimerTimer();
    // The keys the window sees first; true when the key was used up.
    bool FormKeyDown(QWidget* target, int key, Qt::KeyboardModifiers modifiers);
    void PostGraveAccents(QWidget* target, int count);
    bool FormCloseQuery();
    // "Save Changes?" (Yes, No, Cancel) when the script has unsaved changes, before the window
    // closes or another script replaces it. True when the caller may go on: saved, No, or
    // nothing to save.
    bool AskSaveChanges();
    void FormClose();
    void ReenterCurrentMode();
    // The "Load Progress" display while a script file is read.
    std::function<void(qint64, qint64)> LoadProgress();
    void BeginFileWork();
    void EndFileWork();

    TSession& FSession;
    std::unique_ptr<TUserPrompts> FPrompts;
    QString FCommandLineScript;
    QString FStartupOutputsFile;
    TOutputPorts* FOutputPorts = nullptr;
    TDMXSetup* FDMXSetup = nullptr;
    TOutputStatusForm* FOutputStatus = nullptr;
    TQuickTextWindow* FQuickTextWindow = nullptr;
    TPrintForm* FPrintForm = nullptr;
    TFontSetupDialog* FFontSetupDialog = nullptr;
    TKeyMapForm* FKeyMapForm = nullptr;
    TEmergencyForm* FEmergencyForm = nullptr;
    TFlash* FFlash = nullptr;
    TVideoCaption* FVideoCaption = nullptr;
    std::unique_ptr<TScriptCommands> FCommands;
    TFindDialog* FFindDialog = nullptr;
    TReplaceDialog* FReplaceDialog = nullptr;
    std::unique_ptr<TSpellChecker> FSpellChecker;
    TSpellCheckDialog* FSpellCheckDialog = nullptr;
    TSpellSetupDialog* FSpellSetupDialog = nullptr;
    TSpellUnderline* FSpellUnderline = nullptr;
    bool FShownOnce = false;
    bool FFileWork = false;
    // Set while a key the window has already handled is passed on to a control (OSC "/key").
    bool FKeySeen = false;
    // Above 0 while the window acts for a cue from outside (OSC "/key", remote LOAD): nothing
    // may then wait for the operator (see TCueSafePrompts).
    int FCueDepth = 0;
    // Follows the keyboard for the cues' rules; cut when the window goes, before its widgets.
    QMetaObject::Connection FFocusWatch;
    // The Open dialog's remembered file name and folder (Open backups restores them).
    QString FOpenDialogFileName;
    QString FOpenDialogDir;
    // The text relays, the update check and the Help windows (MainFormRelays.cpp).
    bool FKeyPreview = true;
    bool FUpdateFromMenu = false;
    TStreamCast* FStreamCast = nullptr;
    TStreamCastForm* FStreamCastForm = nullptr;
    TJotwell* FJotwell = nullptr;
    TJotwellForm* FJotwellForm = nullptr;
    TUpdateCheck* FUpdateCheck = nullptr;
    TAboutBox* FAboutBox = nullptr;
    TTechnicalSupport* FTechnicalSupport = nullptr;
};
