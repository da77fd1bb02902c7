#include "show/CueNavigation.h"

#include "script/CaptionScript.h"
#include "support/Log.h"

#include <cmath>

TCueNavigation::TCueNavigation(CaptionScript& script, const TClock& clock, bool realTimers, QObject* parent)
    : QObject(parent), FScript(script), FClock(clock), FResendTimer(clock, realTimers, this),
      FAutoSend(clock, realTimers, this) {
    connect(&FResendTimer, &TClockTimer::timeout, this, [this] { GuardedCall([this] { ResendTimerTimer(); }); });
    connect(&FAutoSend, &TClockTimer::timeout, this, [this] { GuardedCall([this] { Timer2Timer(); }); });
}

bool TCueNavigation::IsLastLine(int row) const { return row >= FScript.RowCount() - 1; }

void TCueNavigation::SkipComments() {
    while (FScript.IsComment(FScript.CurrentRow()) && !IsLastLine(FScript.CurrentRow()))
        FScript.SetCurrentRow(FScript.CurrentRow() + 1);
}

bool TCueNavigation::ShowNextAction() { return Step() == TStep::Used; }

TCueNavigation::TStep TCueNavigation::Step() {
    if (!FIsShowMode || !FIsShowMode()) return TStep::NotShowMode;
    const qint64 now = FClock.NowMs();
    if (now - FLastAccepted < kRepeatGuardMs) return TStep::Guarded;
    FLastAccepted = now;
    FLastAcceptedStartedRun = false;
    if (FQuickTextFocused) return TStep::QuickTextFocused; // the key belongs to the quick-text field
    if (FScript.RowCount() < 2) return TStep::Used;

    SkipComments();
    const int row = FScript.CurrentRow();
    if (FScript.IsAutoStart(row)) {
        if (!IsLastLine(row)) {
            FScript.SetCurrentRow(row + 1);
            FNextStep = now;
            FLastAcceptedStartedRun = true;
            FLastSentTaken = true; // lines sent before the run are none of its steps
        }
        return TStep::Used;
    }
    if (FScript.IsAutoStop(row) && !IsLastLine(row)) {
        FScript.SetCurrentRow(row + 1);
        FNextStep = kStopped;
        return TStep::Used;
    }
    if (FDisplayCaption) FDisplayCaption();
    FLastSentRow = row;
    FLastSentMs = now;
    FLastSentTaken = FRunStepping;
    if (!IsLastLine(row)) FScript.SetCurrentRow(row + 1);
    const int selected = FScript.CurrentRow();
    if (FBroadcastCue) FBroadcastCue(selected);
    emit centreRowRequested(selected);
    SkipComments();
    const int next = FScript.CurrentRow();
    // During an automatic run the run itself paces continuation lines by their recorded
    // timings; a resend as well would step twice.
    if (FScript.IsContinuationLine(next) && !FScript.IsComment(next) && !IsLastLine(next) && !AutoRunning())
        FResendTimer.Start(kResendMs, true);
    return TStep::Used;
}

void TCueNavigation::ResendTimerTimer() {
    FResendTimer.Stop();
    if (AutoRunning()) return; // the run sends the continuation line at its own time
    ShowNextAction();
}

void TCueNavigation::ShowCueByNumber(int dmxAct, int dmxScene, int dmxCue, bool useRowNumber) {
    Q_UNUSED(dmxAct);
    Q_UNUSED(dmxScene);
    LogFileAdd(QStringLiteral("ShowCueByNumber"), QString::number(dmxCue));
    if (dmxCue <= 0 || dmxCue == FLastDmxCue) return;
    if (!useRowNumber) {
        const int row = FScript.FindFirstRow(CaptionScript::ColCue, QString::number(dmxCue));
        if (row < 1) return;
        FScript.SetCurrentRow(row);
        // A cue the repeat guard or the quick-text field held back is not taken as done: the
        // desk repeats its level in every frame, and the next frame tries again.
        if (ShowNextAction()) FLastDmxCue = dmxCue;
        return;
    }
    if (dmxCue < FScript.RowCount()) {
        FScript.SetCurrentRow(dmxCue);
        if (ShowNextAction()) FLastDmxCue = dmxCue;
    }
}

void TCueNavigation::SetAutoSend(bool on) {
    LogFileAdd(QStringLiteral("AutoSend1Click"), on ? QStringLiteral("on") : QStringLiteral("off"));
    if (on == FAutoSend.IsActive()) return;
    if (on) FAutoSend.Start(kAutoSendMs, false);
    else FAutoSend.Stop();
    emit autoSendChanged(on);
}

void TCueNavigation::Timer2Timer() {
    if (IsLastLine(FScript.CurrentRow())) FScript.SetCurrentRow(1);
    ShowNextAction();
}

qint64 TCueNavigation::TimingStepMs(const QString& cell) {
    // Seconds, bounded before any arithmetic so that a hostile cell ("1e17", "inf") cannot
    // overflow the schedule; empty, unreadable, negative or 0 counts as 0, which steps after
    // 1 second; otherwise whole seconds and the fraction truncated to milliseconds.
    bool ok = false;
    double seconds = cell.trimmed().toDouble(&ok);
    if (!ok || !(seconds > 0)) return 1000; // also NaN
    seconds = std::min(seconds, double(kMaxTimingSeconds));
    return qint64(std::floor(seconds * 1000.0 + 1e-6));
}

void TCueNavigation::AutoRunStep() {
    if (FNextStep == kStopped || FClock.NowMs() <= FNextStep) return;
    const int row = FScript.CurrentRow();
    if (FScript.IsAutoStop(row)) {
        FNextStep = kStopped;
        if (!IsLastLine(row)) FScript.SetCurrentRow(row + 1);
        return;
    }
    // A line that another source (the operator's Right, a cue) sent since the run's last step,
    // from 100 ms before this step was due, is this step's line: the run does not send a
    // second one straight after it, and the schedule goes on from the due time by that
    // line's timing.
    if (!FLastSentTaken && FLastSentMs >= FNextStep - kRepeatGuardMs) {
        FLastSentTaken = true;
        FNextStep += TimingStepMs(FScript.Cell(CaptionScript::ColTiming, FLastSentRow));
        return;
    }
    const qint64 sentBefore = FLastSentMs;
    FRunStepping = true;
    const TStep step = Step();
    FRunStepping = false;
    if (step == TStep::Guarded) {
        // Held by the repeat guard: after the START AUTO press itself the run starts when the
        // guard opens, so the first line keeps its full time; otherwise (the run's own previous
        // line had a very short timing) the step is retried at the next tick and the schedule
        // stays where it is.
        if (FLastAcceptedStartedRun) FNextStep = FLastAccepted + kRepeatGuardMs;
        return;
    }
    if (FNextStep == kStopped) return;
    const int timed = FLastSentMs != sentBefore ? FLastSentRow : row;
    FNextStep += TimingStepMs(FScript.Cell(CaptionScript::ColTiming, timed));
}

void TCueNavigation::EnterShowMode() { FLastDmxCue = -1; }

void TCueNavigation::EnterEditMode() {
    SetAutoSend(false);
    FResendTimer.Stop();
    FNextStep = kStopped;
}

void TCueNavigation::PollTimers() {
    FResendTimer.Poll();
    FAutoSend.Poll();
}
