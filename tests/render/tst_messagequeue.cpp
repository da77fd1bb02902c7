// The outgoing message queue: every set is queued for the mimic and handed to the dispatcher
// once; dispatcher failures never reach the caller; the mimic takes the sets in order and all
// 26 lists move together.

#include "outputs/MessageQueue.h"
#include "render/SignCodes.h"
#include "render/SignFonts.h"
#include "render/SignMimic.h"

#include <QTest>

#include <stdexcept>

namespace {

TOutputMessageSet Numbered(const QByteArray& base) {
    TOutputMessageSet set;
    for (int i = 0; i < kLanguageCount; ++i)
        set[size_t(i)] = base + QByteArray::number(i) + '\r';
    return set;
}

} // namespace

class TstMessageQueue : public QObject {
    Q_OBJECT

private:
    TSignFonts FFonts;

private slots:
    void initTestCase() { QVERIFY(FFonts.LoadSignFonts()); }

    void queuesAndDispatchesEverySet() {
        TManualClock clock;
        TSignMimic mimic(FFonts, clock);
        TMessageQueue queue(mimic);
        QList<TOutputMessageSet> dispatched;
        queue.SetDispatcher([&](const TOutputMessageSet& set) {
            QCOMPARE(queue.Count(), dispatched.size() + 1); // queued before it is sent
            dispatched.append(set);
        });
        queue.ComPortAddToBuffer(Numbered("\tone "));
        queue.ComPortAddToBuffer(Numbered("\ttwo "));
        QCOMPARE(dispatched.size(), 2);
        QCOMPARE(dispatched[1], Numbered("\ttwo "));
        for (int i = 0; i < kLanguageCount; ++i) {
            QCOMPARE(queue.List(i).size(), 2);
            QCOMPARE(queue.List(i)[0], "\tone " + QByteArray::number(i) + '\r');
        }
    }

    void dispatcherFailureIsSwallowed() {
        TManualClock clock;
        TSignMimic mimic(FFonts, clock);
        TMessageQueue queue(mimic);
        queue.SetDispatcher([](const TOutputMessageSet&) { throw std::runtime_error("port gone"); });
        queue.ComPortAddToBuffer(Numbered("\tx"));
        QCOMPARE(queue.Count(), 1);
        // Without a dispatcher (no outputs yet) the set is still queued for the mimic.
        queue.SetDispatcher({});
        queue.ComPortAddToBuffer(Numbered("\ty"));
        QCOMPARE(queue.Count(), 2);
    }

    void mimicTakesTheOldestLanguageZeroMessage() {
        TManualClock clock;
        TSignMimic mimic(FFonts, clock);
        TMessageQueue queue(mimic);
        queue.DisplayNewString(); // empty: nothing happens
        QCOMPARE(mimic.ScrollInHeight(), 0);
        queue.ComPortAddToBuffer(Numbered("\tfirst "));
        queue.ComPortAddToBuffer(Numbered("\tsecond "));
        queue.DisplayNewString();
        QCOMPARE(queue.Count(), 1);
        for (int i = 0; i < kLanguageCount; ++i)
            QCOMPARE(queue.List(i).front(), "\tsecond " + QByteArray::number(i) + '\r');
        QCOMPARE(mimic.ScrollInHeight(), 24);
    }

    void startIdleMimicStartsOnlyAnIdleMimic() {
        TManualClock clock(0);
        TSignMimic mimic(FFonts, clock);
        TMessageQueue queue(mimic);
        queue.ComPortAddToBuffer(Numbered("\tfirst "));
        queue.StartIdleMimic();
        QCOMPARE(queue.Count(), 0);
        QCOMPARE(mimic.ScrollInHeight(), 23); // interpreted and one row rolled at once
        queue.ComPortAddToBuffer(Numbered("\tsecond "));
        queue.StartIdleMimic(); // busy: the second waits its turn
        QCOMPARE(queue.Count(), 1);
        QCOMPARE(mimic.ScrollInHeight(), 23);
    }

    void theMimicFeedIsTheQueue() {
        TManualClock clock(0);
        TSignMimic mimic(FFonts, clock);
        {
            TMessageQueue queue(mimic);
            queue.ComPortAddToBuffer(Numbered("\tfirst "));
            mimic.RollUpMimic(); // an idle roll step asks the queue
            QCOMPARE(queue.Count(), 0);
        }
        mimic.RollUpMimic(); // the queue is gone: the mimic no longer calls it
    }
};

QTEST_GUILESS_MAIN(TstMessageQueue)
#include "tst_messagequeue.moc"
