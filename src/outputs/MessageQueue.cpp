#include "outputs/MessageQueue.h"

#include "render/SignMimic.h"
#include "support/Log.h"

TMessageQueue::TMessageQueue(TSignMimic& mimic) : FMimic(mimic) {
    FMimic.SetMessageFeed([this] { DisplayNewString(); });
}

TMessageQueue::~TMessageQueue() {
    FMimic.SetMessageFeed({});
}

void TMessageQueue::ComPortAddToBuffer(const TOutputMessageSet& txString) {
    try {
        for (int i = 0; i < kLanguageCount; ++i)
            FLists[size_t(i)].append(txString[size_t(i)]);
    } catch (...) {
        // Appending ends here; the set is still sent.
    }
    if (!FDispatcher) return;
    try {
        FDispatcher(txString);
    } catch (const std::exception& e) {
        LogFileAdd(QStringLiteral("SendToComPort exception"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        LogFileAdd(QStringLiteral("SendToComPort exception"));
    }
}

void TMessageQueue::DisplayNewString() {
    if (FLists[0].isEmpty()) return;
    // The set leaves the queue before it is interpreted, so a message the mimic fails on is
    // not tried again on every roll step.
    const QByteArray message = FLists[0].front();
    for (auto& list : FLists)
        if (!list.isEmpty()) list.removeFirst();
    FMimic.DisplayCOMString(message);
}

void TMessageQueue::StartIdleMimic() {
    if (!FMimic.IsIdle()) return;
    DisplayNewString();
    FMimic.RollUpMimic();
}
