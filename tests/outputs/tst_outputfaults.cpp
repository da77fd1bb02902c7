// Outputs whose peers vanish, refuse, drop SYNs, stall or flap, each beside a healthy loopback
// output: cues go out every 100 ms through the real dispatcher while the faulty peer goes down
// and comes back twice. The healthy output must receive every line within a generous bound (the
// worst delay is printed), no cue may hold the caller, and the faulty output must deliver again
// once its peer is back. Runs in a private network namespace of its own (the SYN case adds an
// address there whose packets vanish).

#include "outputs/Dispatcher.h"
#include "outputs/OutputConfig.h"
#include "outputs/OutputPortTable.h"
#include "outputs/SendData.h"
#include "render/SignFonts.h"
#include "render/SignPicture.h"
#include "support/Clock.h"

#include "outputs/NetTestHelpers.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSerialPort>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

#include <functional>
#include <memory>

using namespace nettest;

namespace {

constexpr int kCueIntervalMs = 100;
constexpr qint64 kHealthyBoundMs = 1000;

// The far end of the faulty output, which the test takes down and brings back.
class TFaultPeer : public QObject {
public:
    // The output's entry in the output configuration (its language is French).
    virtual TOutputConfigEntry Entry() = 0;
    virtual void Break() = 0;
    virtual void Mend() = 0;
    // Everything received since the peer was (re)started, as text.
    QByteArray FReceived;
    // The payload of cue N for this output (the stalled peer gets large ones).
    virtual QByteArray Payload(int n) { return "c" + QByteArray::number(n) + "\r"; }
    // True once the line of some cue >= N has arrived.
    bool HasCueFrom(int n) const {
        for (int i = n; i < n + 200; ++i)
            if (FReceived.contains(Marker(i))) return true;
        return false;
    }
    virtual QByteArray Marker(int n) const { return "c" + QByteArray::number(n) + "\r"; }
};

// A loopback TCP peer that goes away (the connection closed, the port then refusing) and
// comes back on the same port.
class TRefusingPeer : public TFaultPeer {
public:
    TRefusingPeer() { Listen(0); }
    TOutputConfigEntry Entry() override {
        return {OutputKind::Tcp, {QString("127.0.0.1:%1").arg(FPort), "Language: French"}};
    }
    void Break() override {
        FServer.close();
        for (QTcpSocket* s : FSockets)
            if (s) s->abort();
        FSockets.clear();
    }
    void Mend() override { Listen(FPort); }

protected:
    void Listen(quint16 port, const QHostAddress& at = QHostAddress::LocalHost) {
        QVERIFY(FServer.listen(at, port));
        FPort = FServer.serverPort();
        disconnect(&FServer, nullptr, this, nullptr);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = FServer.nextPendingConnection()) {
                FSockets.append(s);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { Read(s); });
            }
        });
    }
    virtual void Read(QTcpSocket* s) { FReceived += s->readAll(); }
    QTcpServer FServer;
    quint16 FPort = 0;
    QList<QPointer<QTcpSocket>> FSockets;
};

// A peer whose address stops answering: the output's SYNs vanish (see MakeSilentAddress).
// Coming back, the address is this namespace's own again and a listener waits on it.
class TSilentPeer : public TRefusingPeer {
public:
    TSilentPeer() {
        FServer.close();
        FAddress = MakeSilentAddress();
        Run("ip", {"addr", "add", FAddress + "/32", "dev", "lv1"});
        Listen(0, QHostAddress(FAddress));
    }
    ~TSilentPeer() override { Run("ip", {"addr", "del", FAddress + "/32", "dev", "lv1"}); }
    TOutputConfigEntry Entry() override {
        return {OutputKind::Tcp, {QString("%1:%2").arg(FAddress).arg(FPort), "Language: French"}};
    }
    void Break() override {
        TRefusingPeer::Break();
        QVERIFY(Run("ip", {"addr", "del", FAddress + "/32", "dev", "lv1"}));
    }
    void Mend() override {
        QVERIFY(Run("ip", {"addr", "add", FAddress + "/32", "dev", "lv1"}));
        Listen(FPort, QHostAddress(FAddress));
    }
    QString FAddress;
};

// A peer that keeps the connection but stops reading: its receive window closes and the
// output's send buffer fills. Cues carry 200 KB each so that happens within seconds.
class TStallingPeer : public TRefusingPeer {
public:
    QByteArray Payload(int n) override {
        return "c" + QByteArray::number(n) + QByteArray(200 * 1024, 'x') + "\r";
    }
    void Break() override {
        FStalled = true;
        for (QTcpSocket* s : FSockets)
            if (s) s->setReadBufferSize(1);
    }
    void Mend() override {
        FStalled = false;
        for (QTcpSocket* s : FSockets)
            if (s) {
                s->setReadBufferSize(0);
                Read(s);
            }
    }

protected:
    void Read(QTcpSocket* s) override {
        if (FStalled) return;
        // Only the markers matter: the padding is dropped as it comes.
        const QByteArray got = s->readAll();
        FReceived += QByteArray(got).replace('x', QByteArray());
    }
    bool FStalled = false;
};

