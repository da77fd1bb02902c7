// Audience viewer benchmark.
//
// The viewers (500 by default, spread over three languages) are WebSocket clients on a thread
// of their own, as phones would be; 16 TCP outputs' receivers run on another. Each round the UI
// thread calls SendToComPort with a fresh message set (every language its own line) and waits
// until every viewer and every TCP receiver has it. Measured per round: from SendToComPort to
// the last viewer's message, and to the last TCP receiver's bytes; then the same TCP figure
// with no viewer output at all, to see what the viewers cost the other outputs.

#include "outputs/Outputs.h"
#include "outputs/viewer/ViewerServer.h"
#include "render/SignCodes.h"
#include "render/SignFonts.h"
#include "render/SignPicture.h"
#include "support/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QElapsedTimer gClock;

struct TPeerState {
    std::atomic<int> Count{0};
    std::atomic<qint64> LastAtNs{0};
    void Note() {
        LastAtNs.store(gClock.nsecsElapsed());
        Count.fetch_add(1);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    }
};

class TPeers : public QObject {
public:
    std::vector<std::unique_ptr<TPeerState>> Viewers, Tcp;
    std::vector<quint16> TcpPorts;

    void CreateTcp(int n) {
        for (int i = 0; i < n; ++i) {
            auto* server = new QTcpServer(this);
            server->listen(QHostAddress::LocalHost, 0);
            Tcp.push_back(std::make_unique<TPeerState>());
            TPeerState* st = Tcp.back().get();
            connect(server, &QTcpServer::newConnection, this, [this, server, st] {
                while (QTcpSocket* s = server->nextPendingConnection())
                    connect(s, &QTcpSocket::readyRead, this, [s, st] {
                        const QByteArray data = s->readAll();
                        for (int k = 0; k < data.count('\r'); ++k)
                            st->Note();
                    });
            });
            TcpPorts.push_back(server->serverPort());
        }
    }
    // Viewers as light as a phone's browser is to us: a plain socket that does the WebSocket
    // handshake and notes each line frame as it arrives (frames from the server are not masked,
    // so the JSON text is there to see).
    void CreateViewers(int n, quint16 port) {
        const char* langs[] = {"Caption", "Fran%C3%A7ais", "Deutsch"};
        for (int i = 0; i < n; ++i) {
            auto* s = new QTcpSocket(this);
            Viewers.push_back(std::make_unique<TPeerState>());
            TPeerState* st = Viewers.back().get();
            connect(s, &QTcpSocket::readyRead, this, [s, st] {
                const QByteArray data = s->readAll();
                qsizetype at = 0;
                while ((at = data.indexOf("\"type\":\"line\"", at)) >= 0) {
                    st->Note();
                    ++at;
                }
            });
            const QByteArray lang(langs[i % 3]);
            connect(s, &QTcpSocket::connected, this, [s, lang] {
                s->write("GET /feed?lang=" + lang +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
            });
            s->connectToHost(QHostAddress::LocalHost, port);
        }
    }
};

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

struct TFigures {
    std::vector<double> Viewers, Tcp, Call;
};

TFigures Run(TOutputs& outputs, TPeers& peers, int rounds, bool withViewers) {
    TFigures f;
    for (int r = 0; r < rounds; ++r) {
        TOutputMessageSet set;
        for (int i = 0; i < kLanguageCount; ++i)
            set[size_t(i)] = SignCodes::LiveTextMessage(0, 16, 8, 'A', SignCodes::RollSpeed(35),
                                                        "Round " + QByteArray::number(r) + " language " +
                                                            QByteArray::number(i) + " of the captions");
        const qint64 t0 = gClock.nsecsElapsed();
        outputs.SendToComPort(set);
        const qint64 t1 = gClock.nsecsElapsed();
        auto done = [&] {
            for (auto& s : peers.Tcp)
                if (s->Count.load() < r + 1) return false;
            if (withViewers)
                for (auto& s : peers.Viewers)
                    if (s->Count.load() < r + 1) return false;
            return true;
        };
        QElapsedTimer limit;
        limit.start();
        while (!done() && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!done()) {
            int tcpShort = 0, viewersShort = 0;
            for (auto& s : peers.Tcp)
                tcpShort += s->Count.load() < r + 1;
            for (auto& s : peers.Viewers)
                viewersShort += s->Count.load() < r + 1;
            std::fprintf(stderr, "round %d: %d TCP receivers and %d viewers lack their message\n", r, tcpShort,
                         viewersShort);
            std::exit(1);
        }
        qint64 lastTcp = 0, lastViewer = 0;
        for (auto& s : peers.Tcp)
            lastTcp = std::max(lastTcp, s->LastAtNs.load());
        for (auto& s : peers.Viewers)
            lastViewer = std::max(lastViewer, s->LastAtNs.load());
        f.Tcp.push_back((lastTcp - t0) / 1e6);
        f.Call.push_back((t1 - t0) / 1e6);
        if (withViewers) f.Viewers.push_back((lastViewer - t0) / 1e6);
        // Cues come from a person: let the sockets settle between them.
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 20)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return f;
}

void Print(const char* what, const std::vector<double>& v) {
    std::printf("%-44s median %7.2f ms   p99 %7.2f ms   max %7.2f ms\n", what, Percentile(v, 0.5),
                Percentile(v, 0.99), *std::max_element(v.begin(), v.end()));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int viewers = argc > 1 ? std::atoi(argv[1]) : 500;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
    gClock.start();
    const QStringList headers{"Caption", QString::fromUtf8("Fran\u00E7ais"), "Deutsch"};
    TSystemClock clock;
    TSignFonts fonts;
    TSignRenderer renderer(fonts);
    TSignDetailsTable details;
    TOutputs outputs(clock, details, renderer, [&] { return headers; });

    // Viewers on one thread, the TCP outputs' receivers on another, as separate devices would be.
    QThread peerThread, tcpThread;
    peerThread.start();
    tcpThread.start();
    TPeers peers, tcpPeers;
    peers.moveToThread(&peerThread);
    tcpPeers.moveToThread(&tcpThread);
    QMetaObject::invokeMethod(&tcpPeers, [&] { tcpPeers.CreateTcp(16); }, Qt::BlockingQueuedConnection);
    peers.Tcp.swap(tcpPeers.Tcp);
    peers.TcpPorts.swap(tcpPeers.TcpPorts);

    auto configure = [&](bool withViewer) {
        outputs.Config.Entries.clear();
        for (size_t i = 0; i < peers.TcpPorts.size(); ++i)
            outputs.Config.Entries.append(
                {"TCP Port", {QStringLiteral("127.0.0.1:%1").arg(peers.TcpPorts[i]), "Language: Caption"}});
        if (withViewer)
            outputs.Config.InsertAtTop({"WEB Viewer", {"127.0.0.1:0", "Max Viewers: 1000"}});
        outputs.Build();
    };

    // Without viewers first: the other outputs' own latency.
    configure(false);
    Run(outputs, peers, 5, false); // connections made
    for (auto& s : peers.Tcp)
        s->Count = 0;
    const TFigures alone = Run(outputs, peers, rounds, false);

    configure(true);
    const quint16 port = outputs.Viewer().Port();
    QMetaObject::invokeMethod(&peers, [&] { peers.CreateViewers(viewers, port); }, Qt::BlockingQueuedConnection);
    QElapsedTimer wait;
    wait.start();
    while (outputs.Viewer().ViewerCount() < viewers && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    std::printf("viewers connected: %d of %d in %lld ms\n", outputs.Viewer().ViewerCount(), viewers,
                static_cast<long long>(wait.elapsed()));
    if (outputs.Viewer().ViewerCount() < viewers) std::exit(1);
    Run(outputs, peers, 5, false); // the rebuilt TCP outputs connect again
    for (auto& s : peers.Tcp)
        s->Count = 0;
    for (auto& s : peers.Viewers)
        s->Count = 0;
    const TFigures with = Run(outputs, peers, rounds, true);

    std::printf("%d rounds, %d viewers over 3 languages, 16 TCP outputs\n", rounds, viewers);
    Print("SendToComPort -> last viewer's message", with.Viewers);
    Print("SendToComPort -> last TCP output (viewers)", with.Tcp);
    Print("SendToComPort -> last TCP output (no viewer)", alone.Tcp);
    Print("SendToComPort call itself (viewers)", with.Call);
    Print("SendToComPort call itself (no viewer)", alone.Call);
    std::printf("viewers dropped: %llu\n", static_cast<unsigned long long>(outputs.Viewer().DroppedCount()));
    outputs.Viewer().Stop();
    // The peers' sockets belong to their thread: they go there.
    QMetaObject::invokeMethod(&peers, [&] { qDeleteAll(peers.children()); }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(&tcpPeers, [&] { qDeleteAll(tcpPeers.children()); }, Qt::BlockingQueuedConnection);
    peerThread.quit();
    peerThread.wait();
    tcpThread.quit();
    tcpThread.wait();
    return 0;
}
