/*
 * Records how long each caption line stays shown during a live run and builds a timing report
 * afterwards. The expected order is StartTimingClick, then CommitCaptionTiming at each line
 * change, then StopTimingClick. Start inserts a START AUTO marker and, if the header row lacks
 * one, a Timing column. Each commit writes the time since the previous commit into the row above
 * the current one. Stop inserts STOP AUTO and lists every row that has a Timing.
 */
#include "show/CaptionTiming.h"

#include "script/CaptionScript.h"
#include "support/Clock.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <QLocale>

TCaptionTiming::TCaptionTiming(CaptionScript& script, const TClock& clock, QObject* parent)
    : QObject(parent), FScript(script), FClock(clock) {}

QString TCaptionTiming::FormatSeconds(qint64 ms) {
    // Seconds with three decimals, right-aligned to width 8; for example, 1234 ms gives "
    // 1.234".
    return QString::asprintf("%8.3f", double(ms) / 1000.0);
}

void TCaptionTiming::InsertMarker(const QString& marker) {
    const int row = FScript.CurrentRow();
    FScript.InsertRows(row, 1);
    FScript.SetCell(CaptionScript::ColCaption, row, marker);
    FScript.SetCell(CaptionScript::ColBright, row, QStringLiteral("0"));
    FScript.SetCell(CaptionScript::ColSpeed, row, QStringLiteral("0"));
    // Moves the current row past the marker, so the next caption follows it.
    FScript.SetCurrentRow(row + 1);
    FScript.SetChanged(true);
}

void TCaptionTiming::StartTimingClick() {
    LogFileAdd(QStringLiteral("StartTimingClick"));
    // The marker line (and the Timing column) can be undone.
    FScript.SetChanged(true);
    FScript.AddToUndo();
    // The column is added only when row 0 lacks the "Timing" header, so repeated starts do not add
    // more columns.
    if (FScript.Cell(CaptionScript::ColTiming, 0) != QLatin1String("Timing")) {
        FScript.InsertColumn(CaptionScript::ColTiming);
        FScript.SetCell(CaptionScript::ColTiming, 0, QStringLiteral("Timing"));
    }
    FLineStartMs = FClock.NowMs();
    InsertMarker(QStringLiteral("START AUTO"));
    FRecording = true;
    // The first commit after a start writes nothing; it only starts timing the first line.
    FLinePending = false;
    emit recordingChanged(true);
}

void TCaptionTiming::CommitCaptionTiming() {
    const qint64 now = FClock.NowMs();
    if (FRecording && FLinePending) {
        // The line shown since the last commit sits just above the current row; row 0 is the
        // header and is never written.
        const int row = FScript.CurrentRow() - 1;
        if (row >= 1) {
            FScript.SetCell(CaptionScript::ColTiming, row, FormatSeconds(now - FLineStartMs));
            FScript.SetChanged(true);
        }
    }
    FLineStartMs = now;
    FLinePending = true;
}

QString TCaptionTiming::TimingLabelText() const { return FormatSeconds(FClock.NowMs() - FLineStartMs); }

QStringList TCaptionTiming::StopTimingClick(const QString& scriptName, const QDateTime& now) {
    LogFileAdd(QStringLiteral("StopTimingClick"));
    FRecording = false;
    emit recordingChanged(false);
    FScript.SetChanged(true);
    FScript.AddToUndo();
    InsertMarker(QStringLiteral("STOP AUTO"));

    const QLocale locale;
    QStringList report;
    report << QStringLiteral("Velantide Timed output - ") + locale.toString(now.date(), QLocale::ShortFormat) +
                  QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat);
    report << QStringLiteral("Filename: ") + scriptName;
    report << QStringLiteral("Line Number, Caption, Timing (seconds from start)");
    for (int row = 0; row < FScript.RowCount(); ++row) {
        const QString& timing = FScript.Cell(CaptionScript::ColTiming, row);
        if (timing.isEmpty()) continue;
        // The caption is a quoted CSV field: a double quote inside it is doubled.
        QString caption = FScript.Cell(CaptionScript::ColCaption, row);
        caption.replace(QLatin1Char('"'), QLatin1String("\"\""));
        // The row index serves as the line number; for example, a caption He said "hi" becomes "He
        // said ""hi""".
        report << QStringLiteral("%1, \"%2\", %3").arg(row).arg(caption, timing);
    }
    return report;
}

QByteArray TCaptionTiming::ReportFileBytes(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        // Each report line goes through Cp1252::EncodeAppend and ends with CR LF.
        Cp1252::EncodeAppend(line, bytes);
        bytes += "\r\n";
    }
    return bytes;
}