// The streaming studio's WebSocket server, stopped (its clients cut off) and started again on
// the same port.
class TWebSocketPeer : public TFaultPeer {
public:
    TWebSocketPeer() {
        Listen(0);
        connect(&FServer, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* c = FServer.nextPendingConnection()) {
                FClients.append(c);
                connect(c, &QWebSocket::textMessageReceived, this,
                        [this](const QString& m) { FReceived += m.toUtf8() + "\n"; });
            }
        });
    }
    TOutputConfigEntry Entry() override {
        return {OutputKind::Obs, {QString("ws://127.0.0.1:%1").arg(FPort), "Language: French"}};
    }
    QByteArray Marker(int n) const override { return "\"text\":\"c" + QByteArray::number(n) + "\""; }
    void Break() override {
        FServer.close();
        for (QWebSocket* c : FClients)
            if (c) c->abort();
        FClients.clear();
    }
    void Mend() override { Listen(FPort); }

private:
    void Listen(quint16 port) {
        QVERIFY(FServer.listen(QHostAddress::LocalHost, port));
        FPort = FServer.serverPort();
    }
    QWebSocketServer FServer{"studio", QWebSocketServer::NonSecureMode};
    quint16 FPort = 0;
    QList<QPointer<QWebSocket>> FClients;
};

// A UDP receiver that goes away (its port then unreachable) and comes back on the same port.
class TUdpPeer : public TFaultPeer {
public:
    TUdpPeer() {
        Bind(0);
        connect(&FSocket, &QUdpSocket::readyRead, this, [this] {
            while (FSocket.hasPendingDatagrams()) {
                QByteArray d(int(FSocket.pendingDatagramSize()), '\0');
                FSocket.readDatagram(d.data(), d.size());
                FReceived += d;
            }
        });
    }
    TOutputConfigEntry Entry() override {
        return {OutputKind::Udp, {QString("127.0.0.1:%1").arg(FPort), "Language: French"}};
    }
    void Break() override { FSocket.close(); }
    void Mend() override { Bind(FPort); }

private:
    void Bind(quint16 port) {
        QVERIFY(FSocket.bind(QHostAddress::LocalHost, port));
        FPort = FSocket.localPort();
    }
    QUdpSocket FSocket;
    quint16 FPort = 0;
};

// A streaming studio that keeps its WebSocket connection open but stops reading from it. A
// minimal server of the test's own (Qt's server always reads): it answers the opening handshake
// and unmasks the client's frames, or, while stalled, leaves them in the kernel.
class TStallingWebSocketPeer : public TFaultPeer {
public:
    TStallingWebSocketPeer() {
        QVERIFY(FServer.listen(QHostAddress::LocalHost));
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = FServer.nextPendingConnection()) {
                FSockets.append(s);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { Read(s); });
            }
        });
    }
    TOutputConfigEntry Entry() override {
        return {OutputKind::Obs,
                {QString("ws://127.0.0.1:%1").arg(FServer.serverPort()), "Language: French"}};
    }
    QByteArray Payload(int n) override {
        return "c" + QByteArray::number(n) + QByteArray(200 * 1024, '#') + "\r";
    }
    QByteArray Marker(int n) const override { return "\"text\":\"c" + QByteArray::number(n) + "\""; }
    void Break() override {
        FStalled = true;
        for (QTcpSocket* s : FSockets)
            if (s) s->setReadBufferSize(1);
    }
    void Mend() override {
        FStalled = false;
        for (QTcpSocket* s : FSockets)
            if (s) {
                s->setReadBufferSize(0);
                Read(s);
            }
    }

