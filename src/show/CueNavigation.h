#pragma once
// Cue navigation: which script line goes out and when. Every source of a cue (the Right arrow,
// the S key, lighting-desk and remote cues, AutoSend, continuation lines and the automatic
// run) ends in the one show-next action, so all of them obey the same rules: the 100 ms repeat
// guard, nothing while the quick-text field has the focus, comment lines skipped, START AUTO
// and STOP AUTO markers handled, continuation lines following 100 ms apart (in an automatic
// run every line, continuation lines too, stays up for its recorded Timing).

#include "support/ClockTimer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <limits>

class CaptionScript;
class TClock;

class TCueNavigation : public QObject {
    Q_OBJECT
public:
    // The automatic run's "stopped" next-step time (far in the future).
    static constexpr qint64 kStopped = std::numeric_limits<qint64>::max();
    static constexpr int kRepeatGuardMs = 100;
    static constexpr int kResendMs = 100;
    static constexpr int kAutoSendMs = 1000;
    // A Timing cell counts for at most a day.
    static constexpr int kMaxTimingSeconds = 24 * 60 * 60;
    // The automatic run's step for a line with Timing cell Cell, in milliseconds.
    static qint64 TimingStepMs(const QString& cell);

    // RealTimers: wake the resend and AutoSend timers with QTimers (the program); tests pass
    // false, advance a TManualClock and call PollTimers().
    TCueNavigation(CaptionScript& script, const TClock& clock, bool realTimers, QObject* parent = nullptr);

    // What the action calls out to.
    void SetIsShowMode(std::function<bool()> isShowMode) { FIsShowMode = std::move(isShowMode); }
    void SetDisplayCaption(std::function<void()> display) { FDisplayCaption = std::move(display); }
    void SetBroadcastCue(std::function<void(int row)> broadcast) { FBroadcastCue = std::move(broadcast); }
    // Told by the window whenever the quick-text field gains or loses the focus.
    void SetQuickTextFocused(bool focused) { FQuickTextFocused = focused; }
    bool QuickTextFocused() const { return FQuickTextFocused; }

    // The show-next action (Right arrow in show mode). Returns true when the key was used up;
    // false when it goes on to the focused control (edit mode, within the repeat guard, or the
    // quick-text field has the focus).
    bool ShowNextAction();
    // Selects the line of a numbered cue and sends it (Art-Net, OSC "/line"). The same cue twice
    // in a row acts once. UseRowNumber ("Use row number?"): the cue is a row index, else the
    // first line whose CUE cell is the cue in decimal.
    void ShowCueByNumber(int dmxAct, int dmxScene, int dmxCue, bool useRowNumber);
    int LastDmxCue() const { return FLastDmxCue; }

    // AutoSend: once a second, the next line (from the top again after the last).
    void SetAutoSend(bool on);
    bool AutoSend() const { return FAutoSend.IsActive(); }

    // The automatic run: the first half of every show timer event.
    void AutoRunStep();
    bool AutoRunning() const { return FNextStep != kStopped; }
    qint64 NextStepTime() const { return FNextStep; }
    void StopAutoRun() { FNextStep = kStopped; }

    // Mode changes: show mode forgets the last cue; edit mode stops AutoSend, the run and any
    // pending continuation line.
    void EnterShowMode();
    void EnterEditMode();

    // Tests on a manual clock: fire the resend and AutoSend timers when due.
    void PollTimers();

signals:
    // The selected line should sit in the middle of the grid.
    void centreRowRequested(int row);
    void autoSendChanged(bool on);

private:
    enum class TStep { Used, NotShowMode, Guarded, QuickTextFocused };
    TStep Step();
    void SkipComments();
    bool IsLastLine(int row) const;
    void ResendTimerTimer();
    void Timer2Timer();

    CaptionScript& FScript;
    const TClock& FClock;
    TClockTimer FResendTimer;
    TClockTimer FAutoSend;
    std::function<bool()> FIsShowMode;
    std::function<void()> FDisplayCaption;
    std::function<void(int)> FBroadcastCue;
    bool FQuickTextFocused = false;
    qint64 FLastAccepted = std::numeric_limits<qint64>::min() / 2;
    qint64 FNextStep = kStopped;
    // The last line sent, when, and whether the automatic run has already counted it as one of
    // its steps (its own lines, and lines of other sources that stood in for a step).
    int FLastSentRow = 0;
    qint64 FLastSentMs = std::numeric_limits<qint64>::min() / 2;
    bool FLastSentTaken = true;
    bool FRunStepping = false;
    bool FLastAcceptedStartedRun = false;
    int FLastDmxCue = -1;
};
