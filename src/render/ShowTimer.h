#pragma once
// The show timer: a precise one-shot timer that first runs the show engine's automatic-run
// step and then the mimic's roll-up, and re-arms itself with the interval the roll-up asks for
// (just in time for the next roll step, at least every 100 ms).

#include <QObject>
#include <QTimer>

#include <functional>

class TSignMimic;

class TShowTimer : public QObject {
    Q_OBJECT
public:
    explicit TShowTimer(TSignMimic& mimic, QObject* parent = nullptr);

    // The first half of every event (the automatic run); may be empty.
    void SetAutoRunStep(std::function<void()> step) { FAutoRunStep = std::move(step); }
    void Start(int firstIntervalMs = 100);
    void Stop();
    bool IsActive() const { return FTimer.isActive(); }
    // The interval the timer was last armed with.
    int Interval() const { return FTimer.interval(); }

    // One timer event (also callable directly): the automatic-run step, the roll-up, re-arm.
    void ShowTimerTimer();

private:
    TSignMimic& FMimic;
    QTimer FTimer;
    std::function<void()> FAutoRunStep;
};
