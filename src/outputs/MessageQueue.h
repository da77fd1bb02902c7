#pragma once
// The outgoing message queue: the one entry every sign message set goes through.
//
// ComPortAddToBuffer appends the set to the queue that feeds the on-screen sign mimic and hands
// it to the output dispatcher, which sends it to every output at once. The mimic then plays the
// queued sets one after another at the pace of a real sign: each time it is ready it asks for
// DisplayNewString, which interprets the oldest set's language-0 message into the mimic and
// removes that set from the queue.

#include "outputs/OutputMessageSet.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <functional>

class TSignMimic;

class TMessageQueue {
public:
    // The dispatcher: receives every set once, right after it was queued (SendToComPort).
    using TDispatcher = std::function<void(const TOutputMessageSet&)>;

    // Plugs itself into Mimic as its message feed.
    explicit TMessageQueue(TSignMimic& mimic);
    ~TMessageQueue();
    TMessageQueue(const TMessageQueue&) = delete;
    TMessageQueue& operator=(const TMessageQueue&) = delete;

    void SetDispatcher(TDispatcher dispatcher) { FDispatcher = std::move(dispatcher); }

    // Appends TXString[i] to list i for every language index, then calls the dispatcher. A
    // failure while appending ends the appending; a failure of the dispatcher is logged and
    // swallowed, so callers never see a send failure.
    void ComPortAddToBuffer(const TOutputMessageSet& txString);

    // Interprets the oldest language-0 message into the mimic (DisplayCOMString) and removes
    // the oldest entry of every list. Does nothing while the queue is empty.
    void DisplayNewString();

    // Starts an idle mimic at once (at most 1 row waiting): DisplayNewString and one roll step.
    // The display pipeline calls it after queuing a caption.
    void StartIdleMimic();

    // Number of sets waiting for the mimic.
    int Count() const { return int(FLists[0].size()); }
    // Waiting messages of language index Index, oldest first.
    const QList<QByteArray>& List(int index) const { return FLists[size_t(index)]; }

private:
    TSignMimic& FMimic;
    std::array<QList<QByteArray>, kLanguageCount> FLists;
    TDispatcher FDispatcher;
};
