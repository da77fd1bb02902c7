#include "script/CaptionScript.h"
#include "show/CaptionTiming.h"
#include "support/Clock.h"

#include <QtTest>

class TestCaptionTiming : public QObject {
    Q_OBJECT

    static void Fill(CaptionScript& s, int lines) {
        std::vector<QStringList> rows{CaptionScript::FixedHeaders()};
        for (int i = 1; i <= lines; ++i)
            rows.push_back({QString::number(i), "", "Left", "100", "35", "", QString("line %1").arg(i)});
        s.ReplaceAll(std::move(rows), 7);
    }
    // What the display pipeline does: commit, then the show moves to the next line.
    static void Display(CaptionScript& s, TCaptionTiming& t) {
        t.CommitCaptionTiming();
        s.SetCurrentRow(s.CurrentRow() + 1);
    }

private slots:
    void durationsGoIntoTheRowAboveTheNewLine() {
        CaptionScript s;
        Fill(s, 5);
        TManualClock clock(5000);
        TCaptionTiming t(s, clock);
        t.StartTimingClick();
        QCOMPARE(s.Cell(6, 1), QString("START AUTO"));
        QCOMPARE(s.CurrentRow(), 2); // the line that was current
        clock.Advance(700);
        t.CommitCaptionTiming(); // first line displayed: nothing written
        for (int r = 1; r < s.RowCount(); ++r) QCOMPARE(s.Cell(5, r), QString());
        s.SetCurrentRow(3);
        clock.Advance(2346);
        t.CommitCaptionTiming(); // closes the line above row 3
        QCOMPARE(s.Cell(5, 2), QString("   2.346"));
        // A jump elsewhere still writes into the row above the newly displayed line.
        s.SetCurrentRow(6);
        clock.Advance(1000);
        t.CommitCaptionTiming();
        QCOMPARE(s.Cell(5, 5), QString("   1.000"));
        QCOMPARE(s.Cell(5, 3), QString());
        QCOMPARE(t.TimingLabelText(), QString("   0.000"));
        clock.Advance(12345);
        QCOMPARE(t.TimingLabelText(), QString("  12.345"));
    }

    void theTimingColumnIsAddedWhenMissing() {
        CaptionScript s;
        s.ReplaceAll({{"Line", "CUE", "Justification", "Bright", "Speed", "Notes", "Caption"},
                      {"1", "", "Left", "100", "35", "n", "one"}},
                     7);
        TManualClock clock;
        TCaptionTiming t(s, clock);
        t.StartTimingClick();
        QCOMPARE(s.ColCount(), 8);
        QCOMPARE(s.Cell(5, 0), QString("Timing"));
        QCOMPARE(s.Cell(6, 0), QString("Notes"));
    }

    void theReport() {
        CaptionScript s;
        Fill(s, 6);
        TManualClock clock;
        TCaptionTiming t(s, clock);
        s.SetCurrentRow(4);
        t.StartTimingClick(); // START AUTO is row 4, "line 4" moves to row 5
        s.SetCell(6, 5, "Hello there");
        t.CommitCaptionTiming();
        s.SetCurrentRow(6);
        clock.Advance(2346);
        t.CommitCaptionTiming();
        s.SetCell(6, 6, "Say \"when\"");
        s.SetCurrentRow(7);
        clock.Advance(500);
        t.CommitCaptionTiming();
        // The header carries the date in the short and the time in the long format of the
        // locale; a fixed one (British English) makes both known here.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const QStringList report =
            t.StopTimingClick("/shows/play.lvc", QDateTime(QDate(2026, 12, 5), QTime(19, 30, 5)));
        QLocale::setDefault(before);
        QCOMPARE(s.Cell(6, 7), QString("STOP AUTO"));
        QCOMPARE(s.CurrentRow(), 8);
        QCOMPARE(report.size(), 6);
        // Day before month, four-digit year; hours, minutes, seconds and the machine's time zone.
        const QString zone = QDateTime(QDate(2026, 12, 5), QTime(19, 30, 5)).timeZoneAbbreviation();
        QCOMPARE(report.at(0), QString("Velantide Timed output - 05/12/2026 19:30:05 ") + zone);
        QCOMPARE(report.at(1), QString("Filename: /shows/play.lvc"));
        QCOMPARE(report.at(2), QString("Line Number, Caption, Timing (seconds from start)"));
        QCOMPARE(report.at(3), QString("0, \"Caption\", Timing"));
        QCOMPARE(report.at(4), QString("5, \"Hello there\",    2.346"));
        // A quote inside a caption is doubled, so the report stays valid CSV.
        QCOMPARE(report.at(5), QString("6, \"Say \"\"when\"\"\",    0.500"));
        QCOMPARE(TCaptionTiming::ReportFileBytes({"a", QString::fromUtf8("\u00e9")}), QByteArray("a\r\n\xe9\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestCaptionTiming)
#include "tst_captiontiming.moc"
