#pragma once
// The file side of the open script: which file Save writes to, the name shown in the window
// caption, the reopen list, the save-over copy and the timed backups. The dialogs and messages
// around these commands belong to the main window; everything here works without a widget.

#include "script/ScriptFile.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class CaptionScript;

class TScriptDocument : public QObject {
    Q_OBJECT
public:
    static constexpr int kBackupCount = 11; // backups 0 (newest) to 10 (oldest)

    // ReOpenList: the recently used files, most recent first (kept by the settings).
    TScriptDocument(CaptionScript& script, QStringList& reOpenList,
                    QString backupFolder = DefaultBackupFolder(), QObject* parent = nullptr);

    static QString DefaultBackupFolder();
    QString BackupFolder() const { return FBackupFolder; }
    QString BackupFileName(int n) const;
    // "name.lvc" -> "name.~lvc": where Save keeps the file it writes over.
    static QString SaveOverCopyName(const QString& path);
    // "Unable to open file \"<path>\"".
    static QString UnableToOpenMessage(const QString& path);

    CaptionScript& Script() { return FScript; }

    // Where Save writes: starts as "Untitled.lvc" (in the working folder).
    QString SaveFileName() const { return FSaveFileName; }
    void SetSaveFileName(const QString& name) { FSaveFileName = name; }
    // The path shown in the window caption; empty at start-up.
    QString CurrentScriptName() const { return FCurrentScriptName; }
    void SetCurrentScriptName(const QString& name);

    const QStringList& ReOpenList() const { return FReOpenList; }
    // Puts a path at the top of the reopen list unless it is in the list already; the list
    // keeps its length.
    void AddFileToReopenList(const QString& fileName);

    // Loads a script file into the script: reads it, adds it to the reopen list, normalises
    // it and clears the changed flag. The file is read whole into a scratch table first, so a
    // load that fails (the file cannot be opened, or reading fails part-way) changes nothing:
    // table, current cell and changed flag stay as they were. On failure ErrorMessage receives
    // the message to show.
    bool LoadFromFile(const QString& fileName, const TLoadProgress& progress = {},
                      QString* errorMessage = nullptr);
    // Reads a script file into Scratch (upgraded like Open, not normalised).
    static bool ReadFile(const QString& fileName, CaptionScript& scratch, const TLoadProgress& progress = {},
                         QString* errorMessage = nullptr);
    // Reads a script file and inserts its lines before line Row, then normalises the script
    // and sets the changed flag. A file that cannot be read whole inserts nothing and leaves
    // the flag as it was.
    bool InsertCaptions(const QString& fileName, int row, const TLoadProgress& progress = {},
                        QString* errorMessage = nullptr);

    // Writes the script to FileName atomically (a temporary file replaces the target only
    // when the whole script was written) and adds the path to the reopen list. On failure the
    // old file is untouched and ErrorMessage says why. When characters had to be written as a
    // best fit or "?", noticeRaised says how many and names the first line affected.
    bool SaveToFile(const QString& fileName, QString* errorMessage = nullptr);
    // The Save command: keeps the file it writes over as ".~lvc" (only when no such copy exists
    // yet), writes to SaveFileName() and clears the changed flag. A failed save leaves the flag.
    // The caller shows the Save dialog first when SaveFileName() is empty.
    bool Save(QString* errorMessage = nullptr);
    // The 15-minute backup: nothing in show mode; else Save, then the rotation of backups
    // 0..10 in the backup folder and a fresh backup 0. The backup is written even when Save
    // fails (the script's folder gone or read-only), so the work exists somewhere; the error
    // message then says where.
    bool TimedBackup(bool showMode, QString* errorMessage = nullptr);
    // The rotation of backups 0..10 in the backup folder and a fresh backup 0 of the script. A
    // backup that cannot be written leaves the older ones as they were.
    bool WriteNumberedBackup(QString* errorMessage = nullptr);
    // Before a load that must not ask (a remote LOAD during a show): when the script has
    // unsaved changes, writes them to a numbered backup and logs where. False (nothing to
    // load over) when that backup could not be written; ErrorMessage says why.
    bool BackupUnsavedChanges(QString* errorMessage = nullptr);
    // What noticeRaised says after a save that replaced Count characters, the first in Row.
    static QString ReplacedCharactersMessage(const QString& fileName, qsizetype count, int row);

signals:
    void reOpenListChanged();
    // A message for the operator that must not stop anything (shown without taking the keyboard).
    void noticeRaised(const QString& text);
    void currentScriptNameChanged(const QString& name);

private:
    // BeforeReplace, when given, runs once the whole file has been written and before it takes
    // the place of FileName.
    bool WriteFile(const QString& fileName, QString* errorMessage, bool reportReplacements,
                   const std::function<void()>& beforeReplace = {});

    CaptionScript& FScript;
    QStringList& FReOpenList;
    QString FBackupFolder;
    QString FSaveFileName = QStringLiteral("Untitled.lvc");
    QString FCurrentScriptName;
};

// The headless conversion: loads In as Open does and writes Out as Save As does. Returns 0 on
// success; otherwise a non-zero exit code with ErrorMessage saying what failed.
int ConvertScriptFile(const QString& in, const QString& out, QString* errorMessage);
