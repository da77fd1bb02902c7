// The transport of one output slot against real peers: loopback TCP and UDP listeners, a socat
// pseudo-terminal pair, a loopback WebSocket server, and (this test runs in its own network
// namespace) an address whose SYNs are never answered.

#include "outputs/SendData.h"
#include "support/Clock.h"

#include "outputs/NetTestHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace nettest;
using TState = TSendCOMTCPUDP::TTransportState;

namespace {
// With "first" sent at the clock's start to a peer that never completes the connection: a second
// message 3 s later waits too; each is dropped once it has waited 5 s, and the attempt is then
// given up.
void ExpectDropsAfterFiveSeconds(TSendCOMTCPUDP& t, TManualClock& clock) {
    clock.Advance(3000);
    t.SetSendData("second");
    QCOMPARE(t.State(), TState::Connecting);
    QCOMPARE(t.PendingCount(), 2);
    clock.Advance(2000); // first is 5 s old, second 2 s
    t.CheckPending();
    QCOMPARE(t.PendingCount(), 1);
    QCOMPARE(t.DroppedCount(), 1u);
    QCOMPARE(t.State(), TState::Connecting);
    clock.Advance(3000);
    t.CheckPending();
    QCOMPARE(t.PendingCount(), 0);
    QCOMPARE(t.DroppedCount(), 2u);
    QCOMPARE(t.State(), TState::Failed);
    QCOMPARE(t.SentCount(), 0u);
}
} // namespace

class TstSendData : public QObject {
    Q_OBJECT
private slots:
    void TcpQueuesUntilConnectedInOrder();
    void TcpEncodingByPort_data();
    void TcpEncodingByPort();
    void TcpChangedPortReconnects();
    void TcpReplyAppendsToReadData();
    void PeersThatTalkAllShowKeepOnlyTheStartOfWhatTheySend();
    void TcpRefusedFailsAndDrops();
    void TcpSilentPeerDropsAfterFiveSeconds();
    void UdpSendsCp1252Datagram();
    void UdpResolvesAHostNameOnce();
    void SerialFirstFieldWinsAndReadsReply();
    void WebSocketKeepsMessagesWhileConnectingAndReconnectsAtMostEvery5s();
    void WebSocketSilentServerDropsAfterFiveSeconds();
    void WebSocketQueueFollowsAModel();
};

void TstSendData::TcpQueuesUntilConnectedInOrder() {
    TSystemClock clock;
    TTcpSink sink;
    TSendCOMTCPUDP t(clock);
    t.FTCPAddress = "127.0.0.1";
    t.FTCPPort = QString::number(sink.Port());
    t.SetSendData("one\r");
    t.SetSendData("two\r");
    QCOMPARE(t.State(), TState::Connecting);
    QCOMPARE(t.PendingCount(), 2);
    QTRY_COMPARE(sink.All(), QByteArray("one\rtwo\r"));
    t.SetSendData("three\r"); // connected: goes at once on the same connection
    QTRY_COMPARE(sink.All(), QByteArray("one\rtwo\rthree\r"));
    QCOMPARE(sink.FReceived.size(), 1);
    QCOMPARE(t.State(), TState::Connected);
    QCOMPARE(t.SentCount(), 3u);
    QCOMPARE(t.DroppedCount(), 0u);
    QCOMPARE(t.SendData(), QString("three\r"));
}

void TstSendData::TcpEncodingByPort_data() {
    QTest::addColumn<quint16>("port");
    QTest::addColumn<QByteArray>("expected");
    // Port 4000 (streaming text receivers) takes UTF-8; every other port Windows-1252.
    QTest::newRow("4000 utf-8") << quint16(4000) << QByteArray("\xE2\x99\xAA caf\xC3\xA9\r\n");
    QTest::newRow("5000 cp1252") << quint16(5000) << QByteArray("^ caf\xE9\r\n");
}

void TstSendData::TcpEncodingByPort() {
    QFETCH(quint16, port);
    QFETCH(QByteArray, expected);
    TSystemClock clock;
    TTcpSink sink(port);
    QVERIFY(sink.FServer.isListening());
    TSendCOMTCPUDP t(clock);
    t.FTCPAddress = "127.0.0.1";
    t.FTCPPort = QString::number(port);
    t.SetSendData(QString::fromUtf8("\u266A caf\u00E9\r\n"));
    QTRY_COMPARE(sink.All(), expected);
}

