#include "script/CaptionScript.h"
#include "show/CaptionTiming.h"
#include "show/CueNavigation.h"
#include "support/Clock.h"

#include <QRandomGenerator>
#include <QtTest>

#include <optional>

// Drives the navigation on a manual clock and records which lines were displayed, and when.
class Rig {
public:
    CaptionScript Script;
    TManualClock Clock{1000};
    TCueNavigation Nav{Script, Clock, false};
    bool ShowMode = true;
    bool UseRowNumber = false;
    QList<int> Shown;
    QList<qint64> ShownAt;
    QList<int> Broadcast;

    explicit Rig(const QList<QStringList>& lines) {
        std::vector<QStringList> rows{CaptionScript::FixedHeaders()};
        for (const QStringList& l : lines) rows.push_back(l);
        Script.ReplaceAll(std::move(rows), 7);
        Nav.SetIsShowMode([this] { return ShowMode; });
        Nav.SetDisplayCaption([this] {
            Shown << Script.CurrentRow();
            ShownAt << Clock.NowMs();
        });
        Nav.SetBroadcastCue([this](int row) { Broadcast << row; });
    }
    // Advances the clock in 10 ms steps, running the show timer's first half and the timers.
    void Run(qint64 ms) {
        for (qint64 t = 0; t < ms; t += 10) {
            Clock.Advance(10);
            Nav.AutoRunStep();
            Nav.PollTimers();
        }
    }
    // As in the program: the timers fire on the millisecond, the show timer ticks every
    // TickMs at its own phase.
    void RunShowTimer(qint64 ms, qint64 tickMs, qint64 phase) {
        for (qint64 t = 0; t < ms; ++t) {
            Clock.Advance(1);
            Nav.PollTimers();
            if (Clock.NowMs() % tickMs == phase) Nav.AutoRunStep();
        }
    }
};

// A numbered caption line: Line, CUE, Justification, Bright, Speed, Timing, Caption.
static QStringList L(const QString& line, const QString& caption, const QString& cue = {}, const QString& timing = {}) {
    return {line, cue, "Left", "100", "35", timing, caption};
}
static QStringList Marker(const QString& word) { return {"", "", "", "0", "0", "", word}; }

class TestCueNavigation : public QObject {
    Q_OBJECT
private slots:
    void twoPressesWithin100msSendOneLine() {
        Rig r({L("1", "a"), L("2", "b"), L("3", "c")});
        QVERIFY(r.Nav.ShowNextAction());
        r.Clock.Advance(99);
        QVERIFY(!r.Nav.ShowNextAction()); // the key goes on to the grid
        r.Clock.Advance(1);
        QVERIFY(r.Nav.ShowNextAction());
        QCOMPARE(r.Shown, QList<int>({1, 2}));
        QCOMPARE(r.Broadcast, QList<int>({2, 3}));
    }

    void nothingInEditModeOrWhileQuickTextHasTheFocus() {
        Rig r({L("1", "a"), L("2", "b")});
        r.ShowMode = false;
        QVERIFY(!r.Nav.ShowNextAction());
        r.ShowMode = true;
        r.Nav.SetQuickTextFocused(true);
        QVERIFY(!r.Nav.ShowNextAction());
        QVERIFY(r.Shown.isEmpty());
        QCOMPARE(r.Script.CurrentRow(), 1);
    }

    void commentLinesAreSkippedAndNeverSent() {
        Rig r({L("1", "CO: lights"), L("2", "CO: more"), L("3", "shown"), L("4", "CO: x"), L("5", "next")});
        r.Nav.ShowNextAction();
        QCOMPARE(r.Shown, QList<int>({3}));
        QCOMPARE(r.Script.CurrentRow(), 5); // the comment after it is stepped over too
    }

    void markersOnTheLastLine() {
        Rig start({L("1", "a"), Marker("START AUTO")});
        start.Script.SetCurrentRow(2);
        start.Nav.ShowNextAction();
        QVERIFY(start.Shown.isEmpty());
        QVERIFY(!start.Nav.AutoRunning());
        QCOMPARE(start.Script.CurrentRow(), 2);

        Rig stop({L("1", "a"), Marker("STOP AUTO")});
        stop.Script.SetCurrentRow(2);
        stop.Nav.ShowNextAction();
        QCOMPARE(stop.Shown, QList<int>({2})); // sent like a caption line
    }

