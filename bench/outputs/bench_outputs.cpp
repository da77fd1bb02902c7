// Output dispatch benchmark.
//
// 64 outputs on loopback: 16 UDP, 16 TCP, 16 TextIP and 16 signs of the product's own TCP
// protocol (8 single-colour, 8 RGB) against emulated signs. The peers run on a thread of their
// own (as separate devices would); each notes the moment it holds the whole message. Measured:
// from ComPortAddToBuffer until the last of the 64 peers has its bytes, and how long the UI
// thread was ever kept busy (the longest gap between ticks of a 1 ms timer and the longest
// ComPortAddToBuffer call). Then the same with one more TCP output whose SYNs are dropped
// (a veth neighbour nobody owns, inside the private network namespace this runs in).

#include "SignEmulator.h"

#include "outputs/MessageQueue.h"
#include "outputs/Outputs.h"
#include "outputs/SendData.h"
#include "render/SignFonts.h"
#include "render/SignMimic.h"
#include "render/SignPicture.h"
#include "support/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Started first thing in main, so every arrival stamp taken on the peer thread and every start
// time taken on the UI thread lie on one timeline and can be subtracted directly.
QElapsedTimer gClock; // shared by both threads; reading it is thread-safe

// Per-peer tally: Count is how many messages the peer has received so far, and LastAtNs is when
// the latest one was complete. Both are atomic because the peer thread writes them and the UI
// thread reads them.
struct TPeerState {
    std::atomic<int> Count{0};
    std::atomic<qint64> LastAtNs{0};
    // The time is stored before the count. When the UI thread sees Count reach the current round,
    // LastAtNs therefore already holds that message's arrival and not an older one.
    void Note(int count) {
        LastAtNs.store(gClock.nsecsElapsed());
        Count.store(count);
        // Wake the UI thread, which sleeps in its event loop until every peer has its message.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    }
};

// Peers, created and living on the peer thread.
class TPeers : public QObject {
public:
    // One state per peer, in the same order as Ports and as the configured outputs. They are held
    // by unique_ptr so that the raw pointers captured by the socket lambdas stay valid while the
    // vector grows.
    std::vector<std::unique_ptr<TPeerState>> States;
    std::vector<quint16> Ports; // listening port of each peer, in output order
    std::vector<QObject*> Owned;

    // Must run on the peer thread, so that every socket, server and emulator it creates has that
    // thread's affinity and its signals are handled there. Its order of creation is UDP, TCP,
    // TextIP, single-colour signs, then RGB signs, and main's configure step must append outputs
    // in exactly that order.
    void Create(int udp, int tcp, int textIp, int mono, int rgb) {
        auto add = [this] {
            States.push_back(std::make_unique<TPeerState>());
            return States.back().get();
        };
        for (int i = 0; i < udp; ++i) {
            auto* s = new QUdpSocket(this);
            // Port 0 lets the kernel pick a free port; localPort() below reads back the one it
            // chose.
            s->bind(QHostAddress::LocalHost, 0);
            TPeerState* st = add();
            // Each datagram counts as one message. All pending datagrams are drained, so two that
            // arrive before one readyRead still add two.
            connect(s, &QUdpSocket::readyRead, this, [s, st] {
                int n = st->Count.load();
                while (s->hasPendingDatagrams()) {
                    s->receiveDatagram();
                    ++n;
                }
                st->Note(n);
            });
            Ports.push_back(s->localPort());
        }
        // A stream peer counts messages by the terminator bytes in each chunk it reads: '\r' for
        // the TCP outputs and '\n' for TextIP. A message split across reads is counted once, when
        // its terminator arrives, and two messages in one read count as two.
        auto tcpSink = [this, &add](char terminator) {
            auto* server = new QTcpServer(this);
            server->listen(QHostAddress::LocalHost, 0);
            TPeerState* st = add();
            // Connections are accepted in a loop because one newConnection signal can stand for
            // several pending sockets.
            connect(server, &QTcpServer::newConnection, this, [server, st, terminator] {
                while (QTcpSocket* c = server->nextPendingConnection()) {
                    connect(c, &QTcpSocket::readyRead, c, [c, st, terminator] {
                        const QByteArray b = c->readAll();
                        const int n = st->Count.load() + static_cast<int>(b.count(terminator));
                        st->Note(n);
                    });
                }
            });
            Ports.push_back(server->serverPort());
        };
        for (int i = 0; i < tcp; ++i)
            tcpSink('\r');
        for (int i = 0; i < textIp; ++i)
            tcpSink('\n');
        for (int i = 0; i < mono + rgb; ++i) {
            TSignEmulatorOptions o;
            o.TcpPort = 0;
            o.DiscoveryPort = 0;
            // The first `mono` emulators get board type 1 and the remaining `rgb` ones get 4, in
            // step with the configure step, which lists single-colour sign outputs before RGB
            // ones.
            o.BoardType = i < mono ? 1 : 4;
            o.DecodePictures = false; // the time is the sender's: a picture counts when its bytes are in
            auto* sign = new TSignEmulator(o, this);
            sign->Start(nullptr);
            TPeerState* st = add();
            // One PictureBytesReceived signal counts as one received message.
            connect(sign, &TSignEmulator::PictureBytesReceived, this,
                    [st] { st->Note(st->Count.load() + 1); });
            // Read after Start, because port 0 was requested and only the started emulator knows
            // its real port.
            Ports.push_back(sign->TcpPort());
        }
    }
};

// Returns the upper middle element for even sizes: 200 values give index 100. An empty input gives
// 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
// Nearest-rank, taken from below. For 200 values and p = 0.95 the index is 190. The min() keeps p
// = 1.0 from indexing past the end.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

// True only when the process starts, exits within 5 s and returns exit code 0.
bool Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(5000) && p.exitCode() == 0;
}