private:
    void Read(QTcpSocket* s) {
        if (FStalled) return;
        QByteArray& in = FIn[s];
        in += s->readAll();
        if (!FOpen.contains(s)) {
            const qsizetype end = in.indexOf("\r\n\r\n");
            if (end < 0) return;
            QByteArray key;
            for (const QByteArray& line : in.left(end).split('\n'))
                if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
            in.remove(0, end + 4);
            const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                               QCryptographicHash::Sha1)
                                          .toBase64();
            s->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Accept: " +
                     accept + "\r\n\r\n");
            FOpen.insert(s);
        }
        // Frames from a client: FIN/opcode, mask bit and length, the mask, the masked payload.
        for (;;) {
            if (in.size() < 2) return;
            const auto* b = reinterpret_cast<const uchar*>(in.constData());
            const int opcode = b[0] & 0x0F;
            quint64 length = b[1] & 0x7F;
            qsizetype at = 2;
            if (length == 126) {
                if (in.size() < 4) return;
                length = qFromBigEndian<quint16>(b + 2);
                at = 4;
            } else if (length == 127) {
                if (in.size() < 10) return;
                length = qFromBigEndian<quint64>(b + 2);
                at = 10;
            }
            if (quint64(in.size()) < quint64(at) + 4 + length) return;
            const QByteArray mask = in.mid(at, 4);
            QByteArray payload = in.mid(at + 4, qsizetype(length));
            for (qsizetype i = 0; i < payload.size(); ++i)
                payload[i] = char(payload[i] ^ mask[i % 4]);
            in.remove(0, at + 4 + qsizetype(length));
            // Only the markers matter: the padding is dropped as it comes.
            if (opcode <= 2) FReceived += payload.replace('#', QByteArray()) + "\n";
        }
    }
    QTcpServer FServer;
    QList<QPointer<QTcpSocket>> FSockets;
    QHash<QTcpSocket*, QByteArray> FIn;
    QSet<QTcpSocket*> FOpen;
    bool FStalled = false;
};

// A serial line through a socat pseudo-terminal pair: socat ends (the line is gone) and starts
// again with the same names, as when a USB adapter is pulled out and plugged back in.
class TSerialPeer : public TFaultPeer {
public:
    TSerialPeer() : FA(FDir.filePath("ttyA")), FB(FDir.filePath("ttyB")) { Start(); }
    ~TSerialPeer() override { Stop(); }
    TOutputConfigEntry Entry() override { return {OutputKind::Serial, {FA, "Language: French"}}; }
    void Break() override { Stop(); }
    void Mend() override { Start(); }

private:
    void Start() {
        FSocat = std::make_unique<QProcess>();
        FSocat->start("socat", {"pty,raw,echo=0,link=" + FA, "pty,raw,echo=0,link=" + FB});
        QTRY_VERIFY(QFile::exists(FA) && QFile::exists(FB));
        FLine = std::make_unique<QSerialPort>(FB);
        QVERIFY(FLine->open(QIODevice::ReadWrite));
        connect(FLine.get(), &QSerialPort::readyRead, this, [this] { FReceived += FLine->readAll(); });
    }
    void Stop() {
        if (FLine) FLine->close();
        FLine.reset();
        if (FSocat) {
            FSocat->kill();
            FSocat->waitForFinished();
        }
        FSocat.reset();
        QTRY_VERIFY(!QFile::exists(FA));
    }
    QTemporaryDir FDir;
    QString FA, FB;
    std::unique_ptr<QProcess> FSocat;
    std::unique_ptr<QSerialPort> FLine;
};

// The healthy output's peer: notes when each line arrives.
class TTimedSink : public QObject {
public:
    explicit TTimedSink(const QElapsedTimer& clock) : FClock(clock) {
        FServer.listen(QHostAddress::LocalHost);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = FServer.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    FPartial += s->readAll();
                    qsizetype end;
                    while ((end = FPartial.indexOf('\r')) >= 0) {
                        FArrived.append({FPartial.left(end), FClock.elapsed()});
                        FPartial.remove(0, end + 1);
                    }
                });
        });
    }
    const QElapsedTimer& FClock;
    QTcpServer FServer;
    QByteArray FPartial;
    QList<QPair<QByteArray, qint64>> FArrived;
};

using TPeerFactory = std::function<std::unique_ptr<TFaultPeer>()>;

} // namespace

Q_DECLARE_METATYPE(TPeerFactory)

class TstOutputFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(FFonts.LoadSignFonts()); }
    void healthyOutputKeepsPaceAndFaultyOneRecovers_data();
    void healthyOutputKeepsPaceAndFaultyOneRecovers();

private:
    TSignFonts FFonts;
};

