#pragma once
// The diagnostic log: one file per run in "<app data>/Lumivanta Captioning/LumivantaCapLog.txt",
// the previous run's log kept beside it with "~" appended. Each entry is written as one line,
// "time<TAB>description<TAB>data", in UTF-8, and flushed at once so that a crash keeps it.
//
// The log is process-wide: there is one per run, and every operation reports to it through
// LogFileAdd. main() installs the program's log; tests install one in a temporary folder or
// none (then entries are discarded).

#include <QFile>
#include <QString>

#include <exception>

class TLog {
public:
    // Folder: where the log lives; default is DefaultFolder().
    explicit TLog(QString folder = DefaultFolder());
    ~TLog();
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;

    static QString DefaultFolder();
    QString LogPath() const;
    QString PreviousLogPath() const;

    // Closes the current log, keeps it as the previous log and starts a new, empty one.
    // Failures leave the program running without a log file.
    void LogFileInitialise();
    // An entry identical to the one before it (same description and data) is not written
    // again: the run is counted, and one entry saying how many more times it came follows
    // when a different entry arrives, on Flush and on Close. A show's timers and a lighting
    // desk repeat the same entry many times a second.
    void LogFileAdd(const QString& time, const QString& description, const QString& data);
    // Writes the count of a pending run of repeated entries.
    void Flush();
    // Closes the file (for copying or attaching it); entries are dropped until the next
    // LogFileInitialise.
    void Close();

    static inline const QString kRepeatedDescription = QStringLiteral("Previous entry repeated");
    bool IsOpen() const { return FFile.isOpen(); }

private:
    void WriteEntry(const QString& time, const QString& description, const QString& data);

    QString FFolder;
    QFile FFile;
    // The last entry written and how many identical ones have come since, the last at FRepeatTime.
    bool FHaveLast = false;
    QString FLastDescription;
    QString FLastData;
    qint64 FRepeats = 0;
    QString FRepeatTime;
};

// Makes Log the process's log (nullptr: entries are discarded). The caller keeps ownership.
void InstallLog(TLog* log);
TLog* InstalledLog();

// The current time in the long time format used for entries ("14:23:05").
QString LogTimeNow();

// Reports one entry to the installed log with the current time.
void LogFileAdd(const QString& description, const QString& data = QString());

// Records an error that escaped an operation: "EXCEPTION********************" with its message.
void ApplicationEvents1Exception(const QString& message);
void ApplicationEvents1Exception(const std::exception& e);

// Runs Fn; an exception that escapes it is recorded and swallowed, so only the failed
// operation is abandoned. Returns false when Fn threw. Used at the core's own dispatch points
// (socket and timer handlers) the same way the application's event filter guards widgets.
template <typename Fn>
bool GuardedCall(Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        ApplicationEvents1Exception(e);
    } catch (...) {
        ApplicationEvents1Exception(QStringLiteral("unknown error"));
    }
    return false;
}