// All times are in milliseconds. Rounds counts only the measured rounds in which every peer
// received its message, which is the number of latency samples.
struct TResult {
    double Median = 0, P95 = 0, Max = 0;
    double LongestCallMs = 0, LongestGapMs = 0, MedianCallMs = 0;
    int Rounds = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    gClock.start();
    // BENCH_ONLY=udp|tcp|textip|signs measures one kind alone (64 of it), to see where time goes.
    const QByteArray only = qgetenv("BENCH_ONLY");
    // Each mode adds up to 64 outputs. With no BENCH_ONLY the mix is 16+16+16+8+8. With
    // BENCH_ONLY=tcp it is 0+64+0+0+0. With BENCH_ONLY=signs it is 0+0+0+32+32.
    const int kUdp = only.isEmpty() ? 16 : only == "udp" ? 64 : 0;
    const int kTcp = only.isEmpty() ? 16 : only == "tcp" ? 64 : 0;
    const int kTextIp = only.isEmpty() ? 16 : only == "textip" ? 64 : 0;
    const int kMono = only.isEmpty() ? 8 : only == "signs" ? 32 : 0;
    const int kRgb = kMono;
    const int kOutputs = kUdp + kTcp + kTextIp + kMono + kRgb;

    QThread peerThread;
    peerThread.start();
    // Created without a parent so it can be moved to the peer thread. Create is then invoked there
    // with a blocking call, so Ports and States are fully filled before configure reads them, and
    // capturing by reference is sound.
    TPeers* peers = new TPeers;
    peers->moveToThread(&peerThread);
    QMetaObject::invokeMethod(
        peers, [&] { peers->Create(kUdp, kTcp, kTextIp, kMono, kRgb); }, Qt::BlockingQueuedConnection);

    TSystemClock clock;
    TSignFonts fonts;
    fonts.LoadSignFonts();
    TSignDetailsTable details;
    TSignRenderer renderer(fonts);
    TOutputs outputs(clock, details, renderer, [] { return QStringList{"Caption"}; });
    TSignMimic mimic(fonts, clock);
    TMessageQueue queue(mimic);
    // Every set the queue dispatches goes straight into SendToComPort on the UI thread.
    queue.SetDispatcher([&outputs](const TOutputMessageSet& s) { outputs.SendToComPort(s); });

