#pragma once
// The one source of time for timers that the show depends on (automatic runs, repeat guard,
// continuation lines, caption timing, the mimic's roll, connection limits). Tests use
// TManualClock and advance it instead of sleeping.

#include <QElapsedTimer>
#include <QtGlobal>

class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds since an arbitrary fixed start; never goes backwards.
    virtual qint64 NowMs() const = 0;
};

class TSystemClock final : public TClock {
public:
    TSystemClock() { FTimer.start(); }
    qint64 NowMs() const override { return FTimer.elapsed(); }

private:
    QElapsedTimer FTimer;
};

class TManualClock final : public TClock {
public:
    explicit TManualClock(qint64 start = 0) : FNow(start) {}
    qint64 NowMs() const override { return FNow; }
    void Advance(qint64 ms) { FNow += ms; }
    void Set(qint64 ms) { FNow = ms; }

private:
    qint64 FNow;
};
