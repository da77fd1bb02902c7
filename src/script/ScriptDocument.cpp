#include "script/ScriptDocument.h"

#include "script/CaptionScript.h"
#include "script/SubtitleDocument.h"
#include "script/ScriptConvert.h"
#include "support/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

TScriptDocument::TScriptDocument(CaptionScript& script, QStringList& reOpenList, QString backupFolder,
                                 QObject* parent)
    : QObject(parent), FScript(script), FReOpenList(reOpenList), FBackupFolder(std::move(backupFolder)) {}

QString TScriptDocument::DefaultBackupFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Velantide Captioning");
}

QString TScriptDocument::BackupFileName(int n) const {
    return FBackupFolder + QStringLiteral("/Velantide backup%1.lvc").arg(n);
}

QString TScriptDocument::SaveOverCopyName(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return stem + QStringLiteral(".~lvc");
}

QString TScriptDocument::UnableToOpenMessage(const QString& path) {
    return QStringLiteral("Unable to open file \"") + path + QLatin1Char('"');
}

void TScriptDocument::SetCurrentScriptName(const QString& name) {
    if (FCurrentScriptName == name) return;
    FCurrentScriptName = name;
    emit currentScriptNameChanged(name);
}

void TScriptDocument::AddFileToReopenList(const QString& fileName) {
    LogFileAdd(QStringLiteral("AddFileToReopenList"), fileName);
    if (FReOpenList.contains(fileName)) return; // exact, case-sensitive
    FReOpenList.insert(0, fileName);
    FReOpenList.removeLast(); // keeps its length (an empty list stays empty)
    emit reOpenListChanged();
}

bool TScriptDocument::ReadFile(const QString& fileName, CaptionScript& scratch, const TLoadProgress& progress,
                               QString* errorMessage) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        LogFileAdd(QStringLiteral("ReadFile"), fileName + QStringLiteral(": ") + file.errorString());
        if (errorMessage) *errorMessage = UnableToOpenMessage(fileName);
        return false;
    }
    if (!ScriptFile::LoadFromStream(scratch, file, progress)) {
        LogFileAdd(QStringLiteral("ReadFile"), fileName + QStringLiteral(": ") + file.errorString());
        if (errorMessage) *errorMessage = UnableToOpenMessage(fileName);
        return false;
    }
    return true;
}

bool TScriptDocument::LoadFromFile(const QString& fileName, const TLoadProgress& progress, QString* errorMessage) {
    LogFileAdd(QStringLiteral("LoadFromFile"), fileName);
    // Read whole before anything changes: a failed load keeps the script as it was.
    CaptionScript scratch;
    if (!ReadFile(fileName, scratch, progress, errorMessage)) return false;
    FScript.TakeTable(scratch);
    AddFileToReopenList(fileName);
    FScript.CheckCaptions();
    // A loaded script starts without history and without changes.
    FScript.ResetUndo();
    return true;
}

bool TScriptDocument::InsertCaptions(const QString& fileName, int row, const TLoadProgress& progress,
                                     QString* errorMessage) {
    LogFileAdd(QStringLiteral("InsertCaptions1Click"), fileName);
    CaptionScript scratch;
    if (!ReadFile(fileName, scratch, progress, errorMessage)) return false;
    FScript.SetChanged(true);
    FScript.AddToUndo();
    FScript.InsertLinesFrom(scratch, row);
    FScript.CheckCaptions();
    return true;
}

QString TScriptDocument::ReplacedCharactersMessage(const QString& fileName, qsizetype count, int row) {
    const QString where =
        row <= 0 ? QStringLiteral("the column headings") : QStringLiteral("line %1").arg(row);
    return QStringLiteral("%1 character(s) that a script file cannot hold were saved as \"?\" or a similar "
                          "character in \"%2\"; the first is in %3.")
        .arg(count)
        .arg(fileName, where);
}

bool TScriptDocument::SaveToFile(const QString& fileName, QString* errorMessage) {
    return WriteFile(fileName, errorMessage, true);
}

