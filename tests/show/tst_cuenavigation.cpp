#include "script/CaptionScript.h"
#include "show/CueNavigation.h"
#include "support/Clock.h"

#include <QtTest>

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
