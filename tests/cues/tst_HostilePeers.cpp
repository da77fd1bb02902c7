// A hostile peer on each listening port of the station, while a well-behaved peer sends cues on
// another input at a steady rate. The station's own listeners run as in the program, on their own
// ports (Art-Net 6454, OSC 53000, remote control 11000, show sync 11001 on a backup in show mode,
// the audience viewer on its thread), inside the private network namespace tests/in-netns.sh makes.
//
// The attacker floods (as fast as one thread can send, with the messages that cost the station
// most to handle), opens many connections, leaves them half-open (nothing sent, or half a frame),
// or asks for a lot and never reads the answer. For each attack the test measures:
//   - that every good cue is acted on, and the worst delay from its send to its effect;
//   - the process's resident memory, sampled every 10 ms from another thread while the attack
//     runs: its peak growth over the level before the attack;
//   - the program's own counters where it keeps them (clients, viewers).
// The figures are printed (qInfo) for every attack.
#include "cues/CueInputs.h"
#include "cues/CueTarget.h"
#include "outputs/viewer/ViewerHost.h"
#include "show/ShowSync.h"
#include "support/Settings.h"

#include <QNetworkInterface>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr quint16 kViewerPort = 8080;
constexpr int kScriptLines = 2000; // a long show: finding a line walks many rows
constexpr int kGoodCues = 60;      // sent by the good peer, one every kGoodIntervalMs
constexpr int kGoodIntervalMs = 50;
// Generous bounds: a held event loop shows as seconds (as long as the flood lasts), a stray
// buffer as hundreds of MB (the floods below push that much or more); what the station may keep
// by design is far below it (remote control: 32 clients of at most 64 KiB of frame and 4 KiB of
// replies each; the viewers here: 20 flooding viewers of at most 256 KiB unsent (and what one
// read brings), 256 waiting requests of at most 8 KiB each and one answer).
constexpr qint64 kWorstDelayBoundMs = 1000;
constexpr qint64 kMemoryGrowthBoundKiB = 64 * 1024;
#if defined(__SANITIZE_ADDRESS__)
// With AddressSanitizer, freed memory waits in its quarantine before it is used again, so the
// process's resident memory no longer tells what the station keeps: the plain build checks it.
constexpr bool kResidentMemoryTells = false;
#else
constexpr bool kResidentMemoryTells = true;
#endif
// Cue numbers and rows the attackers use; the good peer's are 1 .. kGoodCues.
constexpr int kAttackCue = 60000;

qint64 NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 RssKiB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}

sockaddr_in Loopback(quint16 port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int UdpSocket() {
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

bool SendTo(int fd, quint16 port, const QByteArray& bytes) {
    const sockaddr_in a = Loopback(port);
    return ::sendto(fd, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&a),
                    sizeof a) == bytes.size();
}

// A TCP connection to Port on loopback, non-blocking once connected (or connecting: a full
// accept queue leaves it waiting, which is what a flood of connections is). RcvBuf > 0 makes
// the receive buffer small, so answers the peer never reads back up to the server soon.
int TcpConnect(quint16 port, int rcvBuf = 0, bool wait = true) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (rcvBuf > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvBuf, sizeof rcvBuf);
    if (!wait) ::fcntl(fd, F_SETFL, O_NONBLOCK);
    const sockaddr_in a = Loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// True while the server has not closed the connection (FIN or reset).
bool StillOpen(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 0;
}

// Sends what the socket takes now; false once the connection is gone.
bool SendSome(int fd, const QByteArray& bytes, std::atomic<qint64>& counter) {
    const ssize_t n = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) counter += n;
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

void WaitWritable(int fd, int ms) {
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, ms);
}

QByteArray OscLine(int cue) {
    QByteArray d("/line\0\0\0,i\0\0", 12);
    for (int shift = 24; shift >= 0; shift -= 8)
        d += char((cue >> shift) & 0xFF);
    return d;
}

QByteArray ArtPoll() {
    return QByteArray("Art-Net\0\x00\x20\x00\x0e\x00\x00", 14);
}

// ArtDmx for universe 0 with Cue in channels 1 and 2.
QByteArray ArtDmxCue(int cue) {
    QByteArray p("Art-Net\0\x00\x50\x00\x0e\x00\x00\x00\x00\x02\x00", 18);
    QByteArray data(512, '\0');
    data[0] = char(cue >> 8);
    data[1] = char(cue & 0xFF);
    return p + data;
}