    // Builds a fresh configuration on each call, so the second call replaces the first list rather
    // than adding to it. It returns only after the table reports BuildFinished.
    auto configure = [&](bool withDead, const QString& deadAddress) {
        TOutputConfig c;
        int k = 0;
        // k advances with each call, so the i-th appended entry gets the i-th peer's port. This
        // holds only because the loops below follow Create's order.
        auto dest = [&] { return QString("127.0.0.1:%1").arg(peers->Ports[size_t(k++)]); };
        for (int i = 0; i < kUdp; ++i)
            c.Entries.append({"UDP Port", {dest(), "Language: Caption"}});
        for (int i = 0; i < kTcp; ++i)
            c.Entries.append({"TCP Port", {dest(), "Language: Caption"}});
        for (int i = 0; i < kTextIp; ++i)
            c.Entries.append({"TextIP Port", {dest()}});
        for (int i = 0; i < kMono; ++i)
            c.Entries.append({"TCP Lumivanta", {dest(), "Language: Caption"}});
        for (int i = 0; i < kRgb; ++i)
            c.Entries.append({"TCP Lumivanta RGB", {dest(), "Language: Caption", "Colour: Red"}});
        // The unanswered output goes last, at index kOutputs. It has no TPeerState, so the
        // per-round wait and the latency never include it.
        if (withDead) c.Entries.append({"TCP Port", {deadAddress + ":9760", "Language: Caption"}});
        outputs.Config = c;
        bool done = false;
        // Connected before Build, so a signal emitted during Build itself is not missed. The
        // single-shot connection drops itself after firing, so a later configure call does not
        // leave a connection pointing at this call's dead `done` variable.
        QObject::connect(
            &outputs.Table(), &TOutputPortTable::BuildFinished, &app, [&done] { done = true; },
            Qt::SingleShotConnection);
        outputs.Build();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };

    // The UI thread's heartbeat.
    qint64 lastTick = gClock.nsecsElapsed();
    // The longest gap between heartbeat ticks while measuring. It is reset at the end of each
    // runRounds call so each printed result has its own figure.
    double longestGapMs = 0;
    bool measuring = false;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    // lastTick moves on every tick, measured or not. Only the comparison is skipped outside
    // measured rounds, so warm-up time never becomes a measured gap.
    QObject::connect(&heartbeat, &QTimer::timeout, &app, [&] {
        const qint64 now = gClock.nsecsElapsed();
        if (measuring) longestGapMs = std::max(longestGapMs, (now - lastTick) / 1e6);
        lastTick = now;
    });
    heartbeat.start();

    // Counts rounds across both runRounds calls. Peer counts are never reset, so a peer has every
    // message up to this round exactly when its Count is at least `round`.
    int round = 0;
    auto runRounds = [&](int warmup, int rounds) {
        TResult r;
        std::vector<double> latencies, calls;
        for (int i = 0; i < warmup + rounds; ++i) {
            ++round;
            TOutputMessageSet set;
            // Only language slot 0 is filled. A letter cycling through 20 values and the round
            // number make each round's bytes differ from the previous round's, and the trailing
            // '\r' is what the TCP peers count.
            set[0] = QByteArray("\x0B"
                                "B") +
                     char('A' + (round % 20)) +
                     "\x0BR^\x0B"
                     "FACaption line " +
                     QByteArray::number(round) + "\r";
            measuring = i >= warmup;
            // Restarts the gap measure at the round's own start, so time spent between rounds is
            // not charged to this round's dispatch.
            lastTick = gClock.nsecsElapsed();
            const qint64 start = gClock.nsecsElapsed();
            queue.ComPortAddToBuffer(set);
            const double callMs = (gClock.nsecsElapsed() - start) / 1e6;
            // Wait (letting events run) until every peer holds this round's message.
            const qint64 limit = start + 3'000'000'000LL;
            bool all = false;
            // Woken by the empty events that TPeerState::Note posts. The peer counts are rechecked
            // after each batch of events, stopping at the first peer still short.
            while (!all && gClock.nsecsElapsed() < limit) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                all = true;
                for (int p = 0; p < kOutputs && all; ++p)
                    all = peers->States[size_t(p)]->Count.load() >= round;
            }
            // Latest arrival over all peers. It belongs to this round only if `all` is true, and
            // it is used only then.
            qint64 last = 0;
            for (int p = 0; p < kOutputs; ++p)
                last = std::max(last, peers->States[size_t(p)]->LastAtNs.load());
            // The loop ends only when the queue is empty, so each round's ComPortAddToBuffer
            // starts from an empty queue.
            while (queue.Count() > 0)
                queue.DisplayNewString(); // the mimic plays elsewhere in the program
            // Warm-up rounds record nothing and skip the pause.
            if (i < warmup) continue;
            r.LongestCallMs = std::max(r.LongestCallMs, callMs);
            calls.push_back(callMs);
            // A timed-out round still counts in the call statistics but gives no latency, so
            // Rounds can be smaller than requested.
            if (!all) {
                std::fprintf(stderr, "round %d: not every peer received its message\n", round);
                continue;
            }
            latencies.push_back((last - start) / 1e6);
            // A pause between lines, as in a show.
            const qint64 pauseEnd = gClock.nsecsElapsed() + 5'000'000;
            while (gClock.nsecsElapsed() < pauseEnd)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        measuring = false;
        r.Rounds = static_cast<int>(latencies.size());
        r.Median = Median(latencies);
        r.MedianCallMs = Median(calls);
        r.P95 = Percentile(latencies, 0.95);
        r.Max = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
        r.LongestGapMs = longestGapMs;
        longestGapMs = 0;
        return r;
    };
    auto print = [&](const char* what, const TResult& r) {
        std::printf(
            "%s\n  rounds %d, ComPortAddToBuffer -> last of %d peers: median %.3f ms, p95 %.3f ms, max %.3f "
            "ms\n"
            "  ComPortAddToBuffer call: median %.3f ms, longest %.3f ms; longest UI-thread gap %.3f ms\n",
            what, r.Rounds, kOutputs, r.Median, r.P95, r.Max, r.MedianCallMs, r.LongestCallMs,
            r.LongestGapMs);
        std::fflush(stdout);
    };