    void continuationLinesFollow100msApart() {
        Rig r({L("1", "a"), L("2", "b"), L("3", "c"), L("4", "four"), L("", "five"), L("", "six"), L("7", "seven"),
               L("8", "end")});
        r.Script.SetCurrentRow(4);
        r.Nav.ShowNextAction();
        r.Run(1000);
        QCOMPARE(r.Shown, QList<int>({4, 5, 6}));
        QCOMPARE(r.ShownAt.at(1) - r.ShownAt.at(0), 100);
        QCOMPARE(r.ShownAt.at(2) - r.ShownAt.at(1), 100);
        QCOMPARE(r.Script.CurrentRow(), 7);
    }

    void theLastLineIsNeverSentAsAContinuation() {
        Rig r({L("1", "a"), L("", "b")});
        r.Nav.ShowNextAction();
        r.Run(500);
        QCOMPARE(r.Shown, QList<int>({1}));
        QCOMPARE(r.Script.CurrentRow(), 2);
    }

    void anAutomaticRunKeepsItsTimingsWithoutDrift() {
        Rig r({L("1", "before"), Marker("START AUTO"), L("2", "a", {}, "   2.500"), L("3", "b"),
               L("4", "c", {}, "   0.750"), Marker("STOP AUTO"), L("5", "after")});
        r.Script.SetCurrentRow(2);
        r.Nav.ShowNextAction(); // START AUTO: nothing sent, the run starts now
        QVERIFY(r.Nav.AutoRunning());
        const qint64 start = r.Clock.NowMs();
        r.Run(6000);
        QCOMPARE(r.Shown, QList<int>({3, 4, 5}));
        // Each line stays up for its own timing: 2.5 s, 1 s (empty) and 0.75 s.
        QCOMPARE(r.ShownAt.at(1) - r.ShownAt.at(0), 2500);
        QCOMPARE(r.ShownAt.at(2) - r.ShownAt.at(1), 1000);
        // The first line goes as soon as the repeat guard of the START AUTO press opens.
        QVERIFY(r.ShownAt.at(0) - start <= TCueNavigation::kRepeatGuardMs + 10);
        QVERIFY(!r.Nav.AutoRunning()); // stopped at the STOP AUTO marker, which is not shown
        QCOMPARE(r.Script.CurrentRow(), 7);
        QCOMPARE(r.Nav.NextStepTime(), TCueNavigation::kStopped);
    }

    void aLongTimingHoldsTheLine() {
        Rig r({Marker("START AUTO"), L("1", "long", {}, "  75.000"), L("2", "next"), L("3", "end")});
        r.Nav.ShowNextAction();
        r.Run(200);
        QCOMPARE(r.Shown, QList<int>({2}));
        r.Run(r.ShownAt.at(0) + 74990 - r.Clock.NowMs());
        QCOMPARE(r.Shown, QList<int>({2}));
        r.Run(20);
        QCOMPARE(r.Shown, QList<int>({2, 3}));
        QCOMPARE(r.ShownAt.at(1) - r.ShownAt.at(0), 75000);
    }

    void theOperatorMayStepDuringARunWithoutMovingItsSchedule() {
        Rig r({Marker("START AUTO"), L("1", "a", {}, "   2.000"), L("2", "b", {}, "   2.000"), L("3", "c"),
               L("4", "d")});
        r.Nav.ShowNextAction();
        r.Run(200);
        const qint64 due = r.Nav.NextStepTime();
        r.Clock.Advance(500);
        r.Nav.ShowNextAction();
        QCOMPARE(r.Nav.NextStepTime(), due);
        QCOMPARE(r.Shown, QList<int>({2, 3}));
    }