// The well-behaved peers: send cue Seq on their input.
struct TGoodPeer {
    virtual ~TGoodPeer() = default;
    virtual bool Send(int seq) = 0;
};

struct TOscGoodPeer : TGoodPeer {
    int Fd = UdpSocket();
    ~TOscGoodPeer() override { ::close(Fd); }
    bool Send(int seq) override { return SendTo(Fd, Osc::kPort, OscLine(seq)); }
};

struct TRemoteGoodPeer : TGoodPeer {
    int Fd = TcpConnect(Remote::kPort);
    ~TRemoteGoodPeer() override { ::close(Fd); }
    bool Send(int seq) override {
        char acks[256];
        while (::recv(Fd, acks, sizeof acks, MSG_DONTWAIT) > 0) {
        }
        const QByteArray frame = "\x02LINE" + QByteArray::number(seq) + "\x04";
        return ::send(Fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) == frame.size();
    }
};

// Stands in for the show engine: a long script whose line n has Line cell "n" and CUE cell
// "cue n". A good cue n (1 .. kGoodCues) is acted on when ShowCueByNumber gets cue n or line n
// is selected and sent; everything else an attacker causes is only counted.
class THostileTarget : public TCueTarget {
public:
    std::vector<qint64> ActedUs = std::vector<qint64>(kGoodCues + 1, -1);
    qint64 Other = 0;
    std::function<void(int)> OnCue; // sees every cue number and selected line, when set

    bool IsShowMode() const override { return true; }
    void ShowCueByNumber(int, int, int cue, bool) override { Acted(cue); }
    THostileTarget() {
        for (int row = 0; row <= kScriptLines; ++row) {
            FLines << QString::number(row);
            FCues << QStringLiteral("cue %1").arg(row);
        }
    }
    int RowCount() const override { return kScriptLines + 1; }
    QString LineCell(int row) const override { return FLines.at(row); }
    QString CueCell(int row) const override { return FCues.at(row); }
    void SelectRow(int row) override { FSelected = row; }
    void GridRightArrowPress() override { Acted(FSelected); }
    void MainWindowKeyPress(Qt::Key, Qt::KeyboardModifiers) override { ++Other; }
    void QuickTextSend(const QString&) override { ++Other; }
    void ClearDisplayClick() override { ++Other; }
    void LoadScriptFile(const QString&) override { ++Other; }

    void Acted(int cue) {
        if (OnCue) OnCue(cue);
        if (cue >= 1 && cue <= kGoodCues && ActedUs[size_t(cue)] < 0)
            ActedUs[size_t(cue)] = NowUs();
        else
            ++Other;
    }

private:
    int FSelected = -1;
    QStringList FLines, FCues;
};

struct TAttackStats {
    std::atomic<qint64> Bytes{0};
    std::atomic<qint64> Connections{0};
};
using TAttack = std::function<void(const std::atomic<bool>& stop, TAttackStats& stats)>;

// --- the attacks ------------------------------------------------------------------------------

// Datagrams to Port as fast as one thread sends them.
TAttack UdpFlood(quint16 port, QByteArray datagram) {
    return [port, datagram](const std::atomic<bool>& stop, TAttackStats& stats) {
        const int fd = UdpSocket();
        while (!stop)
            if (SendTo(fd, port, datagram)) stats.Bytes += datagram.size();
        ::close(fd);
    };
}

// Remote control: Count clients sending Frame as fast as the station takes it; the ACKs are
// read, so no client is cut off for leaving them.
TAttack RemoteFrameFlood(int count, QByteArray frame) {
    return [count, frame](const std::atomic<bool>& stop, TAttackStats& stats) {
        QByteArray burst;
        while (burst.size() < 64 * 1024)
            burst += frame;
        char sink[64 * 1024];
        std::vector<int> fds(size_t(count), -1);
        while (!stop) {
            std::vector<pollfd> polls;
            for (int& fd : fds) {
                if (fd < 0) {
                    fd = TcpConnect(Remote::kPort);
                    ++stats.Connections;
                }
                while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
                }
                if (!SendSome(fd, burst, stats.Bytes) || !StillOpen(fd)) {
                    ::close(fd);
                    fd = -1;
                    continue;
                }
                polls.push_back({fd, POLLIN | POLLOUT, 0});
            }
            ::poll(polls.data(), polls.size(), 10);
        }
        for (const int fd : fds)
            if (fd >= 0) ::close(fd);
    };
}