void TstSendData::TcpChangedPortReconnects() {
    TSystemClock clock;
    TTcpSink a, b;
    TSendCOMTCPUDP t(clock);
    t.FTCPAddress = "127.0.0.1";
    t.FTCPPort = QString::number(a.Port());
    t.SetSendData("A");
    QTRY_COMPARE(a.All(), QByteArray("A"));
    t.FTCPPort = QString::number(b.Port());
    t.SetSendData("B");
    QTRY_COMPARE(b.All(), QByteArray("B"));
    QCOMPARE(a.All(), QByteArray("A"));
}

void TstSendData::TcpReplyAppendsToReadData() {
    TSystemClock clock;
    TTcpSink sink;
    TSendCOMTCPUDP t(clock);
    t.FTCPAddress = "127.0.0.1";
    t.FTCPPort = QString::number(sink.Port());
    QSignalSpy received(&t, &TSendCOMTCPUDP::DataReceived);
    t.SetSendData("GI");
    QTRY_COMPARE(sink.All(), QByteArray("GI"));
    sink.FSockets[0]->write("\rW352");
    QTRY_COMPARE(t.FReadData, QByteArray("\rW352"));
    sink.FSockets[0]->write("\rH64");
    QTRY_COMPARE(t.FReadData, QByteArray("\rW352\rH64"));
    QVERIFY(received.count() >= 2);
}

// Whatever a peer sends back is read, so its socket never backs up, but only the start of it is
// kept: a display that talks all show long, or a hostile peer, costs no memory.
void TstSendData::PeersThatTalkAllShowKeepOnlyTheStartOfWhatTheySend() {
    TSystemClock clock;
    QByteArray flood(8 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < flood.size(); ++i)
        flood[i] = char('a' + i % 26);

    TTcpSink sink;
    TSendCOMTCPUDP tcp(clock);
    tcp.FTCPAddress = "127.0.0.1";
    tcp.FTCPPort = QString::number(sink.Port());
    tcp.SetSendData("GI");
    QTRY_COMPARE(sink.All(), QByteArray("GI"));
    sink.FSockets[0]->write(flood);
    QTRY_VERIFY_WITH_TIMEOUT(sink.FSockets[0]->bytesToWrite() == 0, 20000);
    sink.FSockets[0]->write("end");
    QTRY_VERIFY(tcp.FReadData.size() == TSendCOMTCPUDP::kMaxReadData);
    QCOMPARE(tcp.FReadData, flood.first(TSendCOMTCPUDP::kMaxReadData));
    tcp.SetSendData("still sending");
    QTRY_COMPARE(sink.All(), QByteArray("GIstill sending"));

    // UDP: a burst larger than one event's share arrives whole and in order...
    TUdpSink udpSink;
    TSendCOMTCPUDP udp(clock);
    udp.FUDPAddress = "127.0.0.1";
    udp.FUDPPort = QString::number(udpSink.Port());
    udp.SetSendData("?");
    QTRY_COMPARE(udpSink.FDatagrams.size(), 1);
    QByteArray burst;
    for (int i = 0; i < 4 * TSendCOMTCPUDP::kMaxDatagramsPerEvent; ++i) {
        const QByteArray d = QByteArray::number(1000 + i);
        burst += d;
        udpSink.FSocket.writeDatagram(d, udpSink.FFrom, udpSink.FFromPort);
        // Twice one event's share waits at a time; the socket's receive buffer holds that much.
        if (i % (2 * TSendCOMTCPUDP::kMaxDatagramsPerEvent) == 2 * TSendCOMTCPUDP::kMaxDatagramsPerEvent - 1)
            QCoreApplication::processEvents();
    }
    QTRY_COMPARE(udp.FReadData, burst);
    // ...and a stream of datagrams is kept only up to the bound.
    udp.FReadData.clear();
    const QByteArray chunk = flood.first(8000);
    for (int i = 0; i < 200; ++i) {
        udpSink.FSocket.writeDatagram(chunk, udpSink.FFrom, udpSink.FFromPort);
        if (i % 16 == 15) QCoreApplication::processEvents();
    }
    QTRY_VERIFY(udp.FReadData.size() == TSendCOMTCPUDP::kMaxReadData);
    QVERIFY(udp.FReadData.startsWith(chunk));
}