    // A passage recorded with caption timing, continuation lines included, replays with every
    // line up for its recorded time: the run paces the continuation lines itself.
    void aRecordedPassageWithContinuationLinesReplaysAtItsTimings() {
        Rig r({L("1", "one"), L("2", "two"), L("", "two more"), L("3", "three"), L("", "three more"),
               L("", "three end"), L("4", "four"), L("5", "five"), L("6", "after")});
        TCaptionTiming timing(r.Script, r.Clock);
        r.Nav.SetDisplayCaption([&] {
            timing.CommitCaptionTiming();
            r.Shown << r.Script.CurrentRow();
            r.ShownAt << r.Clock.NowMs();
        });
        // Record: START AUTO goes in above line 1; the operator steps by hand, the continuation
        // lines follow 100 ms apart.
        timing.StartTimingClick();
        const QList<qint64> gaps{1500, 2000, 1800, 1200};
        for (const qint64 gap : gaps) {
            QVERIFY(r.Nav.ShowNextAction());
            r.Run(gap);
        }
        QVERIFY(r.Nav.ShowNextAction()); // five
        timing.StopTimingClick(QStringLiteral("passage"));
        QVERIFY(r.Nav.NextStepTime() == TCueNavigation::kStopped);
        // The recorded passage: START AUTO, one .. five, STOP AUTO.
        QVERIFY(r.Script.IsAutoStart(1));
        QVERIFY(r.Script.IsAutoStop(10));
        QList<qint64> recorded;
        for (int row = 2; row <= 8; ++row)
            recorded << TCueNavigation::TimingStepMs(r.Script.Cell(CaptionScript::ColTiming, row));
        QCOMPARE(recorded, QList<qint64>({1500, 100, 1900, 100, 100, 1600, 1200}));

        // Replay: Right on START AUTO starts the run; the show timer ticks every 100 ms, at
        // every phase against the press.
        std::vector<QStringList> recordedScript;
        for (int row = 0; row < r.Script.RowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < r.Script.ColCount(); ++col)
                cells << r.Script.Cell(col, row);
            recordedScript.push_back(cells);
        }
        for (qint64 phase = 0; phase < 100; phase += 7) {
            r.Script.ReplaceAll(std::vector<QStringList>(recordedScript), r.Script.ColCount());
            r.Shown.clear();
            r.ShownAt.clear();
            r.Clock.Advance(5000);
            r.Script.SetCurrentRow(1);
            QVERIFY(r.Nav.ShowNextAction());
            r.RunShowTimer(12000, 100, phase);
            const QString where = QStringLiteral("phase %1: ").arg(phase);
            QVERIFY2(r.Shown == QList<int>({2, 3, 4, 5, 6, 7, 8, 9}), qPrintable(where));
            QVERIFY(!r.Nav.AutoRunning());
            // Each line is up for its recorded time, within one show-timer tick, without drift.
            qint64 due = r.ShownAt.at(0);
            for (int i = 0; i < recorded.size(); ++i) {
                due += recorded.at(i);
                const qint64 late = r.ShownAt.at(i + 1) - due;
                QVERIFY2(late >= 0 && late <= 100,
                         qPrintable(where + QStringLiteral("line %1 is %2 ms late").arg(i + 1).arg(late)));
            }
        }
    }

    // The operator's Right just before a step is due stands in for that step: one line, not
    // two, and the run goes on from the due time.
    void anOperatorPressJustBeforeADueStepIsNotADoubleStep() {
        Rig r({Marker("START AUTO"), L("1", "a", {}, "   2.000"), L("2", "b", {}, "   3.000"),
               L("3", "c", {}, "   1.000"), L("4", "d"), L("5", "e")});
        r.Nav.ShowNextAction();
        r.Run(200);
        QCOMPARE(r.Shown, QList<int>({2}));
        const qint64 due = r.Nav.NextStepTime();
        r.Run(due - 60 - r.Clock.NowMs());
        QVERIFY(r.Nav.ShowNextAction()); // b, by hand, 60 ms early
        r.Run(1000);
        QCOMPARE(r.Shown, QList<int>({2, 3}));      // the run did not send c straight after b
        QCOMPARE(r.Nav.NextStepTime(), due + 3000); // b's own time from the due time
        r.Run(2100);
        QCOMPARE(r.Shown, QList<int>({2, 3, 4}));
        QCOMPARE(r.ShownAt.at(2), due + 3000 + 10);
    }

    // Random timings (short ones included) and random presses on a show timer whose ticks
    // come 10 to 100 ms apart, against a model of the run's rules written over the passage's
    // lines: the run steps at due times that advance by the timing of the line each step
    // took; a line sent by hand from 100 ms before a due time is that step's line; the repeat
    // guard holds any source for 100 ms; the first step waits for the START AUTO press's guard.
    void theRunScheduleMatchesAModel() {
        for (quint32 seed = 1; seed <= 400; ++seed) {
            QRandomGenerator rng(seed);
            const int n = 3 + rng.bounded(10);
            QList<qint64> stepMs;
            QList<QStringList> lines{Marker("START AUTO")};
            for (int i = 0; i < n; ++i) {
                static const int kShort[] = {0, 20, 50, 99, 100, 101, 150};
                const int ms = rng.bounded(3) == 0 ? kShort[rng.bounded(7)] : 200 + rng.bounded(2800);
                const QString cell = ms == 0 ? (rng.bounded(2) ? QString() : QStringLiteral("0"))
                                             : QString::asprintf("%8.3f", ms / 1000.0);
                const bool continuation = rng.bounded(3) == 0;
                lines << L(continuation ? QString() : QString::number(i + 1),
                           QStringLiteral("line %1").arg(i), {}, cell);
                stepMs << (ms == 0 ? 1000 : ms);
            }
            lines << Marker("STOP AUTO") << L("90", "after") << L("91", "end");
            Rig r(lines);

            // The model's state.
            struct TSend {
                int Line;
                qint64 At;
            };
            QList<TSend> expected;
            qint64 start = r.Clock.NowMs();
            qint64 guard = start + TCueNavigation::kRepeatGuardMs;
            qint64 due = start;
            bool waitsForStartGuard = true;
            int next = 0; // passage line to send next; n: the STOP AUTO marker
            bool stopped = false;
            std::optional<TSend> byHand; // the last line sent by hand, not yet taken by a step

            QVERIFY(r.Nav.ShowNextAction()); // START AUTO
            qint64 t = start;
            for (int events = 0; !stopped && events < 2000; ++events) {
                const qint64 gap = 10 + rng.bounded(91);
                if (rng.bounded(6) == 0) {
                    // A press between two ticks.
                    const qint64 at = t + 1 + rng.bounded(int(gap - 1));
                    r.Clock.Set(at);
                    const bool used = r.Nav.ShowNextAction();
                    QVERIFY2(used == (at >= guard),
                             qPrintable(QStringLiteral("seed %1: press at %2").arg(seed).arg(at)));
                    if (at >= guard) {
                        guard = at + TCueNavigation::kRepeatGuardMs;
                        waitsForStartGuard = false;
                        if (next < n) {
                            expected.append({next, at});
                            byHand = TSend{next, at};
                            ++next;
                        } else {
                            stopped = true; // Right on STOP AUTO ends the run
                        }
                    }
                }
                t += gap;
                r.Clock.Set(t);
                r.Nav.AutoRunStep();
                r.Nav.PollTimers();
                if (stopped || t <= due) continue;
                if (next == n) {
                    stopped = true;
                    continue;
                }
                if (byHand && byHand->At >= due - TCueNavigation::kRepeatGuardMs) {
                    due += stepMs.at(byHand->Line);
                    byHand.reset();
                    continue;
                }
                if (t < guard) {
                    if (waitsForStartGuard) due = guard;
                    continue;
                }
                expected.append({next, t});
                guard = t + TCueNavigation::kRepeatGuardMs;
                waitsForStartGuard = false;
                byHand.reset();
                due += stepMs.at(next);
                ++next;
            }
            const QString where = QStringLiteral("seed %1").arg(seed);
            QVERIFY2(stopped, qPrintable(where));
            QVERIFY2(!r.Nav.AutoRunning(), qPrintable(where));
            QList<int> expectedRows;
            QList<qint64> expectedTimes;
            for (const TSend& send : expected) {
                expectedRows << send.Line + 2;
                expectedTimes << send.At;
            }
            QVERIFY2(r.Shown == expectedRows, qPrintable(where));
            QVERIFY2(r.ShownAt == expectedTimes, qPrintable(where));
        }
    }

    void hostileTimingCells_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<qint64>("stepMs");
        const qint64 day = qint64(TCueNavigation::kMaxTimingSeconds) * 1000;
        QTest::newRow("1e17") << "1e17" << day;
        QTest::newRow("1e308") << "1e308" << day;
        QTest::newRow("inf") << "inf" << day;
        QTest::newRow("int64 max") << "9223372036854775807" << day;
        QTest::newRow("many digits") << "99999999999999999999999999" << day;
        QTest::newRow("-1e17") << "-1e17" << qint64(1000);
        QTest::newRow("-inf") << "-inf" << qint64(1000);
        QTest::newRow("nan") << "nan" << qint64(1000);
        QTest::newRow("tiny") << "1e-300" << qint64(0);
        QTest::newRow("text") << "abc" << qint64(1000);
        QTest::newRow("a day and a bit") << "86400.5" << day;
        QTest::newRow("recorded") << "   2.346" << qint64(2346);
    }
    void hostileTimingCells() {
        QFETCH(QString, cell);
        QFETCH(qint64, stepMs);
        QCOMPARE(TCueNavigation::TimingStepMs(cell), stepMs);
        // In a run the line stays up for that long and the schedule does not overflow.
        Rig r({Marker("START AUTO"), L("1", "hostile", {}, cell), L("2", "next"), Marker("STOP AUTO"),
               L("3", "end")});
        r.Nav.ShowNextAction();
        // The run starts as the START AUTO press's guard opens; the line goes at the next tick.
        const qint64 start = r.Clock.NowMs() + TCueNavigation::kRepeatGuardMs;
        r.Run(110);
        QCOMPARE(r.Shown, QList<int>({2}));
        QCOMPARE(r.Nav.NextStepTime() - start, stepMs);
        if (stepMs >= 1000) {
            r.Run(880);
            QCOMPARE(r.Shown, QList<int>({2}));
        }
    }

    // A cue held back (by the repeat guard or the quick-text field) is not the last cue: the
    // desk's next frame with the same level acts.
    void aCueHeldBackIsTriedAgain() {
        Rig r({L("1", "a", "5"), L("2", "b", "12"), L("3", "c"), L("4", "d", "7")});
        r.Nav.ShowNextAction(); // line 1 by hand
        r.Clock.Advance(40);
        r.Nav.ShowCueByNumber(0, 0, 12, false); // within the repeat guard
        QVERIFY(r.Nav.LastDmxCue() != 12);
        QCOMPARE(r.Shown, QList<int>({1}));
        r.Clock.Advance(100);
        r.Nav.ShowCueByNumber(0, 0, 12, false); // the desk's next frame
        QCOMPARE(r.Shown, QList<int>({1, 2}));
        QCOMPARE(r.Nav.LastDmxCue(), 12);

        r.Clock.Advance(200);
        r.Nav.SetQuickTextFocused(true);
        r.Nav.ShowCueByNumber(0, 0, 7, false);
        QCOMPARE(r.Shown, QList<int>({1, 2}));
        QCOMPARE(r.Nav.LastDmxCue(), 12);
        r.Nav.SetQuickTextFocused(false);
        r.Clock.Advance(200);
        r.Nav.ShowCueByNumber(0, 0, 7, false);
        QCOMPARE(r.Shown, QList<int>({1, 2, 4}));
        QCOMPARE(r.Nav.LastDmxCue(), 7);

        // The same with row numbers.
        r.Nav.ShowCueByNumber(0, 0, 3, true); // within the guard
        QCOMPARE(r.Nav.LastDmxCue(), 7);
        r.Clock.Advance(100);
        r.Nav.ShowCueByNumber(0, 0, 3, true);
        QCOMPARE(r.Shown, QList<int>({1, 2, 4, 3}));
        QCOMPARE(r.Nav.LastDmxCue(), 3);
    }

    void cueNumbers() {
        Rig r({L("1", "a", "5"), L("2", "b", "12"), L("3", "c", "12"), L("4", "d", "012"), L("5", "e")});
        r.Nav.ShowCueByNumber(0, 0, 12, r.UseRowNumber);
        QCOMPARE(r.Shown, QList<int>({2})); // the first of two lines with CUE 12
        r.Clock.Advance(200);
        r.Nav.ShowCueByNumber(0, 0, 12, r.UseRowNumber); // the same cue again: once only
        QCOMPARE(r.Shown, QList<int>({2}));
        r.Nav.ShowCueByNumber(0, 0, 99, r.UseRowNumber); // no such cue: nothing changes
        QCOMPARE(r.Nav.LastDmxCue(), 12);
        r.Nav.ShowCueByNumber(0, 0, 0, r.UseRowNumber);
        r.Nav.ShowCueByNumber(0, 0, -3, r.UseRowNumber);
        QCOMPARE(r.Shown, QList<int>({2}));
        r.Nav.EnterShowMode(); // forgets the last cue
        r.Nav.ShowCueByNumber(0, 0, 12, r.UseRowNumber);
        QCOMPARE(r.Shown, QList<int>({2, 2}));
    }

    void cueNumbersAsRowNumbers() {
        Rig r({L("1", "a"), L("2", "b"), L("3", "c")});
        r.UseRowNumber = true;
        r.Nav.ShowCueByNumber(0, 0, 4, r.UseRowNumber); // equal to the row count: nothing
        QVERIFY(r.Shown.isEmpty());
        r.Nav.ShowCueByNumber(0, 0, 3, r.UseRowNumber);
        QCOMPARE(r.Shown, QList<int>({3}));
    }

    void cuesInEditModeOnlyMoveTheSelection() {
        Rig r({L("1", "a", "7"), L("2", "b"), L("3", "c", "9")});
        r.ShowMode = false;
        r.Nav.ShowCueByNumber(0, 0, 9, r.UseRowNumber);
        QVERIFY(r.Shown.isEmpty());
        QCOMPARE(r.Script.CurrentRow(), 3);
    }

    void autoSendRepeatsFromTheTop() {
        Rig r({L("1", "a"), L("2", "b"), L("3", "c")});
        r.Nav.SetAutoSend(true);
        r.Run(5005);
        QCOMPARE(r.Shown, QList<int>({1, 2, 1, 2, 1}));
        r.Nav.EnterEditMode();
        QVERIFY(!r.Nav.AutoSend());
        r.Run(2000);
        QCOMPARE(r.Shown.size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestCueNavigation)
#include "tst_cuenavigation.moc"
