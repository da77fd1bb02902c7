#pragma once
// A timer whose due time is measured on a TClock. In the program a precise QTimer wakes it
// when it is due; tests that run on a TManualClock advance the clock and call Poll() instead of
// waiting. A repeating timer steps its due time by whole intervals from the previous due time,
// so it does not drift when an event runs late.

#include "support/Clock.h"

#include <QObject>
#include <QTimer>

class TClockTimer : public QObject {
    Q_OBJECT
public:
    // Wake: when true, a QTimer calls Poll() when the timer is due (use with the system clock).
    TClockTimer(const TClock& clock, bool wake, QObject* parent = nullptr);

    void Start(int intervalMs, bool singleShot);
    void Stop();
    bool IsActive() const { return FActive; }
    int Interval() const { return FInterval; }
    qint64 DueMs() const { return FDue; }

    // Fires the timer when it is due: a single-shot timer stops first, a repeating one moves
    // its due time on by one interval (more when several were missed). At most one timeout per
    // call.
    void Poll();

signals:
    void timeout();

private:
    void Arm();

    const TClock& FClock;
    QTimer* FWake = nullptr;
    bool FActive = false;
    bool FSingleShot = true;
    int FInterval = 0;
    qint64 FDue = 0;
};
