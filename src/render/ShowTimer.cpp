/*
 * Drives the show from one single-shot timer that each event re-arms with the roll-up's interval.
 */
#include "render/ShowTimer.h"

#include "render/SignMimic.h"
#include "support/Log.h"

TShowTimer::TShowTimer(TSignMimic& mimic, QObject* parent) : QObject(parent), FMimic(mimic) {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TShowTimer::ShowTimerTimer);
}

void TShowTimer::Start(int firstIntervalMs) {
    FTimer.start(firstIntervalMs);
}

void TShowTimer::Stop() {
    FTimer.stop();
}

void TShowTimer::ShowTimerTimer() {
    if (FAutoRunStep) GuardedCall(FAutoRunStep);
    const int wait = FMimic.ShowTimerRollUp();
    // A negative wait leaves the timer stopped until Start.
    if (wait >= 0) FTimer.start(wait);
}