// Remote control: the same frames, the ACKs never read (a small receive buffer); a client that
// is cut off connects again.
TAttack RemoteSlowReader() {
    return [](const std::atomic<bool>& stop, TAttackStats& stats) {
        QByteArray burst;
        while (burst.size() < 16 * 1024)
            burst += "\x02JUMP\x04";
        int fd = -1;
        while (!stop) {
            if (fd < 0) {
                fd = TcpConnect(Remote::kPort, 2048);
                ++stats.Connections;
            }
            if (!SendSome(fd, burst, stats.Bytes) || !StillOpen(fd)) {
                ::close(fd);
                fd = -1;
                continue;
            }
            WaitWritable(fd, 10);
        }
        if (fd >= 0) ::close(fd);
    };
}

// Count connections held open to Port: every other one sends First once and then nothing more;
// one the server closes is opened again at once.
TAttack HalfOpenConnections(quint16 port, int count, QByteArray first) {
    return [port, count, first](const std::atomic<bool>& stop, TAttackStats& stats) {
        std::vector<int> fds(size_t(count), -1);
        while (!stop) {
            for (size_t i = 0; i < fds.size() && !stop; ++i) {
                if (fds[i] >= 0 && StillOpen(fds[i])) continue;
                if (fds[i] >= 0) ::close(fds[i]);
                fds[i] = TcpConnect(port, 0, false);
                if (fds[i] < 0) continue;
                ++stats.Connections;
                if (i % 2 == 1) {
                    WaitWritable(fds[i], 50);
                    SendSome(fds[i], first, stats.Bytes);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (const int fd : fds)
            if (fd >= 0) ::close(fd);
    };
}

// Viewer: Count connections each asking for the page and never reading it (a small receive
// buffer); a connection the server closes asks again at once.
TAttack ViewerSlowReaders(int count) {
    return [count](const std::atomic<bool>& stop, TAttackStats& stats) {
        const QByteArray get = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        std::vector<int> fds(size_t(count), -1);
        while (!stop) {
            for (size_t i = 0; i < fds.size() && !stop; ++i) {
                if (fds[i] >= 0 && StillOpen(fds[i])) continue;
                if (fds[i] >= 0) ::close(fds[i]);
                fds[i] = TcpConnect(kViewerPort, 1024, false);
                if (fds[i] < 0) continue;
                ++stats.Connections;
                WaitWritable(fds[i], 50);
                SendSome(fds[i], get, stats.Bytes);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (const int fd : fds)
            if (fd >= 0) ::close(fd);
    };
}

// Viewer: Count WebSocket viewers that send pings as fast as they can and never read (the
// server answers every ping with a pong); one the server drops connects again.
TAttack ViewerPingFlood(int count) {
    return [count](const std::atomic<bool>& stop, TAttackStats& stats) {
        const QByteArray upgrade = "GET /feed HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                   "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                   "Sec-WebSocket-Version: 13\r\n\r\n";
        QByteArray ping("\x89\xFD\x01\x02\x03\x04", 6); // FIN + ping, masked, 125 bytes
        ping += QByteArray(125, 'p');
        QByteArray burst;
        while (burst.size() < 64 * 1024)
            burst += ping;
        std::vector<int> fds(size_t(count), -1);
        while (!stop) {
            for (size_t i = 0; i < fds.size() && !stop; ++i) {
                if (fds[i] >= 0 && StillOpen(fds[i]) && SendSome(fds[i], burst, stats.Bytes)) continue;
                if (fds[i] >= 0) ::close(fds[i]);
                fds[i] = TcpConnect(kViewerPort, 1024);
                if (fds[i] < 0) continue;
                ++stats.Connections;
                SendSome(fds[i], upgrade, stats.Bytes);
                // The server's answer to the upgrade, then only pings.
                QByteArray answer;
                const qint64 until = NowUs() + 2000000;
                while (!answer.contains("\r\n\r\n") && NowUs() < until && !stop) {
                    char buf[512];
                    pollfd p{fds[i], POLLIN, 0};
                    if (::poll(&p, 1, 50) == 1) {
                        const ssize_t n = ::recv(fds[i], buf, sizeof buf, 0);
                        if (n <= 0) break;
                        answer += QByteArray(buf, int(n));
                    }
                }
                fprintf(stderr, "ANSWER %s\n", answer.left(40).replace("\r\n", " ").constData());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (const int fd : fds)
            if (fd >= 0) ::close(fd);
    };
}

} // namespace

class TestHostilePeers : public QObject {
    Q_OBJECT

    THostileTarget FTarget;
    std::unique_ptr<TCueInputs> FInputs;
    std::unique_ptr<TShowSyncBackup> FSync;
    std::unique_ptr<TViewerHost> FViewer;

    TAttack AttackFor(const QString& name) {
        QByteArray cueName("/cue\0\0\0\0,s\0\0", 12);
        cueName += "no such cue at all";
        cueName += QByteArray(4 - cueName.size() % 4, '\0');
        // A LINE that matches no line walks the whole script; the empty frame is the shortest
        // that is acknowledged.
        if (name == "remote frame flood") return RemoteFrameFlood(1, "\x02LINE999999\x04");
        if (name == "remote frame flood, every client")
            return RemoteFrameFlood(TRemoteControlServer::kMaxClients, "\x02LINE999999\x04");
        if (name == "remote empty frames, every client")
            return RemoteFrameFlood(TRemoteControlServer::kMaxClients, "\x02\x04");
        if (name == "remote slow reader") return RemoteSlowReader();
        if (name == "remote half-open") return HalfOpenConnections(Remote::kPort, 64, "\x02TEXThalf a fr");
        if (name == "osc flood") return UdpFlood(Osc::kPort, cueName);
        if (name == "art-net poll flood") return UdpFlood(ArtNet::kPort, ArtPoll());
        if (name == "art-net dmx flood") return UdpFlood(ArtNet::kPort, ArtDmxCue(kAttackCue));
        if (name == "sync flood") return UdpFlood(ShowSync::kSyncPort, "CUE=0\r");
        if (name == "viewer half-open") return HalfOpenConnections(kViewerPort, 600, "GET / HTTP/1.1\r\nHo");
        if (name == "viewer slow readers") return ViewerSlowReaders(300);
        if (name == "viewer ping flood") return ViewerPingFlood(20);
        return {};
    }

private slots:
    void initTestCase() {
        const auto interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& i : interfaces)
            if (!i.flags().testFlag(QNetworkInterface::IsLoopBack))
                QFAIL(qPrintable("not inside a private network namespace (found " + i.name() + ")"));
        FInputs = std::make_unique<TCueInputs>(FTarget);
        TSettings s;
        s.DmxSelectorItemIndex = 1; // Art-Net, universe 0, cue channel 1
        FInputs->Dmx().LoadFromSettings(s);
        FInputs->Start();
        FInputs->EnterShowMode();
        QVERIFY(FInputs->ArtNetNode().IsOpen());
        QVERIFY(FInputs->OscNode().IsOpen());
        QVERIFY(FInputs->RemoteControl().IsListening());
        FSync = std::make_unique<TShowSyncBackup>();
        FSync->SetRowCount(kScriptLines + 1);
        connect(FSync.get(), &TShowSyncBackup::cueReceived, this, [this](int) { ++FTarget.Other; });
        QVERIFY(FSync->OpenSyncPort());
        FViewer = std::make_unique<TViewerHost>();
        QVERIFY(FViewer->Start(QHostAddress::LocalHost, kViewerPort, TViewerServer::kDefaultMaxViewers));
    }
    void cleanupTestCase() {
        FViewer.reset();
        FSync.reset();
        FInputs.reset();
    }

    // A burst of datagrams already waiting in the socket when the event loop comes round: a
    // timer started as the first one is handled must fire before the last one is, so a flood
    // that never lets the queue empty cannot hold the other inputs and the timers; and every
    // datagram of the burst is still handled, in order.
    void BurstsLeaveTheEventLoopATurn_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("osc") << "osc";
        QTest::newRow("art-net") << "art-net";
        QTest::newRow("sync") << "sync";
    }
    void BurstsLeaveTheEventLoopATurn() {
        QFETCH(QString, input);
        constexpr int kBurst = 100; // several events' worth, and room for all in the socket
        QVERIFY(kBurst > 2 * TOscNode::kMaxDatagramsPerEvent &&
                kBurst > 2 * TArtNetNode::kMaxDatagramsPerEvent &&
                kBurst > 2 * TShowSyncBackup::kMaxDatagramsPerEvent);
        QList<int> handled;
        int handledWhenTimerFired = -1;
        auto onCue = [&](int cue) {
            if (handled.isEmpty())
                QTimer::singleShot(0, this, [&] { handledWhenTimerFired = int(handled.size()); });
            handled << cue;
        };
        // The sync backup selects rows; the cue inputs go through the target.
        const QMetaObject::Connection sync =
            connect(FSync.get(), &TShowSyncBackup::cueReceived, this, [&](int row) { onCue(row); });
        FTarget.OnCue = onCue;
        const int fd = UdpSocket();
        for (int i = 1; i <= kBurst; ++i) {
            if (input == "osc")
                QVERIFY(SendTo(fd, Osc::kPort, OscLine(kGoodCues + i)));
            else if (input == "art-net")
                QVERIFY(SendTo(fd, ArtNet::kPort, ArtDmxCue(kGoodCues + i)));
            else
                QVERIFY(SendTo(fd, ShowSync::kSyncPort, ShowSync::SyncMessage(kGoodCues + i)));
        }
        ::close(fd);
        QList<int> expected;
        for (int i = 1; i <= kBurst; ++i)
            expected << kGoodCues + i;
        QTRY_COMPARE(handled, expected);
        FTarget.OnCue = nullptr;
        disconnect(sync);
        qInfo("%s: %d of a burst of %d handled before a timer had its turn", qPrintable(input),
              handledWhenTimerFired, kBurst);
        QVERIFY(handledWhenTimerFired >= 1);
        QVERIFY(handledWhenTimerFired < kBurst);
    }

    void GoodCuesGoOnAndMemoryStaysBounded_data() {
        QTest::addColumn<QString>("attack");
        QTest::addColumn<QString>("good"); // the input the good peer uses
        QTest::newRow("remote control: frame flood") << "remote frame flood"
                                                     << "osc";
        QTest::newRow("remote control: frame flood, every client") << "remote frame flood, every client"
                                                                   << "osc";
        QTest::newRow("remote control: empty frames, every client") << "remote empty frames, every client"
                                                                    << "osc";
        QTest::newRow("remote control: slow reader") << "remote slow reader"
                                                     << "osc";
        QTest::newRow("remote control: half-open") << "remote half-open"
                                                   << "osc";
        QTest::newRow("osc: flood") << "osc flood"
                                    << "remote";
        QTest::newRow("art-net: poll flood") << "art-net poll flood"
                                             << "osc";
        QTest::newRow("art-net: dmx flood") << "art-net dmx flood"
                                            << "remote";
        QTest::newRow("sync: flood") << "sync flood"
                                     << "osc";
        QTest::newRow("viewer: half-open") << "viewer half-open"
                                           << "osc";
        QTest::newRow("viewer: slow readers") << "viewer slow readers"
                                              << "osc";
        QTest::newRow("viewer: ping flood") << "viewer ping flood"
                                            << "osc";
    }
    void GoodCuesGoOnAndMemoryStaysBounded() {
        QFETCH(QString, attack);
        QFETCH(QString, good);
        FTarget.ActedUs.assign(kGoodCues + 1, -1);
        QTest::qWait(200); // what earlier attacks left behind is cleared away
        FTarget.Other = 0;
        const TAttack run = AttackFor(attack);
        QVERIFY(run);

        // Resident memory, sampled from a thread of its own (the main thread may be the one held).
        std::atomic<bool> stopSampler{false};
        const qint64 baseKiB = RssKiB();
        std::atomic<qint64> peakKiB{baseKiB};
        std::thread sampler([&] {
            while (!stopSampler) {
                const qint64 now = RssKiB();
                if (now > peakKiB) peakKiB = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });

        const quint64 droppedBefore = FViewer->DroppedCount();
        const quint64 refusedBefore = FViewer->RefusedCount();
        std::atomic<bool> stopAttack{false};
        TAttackStats stats;
        std::thread attacker([&] { run(stopAttack, stats); });

        // The good peer: one cue every kGoodIntervalMs, with its send time.
        std::vector<std::atomic<qint64>> sentUs(kGoodCues + 1);
        std::atomic<int> sendFailures{0};
        const bool viaOsc = good == "osc";
        // It lives until its cues have been acted on: a connection closed with unread ACKs would
        // be reset, and the frames the station has not read yet would go with it.
        std::unique_ptr<TGoodPeer> peer;
        if (viaOsc)
            peer = std::make_unique<TOscGoodPeer>();
        else
            peer = std::make_unique<TRemoteGoodPeer>();
        std::thread goodPeer([&] {
            // The first cue goes when the flood is under way.
            const qint64 start = NowUs() + 300000;
            for (int seq = 1; seq <= kGoodCues; ++seq) {
                std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                    std::chrono::microseconds(start + qint64(seq) * kGoodIntervalMs * 1000)));
                sentUs[size_t(seq)] = NowUs();
                if (!peer->Send(seq)) ++sendFailures;
            }
            // The attack ends here, not on the main thread, which may be the one held: the last
            // cue has twice the bound to be acted on while the attack goes on.
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * kWorstDelayBoundMs));
            stopAttack = true;
        });
        auto allActed = [&] {
            return std::all_of(FTarget.ActedUs.begin() + 1, FTarget.ActedUs.end(),
                               [](qint64 t) { return t >= 0; });
        };
        int maxRemoteClients = 0;
        (void)QTest::qWaitFor(
            [&] {
                maxRemoteClients = std::max(maxRemoteClients, FInputs->RemoteControl().ClientCount());
                return stopAttack.load();
            },
            60000);
        const qint64 endKiB = RssKiB();
        attacker.join();
        goodPeer.join();
        // Cues that came only after the attack stopped count as late, not as lost.
        (void)QTest::qWaitFor(allActed, 10000);
        stopSampler = true;
        sampler.join();
        peer.reset();

        int lost = 0;
        qint64 worstUs = 0;
        std::vector<qint64> delays;
        for (int seq = 1; seq <= kGoodCues; ++seq) {
            const qint64 acted = FTarget.ActedUs[size_t(seq)];
            if (acted < 0) {
                ++lost;
                continue;
            }
            delays.push_back(acted - sentUs[size_t(seq)]);
            worstUs = std::max(worstUs, delays.back());
        }
        std::sort(delays.begin(), delays.end());
        const qint64 medianUs = delays.empty() ? -1 : delays[delays.size() / 2];
        qInfo("%s: good cues via %s: %d of %d acted on, delay median %.1f ms, worst %.1f ms; attacker sent "
              "%.1f MB over %lld connections; RSS %lld KiB before, peak +%lld KiB, at the end +%lld KiB; "
              "attacker's messages acted on %lld; remote clients at most %d; viewers at the end %d, dropped "
              "%llu, refused %llu "
              "during the attack",
              qPrintable(attack), qPrintable(good), kGoodCues - lost, kGoodCues, medianUs / 1000.0,
              worstUs / 1000.0, stats.Bytes / 1e6, qlonglong(stats.Connections.load()), baseKiB,
              peakKiB - baseKiB, endKiB - baseKiB, qlonglong(FTarget.Other), maxRemoteClients,
              FViewer->ViewerCount(), qulonglong(FViewer->DroppedCount() - droppedBefore),
              qulonglong(FViewer->RefusedCount() - refusedBefore));
        QCOMPARE(sendFailures.load(), 0);
        QCOMPARE(lost, 0);
        QVERIFY2(worstUs / 1000 < kWorstDelayBoundMs,
                 qPrintable(QStringLiteral("worst delay %1 ms").arg(worstUs / 1000)));
        if (kResidentMemoryTells)
            QVERIFY2(peakKiB - baseKiB < kMemoryGrowthBoundKiB,
                     qPrintable(QStringLiteral("memory grew by %1 KiB").arg(peakKiB - baseKiB)));
        QVERIFY(maxRemoteClients <= TRemoteControlServer::kMaxClients + 1);
    }
};

QTEST_GUILESS_MAIN(TestHostilePeers)
#include "tst_HostilePeers.moc"