bool TScriptDocument::WriteFile(const QString& fileName, QString* errorMessage, bool reportReplacements,
                                const std::function<void()>& beforeReplace) {
    LogFileAdd(QStringLiteral("SaveToFile"), fileName);
    QSaveFile file(fileName);
    ScriptFile::TSaveReport report;
    // Unbuffered: the script is written in large blocks already, and a write the disk refuses
    // then fails at once with its reason, rather than later in a flush that loses it.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok) ok = ScriptFile::SaveToStream(FScript, file, &report);
    // Everything is written (a full disk has said so by now) before the new file takes its place.
    if (ok && beforeReplace) {
        ok = file.flush();
        if (ok) beforeReplace();
    }
    if (ok) ok = file.commit();
    // The reason is taken before the attempt is cancelled, which puts its own text in its place.
    const QString why = ok ? QString() : file.errorString();
    if (!ok && file.isOpen()) file.cancelWriting();
    if (!ok) {
        ApplicationEvents1Exception(QStringLiteral("Cannot save \"%1\": %2").arg(fileName, why));
        if (errorMessage) *errorMessage = QStringLiteral("Unable to save file \"%1\": %2").arg(fileName, why);
        return false;
    }
    AddFileToReopenList(fileName);
    if (reportReplacements && report.ReplacedCharacters > 0)
        emit noticeRaised(ReplacedCharactersMessage(fileName, report.ReplacedCharacters, report.FirstRow));
    return true;
}

bool TScriptDocument::Save(QString* errorMessage) {
    LogFileAdd(QStringLiteral("Save"), FSaveFileName);
    const QString target = FSaveFileName;
    if (target.isEmpty()) {
        if (errorMessage) *errorMessage = QStringLiteral("No file name to save to");
        return false;
    }
    // Keep the file being written over, unless an older copy is kept already. The target is
    // copied rather than renamed, so that it stays in place until the new script is complete.
    const QString copy = SaveOverCopyName(target);
    if (QFileInfo::exists(target) && !QFileInfo::exists(copy)) QFile::copy(target, copy);
    if (!SaveToFile(target, errorMessage)) return false;
    FScript.SetChanged(false);
    return true;
}

bool TScriptDocument::TimedBackup(bool showMode, QString* errorMessage) {
    LogFileAdd(QStringLiteral("Timer1Timer"));
    if (showMode) return true;
    QString saveError;
    const bool saved = Save(&saveError);
    // The numbered backup is written even when Save failed: it may be the only copy left.
    QString backupError;
    const bool backedUp = WriteNumberedBackup(&backupError);
    if (saved && backedUp) return true;
    if (errorMessage) {
        if (saved)
            *errorMessage = backupError;
        else if (backedUp)
            *errorMessage =
                saveError + QStringLiteral("\nThe script was backed up to \"%1\".").arg(BackupFileName(0));
        else
            *errorMessage = saveError + QLatin1Char('\n') + backupError;
    }
    return false;
}

bool TScriptDocument::WriteNumberedBackup(QString* errorMessage) {
    QDir().mkpath(FBackupFolder);
    // A stale backup 11 (left by a failed delete) would block every rename below and let the
    // new backup 0 overwrite the newest one; clear it first.
    QFile::remove(BackupFileName(kBackupCount));
    // The older backups move up one number only once the new backup has been written whole: a
    // backup that cannot be written (a full disk) leaves them all where they were, instead of
    // pushing the oldest out each time until none is left.
    const auto rotate = [this] {
        for (int n = kBackupCount - 1; n >= 0; --n)
            if (QFileInfo::exists(BackupFileName(n))) QFile::rename(BackupFileName(n), BackupFileName(n + 1));
    };
    // The same script as the save just made: its replaced characters were reported there.
    const bool ok = WriteFile(BackupFileName(0), errorMessage, false, rotate);
    if (ok) QFile::remove(BackupFileName(kBackupCount));
    return ok;
}

bool TScriptDocument::BackupUnsavedChanges(QString* errorMessage) {
    if (!FScript.Changed()) return true;
    QString error;
    if (!WriteNumberedBackup(&error)) {
        LogFileAdd(QStringLiteral("BackupUnsavedChanges"), QStringLiteral("backup failed: ") + error);
        if (errorMessage) *errorMessage = error;
        return false;
    }
    LogFileAdd(QStringLiteral("BackupUnsavedChanges"),
               QStringLiteral("unsaved changes backed up to ") + BackupFileName(0));
    return true;
}

int ConvertScriptFile(const QString& in, const QString& out, QString* errorMessage) {
    if (SubtitleFile::IsSubtitleFileName(in) || SubtitleFile::IsSubtitleFileName(out))
        return ConvertSubtitleFile(in, out, errorMessage);
    if (IsTextOrSpreadsheetConversion(in, out)) return ConvertTextOrSpreadsheet(in, out, errorMessage);
    CaptionScript script;
    QStringList noReopenList; // a conversion leaves the user's recent files alone
    TScriptDocument document(script, noReopenList);
    QString error;
    if (!QFileInfo(in).isFile() || !document.LoadFromFile(in, {}, &error)) {
        if (errorMessage) *errorMessage = error.isEmpty() ? TScriptDocument::UnableToOpenMessage(in) : error;
        return 2;
    }
    if (!document.SaveToFile(out, &error)) {
        if (errorMessage) *errorMessage = error;
        return 3;
    }
    return 0;
}
