/*
 * Writes the process's diagnostic log as one tab-separated line per entry, collapsing runs of
 * identical entries into one count line. The free functions route to whichever TLog is installed
 * and do nothing when none is.
 */
#include "support/Log.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTime>

namespace {
// Not owned: this is the installed log, and a TLog clears it when destroyed so the free functions
// never reach a dead object.
TLog* gLog = nullptr;

// Entries are single lines: line breaks and tabs inside a field are written escaped.
QByteArray Field(const QString& text) {
    QString s = text;
    // Backslashes are doubled first, so a literal backslash followed by n stays distinct from an
    // escaped line break.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return s.toUtf8();
}
} // namespace

TLog::TLog(QString folder) : FFolder(std::move(folder)) {}

TLog::~TLog() {
    if (gLog == this) gLog = nullptr;
    Close();
}

QString TLog::DefaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Lumivanta Captioning");
}

QString TLog::LogPath() const { return FFolder + QStringLiteral("/LumivantaCapLog.txt"); }

QString TLog::PreviousLogPath() const { return LogPath() + QLatin1Char('~'); }

void TLog::LogFileInitialise() {
    // Closing first writes any pending repeat count into the old file before it is renamed.
    Close();
    QDir().mkpath(FFolder);
    const QString previous = PreviousLogPath();
    // The old previous log is removed first because QFile::rename does not replace an existing
    // file.
    if (QFile::exists(previous)) QFile::remove(previous);
    if (QFile::exists(LogPath())) QFile::rename(LogPath(), previous);
    FFile.setFileName(LogPath());
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        // No log for this run; the program goes on.
        FFile.setFileName(QString());
    }
}

void TLog::LogFileAdd(const QString& time, const QString& description, const QString& data) {
    if (!FFile.isOpen()) return;
    // Example: A, A, A, B writes A; on B it writes a "Previous entry repeated" line with "2
    // times", stamped with the third A's time, and then writes B.
    if (FHaveLast && description == FLastDescription && data == FLastData) {
        ++FRepeats;
        FRepeatTime = time;
        return;
    }
    Flush();
    WriteEntry(time, description, data);
    FHaveLast = true;
    FLastDescription = description;
    FLastData = data;
}

void TLog::Flush() {
    if (FRepeats > 0 && FFile.isOpen())
        WriteEntry(FRepeatTime, kRepeatedDescription, QStringLiteral("%1 times").arg(FRepeats));
    FRepeats = 0;
    // Clearing FHaveLast means the next entry is written in full even if it equals the last one.
    FHaveLast = false;
}

void TLog::WriteEntry(const QString& time, const QString& description, const QString& data) {
    QByteArray line;
    line.reserve(32 + description.size() + data.size());
    line += Field(time);
    line += '\t';
    line += Field(description);
    line += '\t';
    line += Field(data);
    line += '\n';
    FFile.write(line); // unbuffered: reaches the file at once
}

void TLog::Close() {
    Flush();
    if (FFile.isOpen()) FFile.close();
}

void InstallLog(TLog* log) { gLog = log; }

TLog* InstalledLog() { return gLog; }

QString LogTimeNow() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

void LogFileAdd(const QString& description, const QString& data) {
    if (gLog) gLog->LogFileAdd(LogTimeNow(), description, data);
}

void ApplicationEvents1Exception(const QString& message) {
    LogFileAdd(QStringLiteral("EXCEPTION********************"), message);
}

void ApplicationEvents1Exception(const std::exception& e) {
    ApplicationEvents1Exception(QString::fromLocal8Bit(e.what()));
}