void TstSendData::TcpRefusedFailsAndDrops() {
    TSystemClock clock;
    quint16 freePort;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        freePort = s.serverPort();
    }
    TSendCOMTCPUDP t(clock);
    t.FTCPAddress = "127.0.0.1";
    t.FTCPPort = QString::number(freePort);
    t.SetSendData("lost");
    QTRY_COMPARE(t.State(), TState::Failed);
    QCOMPARE(t.DroppedCount(), 1u);
    QCOMPARE(t.PendingCount(), 0);
    QVERIFY(!t.LastError().isEmpty());
    // A later send tries again: here the peer has come up meanwhile.
    TTcpSink sink(freePort);
    t.SetSendData("found");
    QTRY_COMPARE(sink.All(), QByteArray("found"));
    QCOMPARE(t.State(), TState::Connected);
}

void TstSendData::TcpSilentPeerDropsAfterFiveSeconds() {
    const QString silent = MakeSilentAddress();
    TManualClock clock(1000);
    TSendCOMTCPUDP t(clock);
    t.FTCPAddress = silent;
    t.FTCPPort = "9760";
    QElapsedTimer blocked;
    blocked.start();
    t.SetSendData("first");
    // A blocking connect would hold the send for seconds; a busy machine's scheduler for far
    // less than the bound.
    QVERIFY2(blocked.elapsed() < 1000, "a send to a silent peer must not block");
    ExpectDropsAfterFiveSeconds(t, clock);
    if (QTest::currentTestFailed()) return;
}

void TstSendData::UdpSendsCp1252Datagram() {
    TSystemClock clock;
    TUdpSink sink;
    TSendCOMTCPUDP t(clock);
    t.FUDPAddress = "127.0.0.1";
    t.FUDPPort = QString::number(sink.Port());
    t.SetSendData(QString::fromUtf8("\x0B"
                                    "FA\u00E9\u20AC\r"));
    t.SetSendData("2");
    QTRY_COMPARE(sink.FDatagrams.size(), 2);
    QCOMPARE(sink.FDatagrams[0], QByteArray("\x0B"
                                            "FA\xE9\x80\r"));
    QCOMPARE(sink.FDatagrams[1], QByteArray("2"));
    // A display's reply to the sending socket lands in FReadData.
    sink.FSocket.writeDatagram("DisplayWidth=352\r", sink.FFrom, sink.FFromPort);
    QTRY_COMPARE(t.FReadData, QByteArray("DisplayWidth=352\r"));
    QCOMPARE(t.SentCount(), 2u);
}

