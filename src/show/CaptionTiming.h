#pragma once
// Caption timing: while recording, every line displayed closes the previous line's on-screen
// time, written "%8.3f" seconds into the Timing column of the row above the newly displayed
// line. Start and Stop frame the recorded passage with START AUTO / STOP AUTO marker lines so
// that the automatic run can replay it, and Stop builds the timing report.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QStringList>

class CaptionScript;
class TClock;

class TCaptionTiming : public QObject {
    Q_OBJECT
public:
    TCaptionTiming(CaptionScript& script, const TClock& clock, QObject* parent = nullptr);

    bool Recording() const { return FRecording; }

    // "Start Timing": a Timing column at index 5 if the script has none, a START AUTO line
    // inserted at the current row (the current line moves below it and stays selected).
    void StartTimingClick();
    // Called first thing whenever a script line is displayed, in any mode.
    void CommitCaptionTiming();
    // "Stop Timing": a STOP AUTO line inserted at the current row. Returns the report lines.
    // ScriptName is printed in the report; Now is its date and time.
    QStringList StopTimingClick(const QString& scriptName, const QDateTime& now = QDateTime::currentDateTime());
    // The running clock's text: seconds since the line start, "%8.3f".
    QString TimingLabelText() const;

    // "%8.3f" of Ms milliseconds.
    static QString FormatSeconds(qint64 ms);
    // The report as a file: 8-bit text (Windows-1252), lines ending CR LF.
    static QByteArray ReportFileBytes(const QStringList& lines);

signals:
    void recordingChanged(bool recording);

private:
    void InsertMarker(const QString& marker);

    CaptionScript& FScript;
    const TClock& FClock;
    bool FRecording = false;
    bool FLinePending = false;
    qint64 FLineStartMs = 0;
};
