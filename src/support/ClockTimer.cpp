/*
 * Runs the clock-driven timer: Start sets a due time, Arm points the optional QTimer at it, and
 * Poll fires once that time is reached.
 */
#include "support/ClockTimer.h"

#include <algorithm>

TClockTimer::TClockTimer(const TClock& clock, bool wake, QObject* parent) : QObject(parent), FClock(clock) {
    if (wake) {
        FWake = new QTimer(this);
        FWake->setSingleShot(true);
        FWake->setTimerType(Qt::PreciseTimer);
        connect(FWake, &QTimer::timeout, this, &TClockTimer::Poll);
    }
}

void TClockTimer::Start(int intervalMs, bool singleShot) {
    FInterval = std::max(intervalMs, 0);
    FSingleShot = singleShot;
    FActive = true;
    FDue = FClock.NowMs() + FInterval;
    Arm();
}

void TClockTimer::Stop() {
    FActive = false;
    if (FWake) FWake->stop();
}

void TClockTimer::Poll() {
    if (!FActive) return;
    const qint64 now = FClock.NowMs();
    if (now < FDue) {
        Arm();
        return;
    }
    if (FSingleShot) {
        FActive = false;
    } else {
        const qint64 step = std::max(FInterval, 1);
        // Catch-up example: interval 100, due 1000, now 1250 gives 1000 + 100 × 3 = 1300, the
        // first due time after now.
        FDue += step * ((now - FDue) / step + 1);
        Arm();
    }
    emit timeout();
}

void TClockTimer::Arm() {
    if (!FWake || !FActive) return;
    // A late timer wakes at once; the upper bound keeps the delay within an int.
    FWake->start(int(std::clamp<qint64>(FDue - FClock.NowMs(), 0, 1 << 30)));
}