void TstSendData::UdpResolvesAHostNameOnce() {
    TSystemClock clock;
    TUdpSink sink;
    TSendCOMTCPUDP t(clock);
    t.FUDPAddress = "localhost";
    t.FUDPPort = QString::number(sink.Port());
    // Given while the name is looked up: kept, then sent in order.
    t.SetSendData("one\r");
    t.SetSendData("two\r");
    QTRY_COMPARE(sink.FDatagrams, (QList<QByteArray>{"one\r", "two\r"}));
    QCOMPARE(t.UdpAddress(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(t.State(), TState::Connected);
    QCOMPARE(t.SentCount(), 2u);
    QCOMPARE(t.DroppedCount(), 0u);
    t.SetSendData("three\r"); // the answer is kept: no second lookup
    QVERIFY(!t.UdpLookupRunning());
    QTRY_COMPARE(sink.FDatagrams.size(), 3);

    // A name that does not resolve: the slot fails with the reason, its messages are dropped
    // and the name is not looked up again for every message.
    TSendCOMTCPUDP bad(clock);
    bad.FUDPAddress = "no-such-host.invalid";
    bad.FUDPPort = "1025";
    bad.SetSendData("lost\r");
    // Inside the test's namespace the resolver's server cannot be reached: the answer comes
    // when its own time is up (about 10 s here).
    QTRY_VERIFY_WITH_TIMEOUT(!bad.UdpLookupRunning(), 30000);
    QCOMPARE(bad.State(), TState::Failed);
    QVERIFY2(bad.LastError().startsWith("cannot resolve host name \"no-such-host.invalid\""),
             qPrintable(bad.LastError()));
    QCOMPARE(bad.DroppedCount(), 1u);
    bad.SetSendData("again\r");
    QVERIFY(!bad.UdpLookupRunning());
    QCOMPARE(bad.DroppedCount(), 2u);
    QCOMPARE(bad.SentCount(), 0u);
}

void TstSendData::SerialFirstFieldWinsAndReadsReply() {
    QTemporaryDir dir;
    const QString a = dir.filePath("ttyA"), b = dir.filePath("ttyB");
    QProcess socat;
    socat.start("socat", {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    QTRY_VERIFY(QFile::exists(a) && QFile::exists(b));
    QSerialPort peer(b);
    QVERIFY(peer.open(QIODevice::ReadWrite));

    TSystemClock clock;
    TTcpSink tcp;
    TSendCOMTCPUDP t(clock);
    t.FCOMPortName = a;
    t.FTCPAddress = "127.0.0.1"; // both set: only the serial line is used
    t.FTCPPort = QString::number(tcp.Port());
    t.SetSendData(QString::fromUtf8("\x0B"
                                    "B5Caf\u00E9\r"));
    QByteArray got;
    QTRY_VERIFY((got += peer.readAll()).size() >= 8);
    QCOMPARE(got, QByteArray("\x0B"
                             "B5Caf\xE9\r"));
    peer.write("OK\r");
    QTRY_COMPARE(t.FReadData, QByteArray("OK\r"));
    QCOMPARE(tcp.FReceived.size(), 0);
    QCOMPARE(t.State(), TState::Connected);
    socat.kill();
    socat.waitForFinished();

    TSendCOMTCPUDP missing(clock);
    missing.FCOMPortName = dir.filePath("nothing-here");
    missing.SetSendData("x");
    QCOMPARE(missing.State(), TState::Failed);
    QCOMPARE(missing.DroppedCount(), 1u);
}

void TstSendData::WebSocketKeepsMessagesWhileConnectingAndReconnectsAtMostEvery5s() {
    QWebSocketServer server("obs", QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QList<QWebSocket*> clients;
    QStringList messages;
    connect(&server, &QWebSocketServer::newConnection, this, [&] {
        QWebSocket* c = server.nextPendingConnection();
        clients.append(c);
        connect(c, &QWebSocket::textMessageReceived, this, [&](const QString& m) { messages.append(m); });
    });
    TManualClock clock(10000);
    TSendCOMTCPUDP t(clock);
    t.FWEBSocketURL = QString("ws://127.0.0.1:%1").arg(server.serverPort());
    t.SetSendData("early"); // starts the connection and waits for it
    t.SetSendData("second");
    QCOMPARE(t.State(), TState::Connecting);
    QCOMPARE(t.PendingCount(), 2);
    QTRY_COMPARE(messages, (QStringList{"early", "second"}));
    QCOMPARE(t.State(), TState::Connected);
    t.SetSendData(QString::fromUtf8("caf\u00E9"));
    QTRY_COMPARE(messages.size(), 3);
    QCOMPARE(messages.last(), QString::fromUtf8("caf\u00E9"));

    clients[0]->close();
    QTRY_COMPARE(t.State(), TState::Failed);
    clock.Advance(5000); // 5 s have passed since the last attempt: the message reconnects and waits
    t.SetSendData("down1");
    t.SetSendData("down1b");
    QTRY_COMPARE(clients.size(), 2);
    QTRY_COMPARE(messages.size(), 5);
    t.SetSendData("back");
    QTRY_COMPARE(messages.size(), 6);

    clients[1]->close();
    QTRY_COMPARE(t.State(), TState::Failed);
    clock.Advance(1000); // only 1 s after the last attempt: no new attempt, the message is dropped
    t.SetSendData("down2");
    QCOMPARE(t.State(), TState::Failed);
    QCOMPARE(t.PendingCount(), 0);
    QCOMPARE(t.DroppedCount(), 1u);
    clock.Advance(4000);
    t.SetSendData("down3");
    QTRY_COMPARE(clients.size(), 3);
    QTRY_COMPARE(messages.size(), 7);
    QCOMPARE(messages, (QStringList{"early", "second", QString::fromUtf8("caf\u00E9"), "down1", "down1b",
                                    "back", "down3"}));
    // "down3" arrived over the third connection, so any attempt made for "down2" has reached the
    // server by now: exactly three connections means there was none.
    QCOMPARE(clients.size(), 3);
    QCOMPARE(t.SentCount(), 7u);
    QCOMPARE(t.DroppedCount(), 1u);
}

void TstSendData::WebSocketSilentServerDropsAfterFiveSeconds() {
    // A server that accepts the connection and never answers the opening handshake.
    TTcpSink silent;
    TManualClock clock(1000);
    TSendCOMTCPUDP t(clock);
    t.FWEBSocketURL = QString("ws://127.0.0.1:%1").arg(silent.Port());
    t.SetSendData("first");
    QTRY_VERIFY(silent.All().startsWith("GET "));
    ExpectDropsAfterFiveSeconds(t, clock);
    if (QTest::currentTestFailed()) return;
    // The attempt was given up: the server sees the connection closed.
    QTRY_COMPARE(silent.FSockets.value(0)->state(), QAbstractSocket::UnconnectedState);
}

void TstSendData::WebSocketQueueFollowsAModel() {
    // Random messages and clock steps while the server holds the handshake back, against a
    // plain model of the rules: a message waits while a connection is being made, 5 s at most;
    // an attempt with nothing left to deliver is given up; a new attempt starts at most every
    // 5 s, and a message given when none may start is dropped.
    const quint32 seed = 1213;
    QRandomGenerator rng(seed);
    QWebSocketServer server("obs", QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    server.pauseAccepting();
    QStringList delivered;
    connect(&server, &QWebSocketServer::newConnection, this, [&] {
        while (QWebSocket* c = server.nextPendingConnection())
            connect(c, &QWebSocket::textMessageReceived, this,
                    [&](const QString& m) { delivered.append(m); });
    });
    TManualClock clock(100000);
    TSendCOMTCPUDP t(clock);
    t.FWEBSocketURL = QString("ws://127.0.0.1:%1").arg(server.serverPort());

    struct TWaiting {
        QString Text;
        qint64 At;
    };
    QList<TWaiting> queue;
    bool attempt = false, tried = false;
    qint64 lastAttempt = 0;
    quint64 dropped = 0;
    for (int step = 0; step < 200; ++step) {
        const QString where = QString("seed %1 step %2").arg(seed).arg(step);
        if (rng.bounded(3) == 0) {
            clock.Advance(rng.bounded(3000));
            const qint64 now = clock.NowMs();
            while (!queue.isEmpty() && now - queue.first().At >= 5000) {
                queue.removeFirst();
                ++dropped;
            }
            if (queue.isEmpty()) attempt = false;
            t.CheckPending();
        } else {
            const QString m = QString("m%1").arg(step);
            const qint64 now = clock.NowMs();
            if (!attempt && (!tried || now - lastAttempt >= 5000)) {
                attempt = tried = true;
                lastAttempt = now;
            }
            if (attempt)
                queue.append({m, now});
            else
                ++dropped;
            t.SetSendData(m);
        }
        QCoreApplication::processEvents();
        QVERIFY2(t.PendingCount() == queue.size(), qPrintable(where));
        QVERIFY2(t.DroppedCount() == dropped, qPrintable(where));
        QVERIFY2((t.State() == TState::Connecting) == attempt, qPrintable(where));
    }
    // Everything waiting runs out; a new attempt carries two messages through the handshake, in
    // order, and nothing given up before reaches the server.
    clock.Advance(5000);
    t.CheckPending();
    QCOMPARE(t.PendingCount(), 0);
    t.SetSendData("end1");
    clock.Advance(1000);
    t.SetSendData("end2");
    QCOMPARE(t.PendingCount(), 2);
    server.resumeAccepting();
    QTRY_COMPARE(delivered, (QStringList{"end1", "end2"}));
    QCOMPARE(t.State(), TState::Connected);
}

QTEST_GUILESS_MAIN(TstSendData)
#include "tst_senddata.moc"
