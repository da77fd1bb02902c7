#pragma once
// The program's working state, built once in main() and handed to the main window: the settings
// and their store, the log, the clock, the caption script with its document (file names, reopen
// list, backups), the show mode flag, the sign fonts with the current sign font, the mimic, the
// outgoing message queue with the outputs behind it (port table, dispatcher, tablets' side
// channels), the show timer, the show engine and the cue inputs. No widgets:
// everything here runs and is tested without a window.

#include "cues/CueInputs.h"
#include "editor/UndoRing.h"
#include "outputs/MessageQueue.h"
#include "outputs/Outputs.h"
#include "outputs/SignCommands.h"
#include "render/ShowTimer.h"
#include "render/SignDisplayDetails.h"
#include "render/SignFonts.h"
#include "render/SignMimic.h"
#include "render/SignPicture.h"
#include "script/CaptionScript.h"
#include "script/ScriptDocument.h"
#include "show/SessionCueTarget.h"
#include "show/ShowEngine.h"
#include "support/Clock.h"
#include "support/Log.h"
#include "support/Settings.h"

#include <QObject>
#include <QSettings>

#include <memory>

struct TSessionOptions {
    QString SettingsFile;    // --settings; empty: the user's own store
    QString LogFolder;       // empty: TLog::DefaultFolder()
    QString BackupFolder;    // empty: TScriptDocument::DefaultBackupFolder()
    TClock* Clock = nullptr; // not owned; nullptr: the system clock
    TCueInputPorts CuePorts; // where the cue inputs listen (tests move them off the real ports)
};

class TSession : public QObject {
    Q_OBJECT
public:
    explicit TSession(const TSessionOptions& options = {}, QObject* parent = nullptr);
    ~TSession() override;

    TSettings& Settings() { return FSettings; }
    const TSettings& Settings() const { return FSettings; }
    QSettings& Store() { return *FStore; }
    TLog& Log() { return FLog; }
    TClock& Clock() { return *FClock; }
    CaptionScript& Script() { return FScript; }
    TScriptDocument& Document() { return FDocument; }
    // The script's undo history: answers the script's AddToUndo and ResetUndo.
    TUndoRing& UndoRing() { return FUndoRing; }
    TSignFonts& SignFonts() { return FSignFonts; }
    TSignMimic& Mimic() { return FMimic; }
    TMessageQueue& MessageQueue() { return FMessageQueue; }
    TShowTimer& ShowTimer() { return FShowTimer; }
    TSignDetailsTable& SignDetails() { return FSignDetails; }
    TOutputs& Outputs() { return FOutputs; }
    TShowEngine& ShowEngine() { return FShowEngine; }
    TSessionCueTarget& CueTarget() { return FCueTarget; }
    TCueInputs& CueInputs() { return FCueInputs; }
    // The direct sign commands, the emergency screens and the sign memory image.
    TSignCommands& SignCommands() { return FSignCommands; }

    // The session's side of the two modes: the show engine, the outputs and the cue inputs.
    // (The main window does its own part and calls these.)
    void EnterShowMode();
    void EnterEditMode();
    // The Caption column's header and the language columns' headers, in order.
    QStringList LanguageHeaders() const;
    // Compares the script's language headers with those the outputs were last resolved
    // against, and has the outputs resolve their languages again when they differ. Runs on
    // every change of the script's header row or columns (Open, LOAD, Insert Captions, a
    // column added, renamed or deleted).
    void CheckLanguageHeaders();

    // The seven sign fonts, the first one selected, and the sign memory image made from them.
    // False when a font could not be loaded.
    bool LoadSignFonts();
    // The font selector: applies list position Index and redraws the edit-mode preview.
    void FontComboBoxChange(int index);
    // Is a caption wider than the sign in the current sign font?
    bool IsStringTooWide(const QString& caption) const;
    // The edit-mode preview of script row Row (comment and marker lines are passed over).
    void ShowSign(int row);

    // Starts this run's log (the previous one is kept with "~") and makes it the process's log.
    void StartLog();
    // Reads the settings (all but the DMX values). False when the store could not be read.
    bool LoadFromRegistry();
    // The DMX values, read once the window has been shown.
    void LoadDmxFromRegistry();
    void SaveToRegistry();

    // The show mode flag: true from the start (the window enters show mode formally once it
    // has been shown); every part that behaves differently by mode reads it.
    bool ShowMode() const { return FShowMode; }
    void SetShowMode(bool showMode);

    // Set while the main window closes: timers stop doing work.
    bool Closing() const { return FClosing; }
    void SetClosing(bool closing) {
        FClosing = closing;
        FMimic.SetClosing(closing);
    }

    // Time of start-up on the session clock.
    qint64 StartTimeMs() const { return FStartTimeMs; }

signals:
    void showModeChanged(bool showMode);

private:
    std::unique_ptr<TSystemClock> FOwnClock;
    TClock* FClock;
    std::unique_ptr<QSettings> FStore;
    TSettings FSettings;
    TLog FLog;
    CaptionScript FScript;
    TUndoRing FUndoRing{FScript};
    TScriptDocument FDocument;
    TSignFonts FSignFonts;
    TSignMimic FMimic;
    TMessageQueue FMessageQueue;
    TShowTimer FShowTimer;
    TSignDetailsTable FSignDetails;
    TSignRenderer FRenderer;
    TOutputs FOutputs;
    TShowEngine FShowEngine;
    TSessionCueTarget FCueTarget;
    TCueInputs FCueInputs;
    TSignCommands FSignCommands;
    bool FShowMode = true;
    bool FClosing = false;
    qint64 FStartTimeMs = 0;
    QStringList FLanguageHeaders; // what the outputs' languages were last resolved against
};