    configure(false, QString());
    print(only.isEmpty() ? "64 loopback outputs (16 UDP, 16 TCP, 16 TextIP, 8 mono + 8 RGB signs):"
                         : qPrintable("64 loopback outputs of one kind: " + QString::fromLatin1(only)),
          runRounds(20, 200));
    // Single-kind mode ends here. The peers are deleted on their own thread, because their sockets
    // belong to it.
    if (!only.isEmpty()) {
        QMetaObject::invokeMethod(
            peers, [peers] { delete peers; }, Qt::BlockingQueuedConnection);
        peerThread.quit();
        peerThread.wait();
        return 0;
    }

    // One more TCP output whose peer never answers.
    Run("ip", {"link", "add", "bo0", "type", "veth", "peer", "name", "bo1"});
    // Only the address, link-up and neighbour steps decide haveNs. The permanent neighbour entry
    // with a fixed hardware address means no address resolution happens, so SYNs to the dead
    // address leave on the veth and get no answer.
    const bool haveNs = Run("ip", {"addr", "add", "10.99.0.1/24", "dev", "bo0"}) &&
                        Run("ip", {"link", "set", "bo0", "up"}) && Run("ip", {"link", "set", "bo1", "up"}) &&
                        Run("ip", {"neigh", "replace", "10.99.0.2", "lladdr", "02:00:00:00:00:02", "dev",
                                   "bo0", "nud", "permanent"});
    if (!haveNs) {
        std::printf(
            "dead output: skipped (run inside a private network namespace as root: tests/in-netns.sh %s)\n",
            argv[0]);
    } else {
        // Rebuilds all 64 loopback outputs plus the dead one. Peer counts carry on from the first
        // run, matching `round`.
        configure(true, QStringLiteral("10.99.0.2"));
        const TResult r = runRounds(5, 200);
        print("64 loopback outputs plus one TCP output whose SYN is dropped:", r);
        // Let the 5 s limit pass for the last message given to the dead output.
        QTimer::singleShot(5200, &app, [] {});
        const qint64 until = gClock.nsecsElapsed() + 5'200'000'000LL;
        while (gClock.nsecsElapsed() < until)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Index kOutputs is the dead output, since configure appended it after the 64 loopback
        // entries.
        const TSendCOMTCPUDP* dead = outputs.Table().OutputPort(kOutputs);
        std::printf(
            "  dead output 5.2 s after the last line: state %s, sent %llu, dropped %llu, waiting %d\n",
            qPrintable(TSendCOMTCPUDP::StateName(dead->State())),
            static_cast<unsigned long long>(dead->SentCount()),
            static_cast<unsigned long long>(dead->DroppedCount()), dead->PendingCount());
    }
    QMetaObject::invokeMethod(
        peers, [peers] { delete peers; }, Qt::BlockingQueuedConnection);
    peerThread.quit();
    peerThread.wait();
    return 0;
}
