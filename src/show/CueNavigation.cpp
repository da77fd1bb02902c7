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
    if (FQuickTextFocused) return TStep::QuickTextFocused; // the key belongs to the quick-text field
    if (FScript.RowCount() < 2) return TStep::Used;

    SkipComments();
    const int row = FScript.CurrentRow();
    if (FScript.IsAutoStart(row)) {
        if (!IsLastLine(row)) {
            FScript.SetCurrentRow(row + 1);
            FNextStep = now;
        }
        return TStep::Used;
    }
    if (FScript.IsAutoStop(row) && !IsLastLine(row)) {
        FScript.SetCurrentRow(row + 1);
        FNextStep = kStopped;
        return TStep::Used;
    }
    if (FDisplayCaption) FDisplayCaption();
    if (!IsLastLine(row)) FScript.SetCurrentRow(row + 1);
    const int selected = FScript.CurrentRow();
    if (FBroadcastCue) FBroadcastCue(selected);
    emit centreRowRequested(selected);
    SkipComments();
    const int next = FScript.CurrentRow();
    if (FScript.IsContinuationLine(next) && !FScript.IsComment(next) && !IsLastLine(next))
        FResendTimer.Start(kResendMs, true);
    return TStep::Used;
}

void TCueNavigation::ResendTimerTimer() {
    FResendTimer.Stop();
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
        ShowNextAction();
        FLastDmxCue = dmxCue;
        return;
    }
    if (dmxCue < FScript.RowCount()) {
        FScript.SetCurrentRow(dmxCue);
        ShowNextAction();
        FLastDmxCue = dmxCue;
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

void TCueNavigation::AutoRunStep() {
    if (FNextStep == kStopped || FClock.NowMs() <= FNextStep) return;
    const int row = FScript.CurrentRow();
    if (FScript.IsAutoStop(row)) {
        FNextStep = kStopped;
        if (!IsLastLine(row)) FScript.SetCurrentRow(row + 1);
        return;
    }
    // The line's Timing in seconds; empty, unreadable or negative counts as 0.
    bool ok = false;
    double seconds = FScript.Cell(CaptionScript::ColTiming, row).trimmed().toDouble(&ok);
    if (!ok || !(seconds > 0) || !std::isfinite(seconds)) seconds = 0;
    const qint64 stepMs = seconds > 0 ? qint64(std::floor(seconds * 1000.0 + 1e-6)) : 1000;
    if (Step() == TStep::Guarded) {
        // The step came within 100 ms of the last accepted one (the START AUTO press itself,
        // or the operator's Right): take it as soon as the guard opens, so the line is not
        // lost and keeps its full time.
        FNextStep = FLastAccepted + kRepeatGuardMs;
        return;
    }
    if (FNextStep != kStopped) FNextStep += stepMs;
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