void TstOutputFaults::healthyOutputKeepsPaceAndFaultyOneRecovers_data() {
    QTest::addColumn<TPeerFactory>("makePeer");
    QTest::addColumn<int>("downMs"); // how long the peer stays away each time
    QTest::newRow("TCP peer vanishes, then refuses")
        << TPeerFactory([] { return std::make_unique<TRefusingPeer>(); }) << 2000;
    // Longer than the 5 s an output keeps its messages while it cannot connect.
    QTest::newRow("TCP SYNs dropped") << TPeerFactory([] { return std::make_unique<TSilentPeer>(); }) << 6500;
    QTest::newRow("TCP peer stops reading")
        << TPeerFactory([] { return std::make_unique<TStallingPeer>(); }) << 6000;
    QTest::newRow("WebSocket server restarts")
        << TPeerFactory([] { return std::make_unique<TWebSocketPeer>(); }) << 2000;
    QTest::newRow("UDP receiver goes away")
        << TPeerFactory([] { return std::make_unique<TUdpPeer>(); }) << 2000;
    QTest::newRow("WebSocket server stops reading")
        << TPeerFactory([] { return std::make_unique<TStallingWebSocketPeer>(); }) << 6000;
    QTest::newRow("serial line closed and reopened")
        << TPeerFactory([] { return std::make_unique<TSerialPeer>(); }) << 2000;
}

void TstOutputFaults::healthyOutputKeepsPaceAndFaultyOneRecovers() {
    QFETCH(TPeerFactory, makePeer);
    QFETCH(int, downMs);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<TFaultPeer> peer = makePeer();
    if (QTest::currentTestFailed()) return;
    TTimedSink healthy(clock);

    TSystemClock systemClock;
    TSignDetailsTable details;
    TOutputPortTable table(systemClock, details);
    TSignRenderer renderer(FFonts);
    TOutputDispatcher dispatcher(table, renderer);
    TOutputConfig config;
    // The faulty output first: the walk reaches the healthy one after it.
    config.Entries = {
        peer->Entry(),
        {OutputKind::Tcp, {QString("127.0.0.1:%1").arg(healthy.FServer.serverPort()), "Language: Caption"}}};
    QSignalSpy built(&table, &TOutputPortTable::BuildFinished);
    table.Build(config, {"Caption", "French"});
    QTRY_COMPARE(built.count(), 1);
    TSendCOMTCPUDP* faulty = table.OutputPort(0);
    QVERIFY(faulty);

    // A cue every 100 ms, as fast as an operator at full tilt.
    QList<qint64> sentAt;
    qint64 longestCall = 0;
    qint64 mostUnsent = 0;
    QTimer cues;
    cues.setInterval(kCueIntervalMs);
    connect(&cues, &QTimer::timeout, this, [&] {
        const int n = int(sentAt.size());
        TOutputMessageSet set;
        set[0] = "c" + QByteArray::number(n) + "\r";
        set[1] = peer->Payload(n);
        sentAt.append(clock.elapsed());
        QElapsedTimer call;
        call.start();
        dispatcher.SendToComPort(set);
        longestCall = qMax(longestCall, call.elapsed());
        mostUnsent = qMax(mostUnsent, faulty->UnsentBytes());
    });
    cues.start();

    QTRY_VERIFY2_WITH_TIMEOUT(peer->HasCueFrom(0), peer->FReceived.left(300).constData(),
                              10000); // the faulty output works at first
    for (int round = 0; round < 2; ++round) {
        peer->Break();
        if (QTest::currentTestFailed()) return;
        QTest::qWait(downMs);
        peer->FReceived.clear();
        peer->Mend();
        if (QTest::currentTestFailed()) return;
        const int back = int(sentAt.size());
        // Back within one reconnection period (5 s) and a few cues.
        QTRY_VERIFY_WITH_TIMEOUT(peer->HasCueFrom(back), 15000);
    }
    cues.stop();

    // The healthy output got every line, in order, each soon after it was sent.
    QTRY_COMPARE_WITH_TIMEOUT(healthy.FArrived.size(), sentAt.size(), 5000);
    qint64 worst = 0;
    for (int i = 0; i < sentAt.size(); ++i) {
        QCOMPARE(healthy.FArrived[i].first, "c" + QByteArray::number(i));
        worst = qMax(worst, healthy.FArrived[i].second - sentAt[i]);
    }
    qInfo(
        "%lld cues; healthy output's worst delay %lld ms; longest dispatch %lld ms; faulty output sent %llu, "
        "dropped %llu, held at most %lld bytes unsent",
        qint64(sentAt.size()), worst, longestCall, faulty->SentCount(), faulty->DroppedCount(), mostUnsent);
    // A peer that does not read costs this process a bounded amount, whatever the show sends.
    QVERIFY2(mostUnsent <= TSendCOMTCPUDP::kMaxUnsentBytes + peer->Payload(0).size(),
             qPrintable(QString("%1 bytes held for a peer that does not read").arg(mostUnsent)));
    QVERIFY2(worst < kHealthyBoundMs, qPrintable(QString("worst delay %1 ms").arg(worst)));
    QVERIFY2(longestCall < kHealthyBoundMs,
             qPrintable(QString("a cue held the caller %1 ms").arg(longestCall)));
}

QTEST_MAIN(TstOutputFaults)
#include "tst_outputfaults.moc"
