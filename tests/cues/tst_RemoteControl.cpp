// The remote-control server with real TCP clients on loopback: ACKs, the four commands, frames
// split and joined across reads, several clients, bad input, show mode only, the 64 KiB cut-off.
#include "RecordingCueTarget.h"
#include "cues/RemoteControl.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray Frame(const QByteArray& body) {
    return "\x02" + body + "\x04";
}
} // namespace

class TestRemoteControl : public QObject {
    Q_OBJECT

    TRecordingCueTarget FTarget;
    std::unique_ptr<TRemoteControlServer> FServer;

    std::unique_ptr<QTcpSocket> Connect() {
        auto c = std::make_unique<QTcpSocket>();
        c->connectToHost(QHostAddress::LocalHost, FServer->LocalPort());
        if (!c->waitForConnected(5000)) return nullptr;
        return c;
    }
    static bool Write(QTcpSocket& c, const QByteArray& bytes) {
        c.write(bytes);
        return c.waitForBytesWritten(5000);
    }
    // Waits until the client has received N bytes and returns them.
    static QByteArray ReadExactly(QTcpSocket& c, int n) {
        QByteArray got;
        // The caller compares what arrived; a time-out shows there.
        (void)QTest::qWaitFor(
            [&] {
                got += c.readAll();
                return got.size() >= n;
            },
            5000);
        return got;
    }
    // A marker frame whose ACK proves that everything the client sent before has been handled.
    void MarkerAndWait(QTcpSocket& c, const QByteArray& expectAcks = "\x06") {
        QVERIFY(Write(c, Frame("JUMP")));
        QCOMPARE(ReadExactly(c, int(expectAcks.size())), expectAcks);
    }

private slots:
    void init() {
        FTarget = TRecordingCueTarget();
        FTarget.Rows = {{"1", "10"}, {"5", "12"}, {"", ""}, {"5", "13"}, {"12a", ""}};
        FServer = std::make_unique<TRemoteControlServer>(FTarget, QHostAddress::LocalHost, 0);
        QVERIFY(FServer->Open());
    }
    void cleanup() { FServer.reset(); }

    void LineIsAcknowledgedAndSelectsTheFirstMatch() {
        auto c = Connect();
        QVERIFY(c);
        QVERIFY(Write(*c, Frame("LINE5")));
        QCOMPARE(ReadExactly(*c, 1), QByteArray("\x06"));
        QTRY_COMPARE(FTarget.Calls, (QStringList{"SelectRow 2", "GridRightArrowPress"}));
    }

    void Commands_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("TEXT") << QByteArray("TEXTHello stage") << QStringList{"QuickTextSend Hello stage"};
        QTest::newRow("TEXT in Windows-1252")
            << QByteArray("TEXTCaf\xe9") << QStringList{QStringLiteral("QuickTextSend Caf\u00e9")};
        QTest::newRow("CLEAR") << QByteArray("CLEAR") << QStringList{"ClearDisplayClick"};
        QTest::newRow("CLEAR with extra bytes") << QByteArray("CLEARNOW") << QStringList{"ClearDisplayClick"};
        QTest::newRow("LINE 12a") << QByteArray("LINE12a")
                                  << QStringList{"SelectRow 5", "GridRightArrowPress"};
        QTest::newRow("LINE without match") << QByteArray("LINE99") << QStringList{};
        QTest::newRow("LINE empty does not pick a continuation line") << QByteArray("LINE") << QStringList{};
        QTest::newRow("lower-case line") << QByteArray("line5") << QStringList{};
        QTest::newRow("unknown word") << QByteArray("PLAY") << QStringList{};
        QTest::newRow("LOAD missing file") << QByteArray("LOAD/nonexistent/script.lvc") << QStringList{};
        QTest::newRow("LOAD a folder") << QByteArray("LOAD/tmp") << QStringList{};
        QTest::newRow("LOAD a device") << QByteArray("LOAD/dev/zero") << QStringList{};
    }
    void Commands() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, calls);
        auto c = Connect();
        QVERIFY(c);
        QVERIFY(Write(*c, Frame(body)));
        // Every valid frame is acknowledged, known command or not; the marker's ACK follows.
        MarkerAndWait(*c, "\x06\x06");
        QCOMPARE(FTarget.Calls, calls);
    }

    void LoadAnExistingFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("show.lvc"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        auto c = Connect();
        QVERIFY(c);
        QVERIFY(Write(*c, Frame("LOAD" + path.toLocal8Bit())));
        QCOMPARE(ReadExactly(*c, 1), QByteArray("\x06"));
        QTRY_COMPARE(FTarget.Calls, QStringList{"LoadScriptFile " + path});
    }

    void FramesSplitAndJoined() {
        auto c = Connect();
        QVERIFY(c);
        // Two frames in one write: two ACKs, both act, in order.
        QVERIFY(Write(*c, Frame("TEXTone") + Frame("TEXTtwo")));
        QCOMPARE(ReadExactly(*c, 2), QByteArray("\x06\x06"));
        QTRY_COMPARE(FTarget.Calls, (QStringList{"QuickTextSend one", "QuickTextSend two"}));
        // One frame in three writes, each delivered before the next: one ACK at the end.
        FTarget.Calls.clear();
        QVERIFY(Write(*c, "\x02TE"));
        QVERIFY(Write(*c, "XTthr"));
        QTRY_COMPARE(FServer->BytesReceived(), qint64(Frame("TEXTone").size() * 2 + 8));
        QVERIFY(!c->waitForReadyRead(50)); // nothing acknowledged yet
        QVERIFY(Write(*c, "ee\x04"));
        QCOMPARE(ReadExactly(*c, 1), QByteArray("\x06"));
        QTRY_COMPARE(FTarget.Calls, QStringList{"QuickTextSend three"});
    }

    void BadFramesGetNoAck() {
        auto c = Connect();
        QVERIFY(c);
        QVERIFY(Write(*c, "LINE5\x04"));   // no STX: dropped
        QVERIFY(Write(*c, "garbage\r\n")); // no STX, no EOT
        QVERIFY(Write(*c, "\x04\x04"));    // lone EOTs
        // A frame without EOT is dropped when the next STX (the marker's) arrives.
        QVERIFY(Write(*c, "\x02TEXTunfinished "));
        MarkerAndWait(*c);
        QCOMPARE(FTarget.Calls, QStringList{});
        // EOT inside: the frame ends at the first EOT, the tail without STX is dropped.
        QVERIFY(Write(*c, "\x02"
                          "CLEAR\x04"
                          "LINE5\x04"));
        MarkerAndWait(*c, "\x06\x06");
        QCOMPARE(FTarget.Calls, QStringList{"ClearDisplayClick"});
    }

    void ManyClients() {
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < 5; ++i) {
            clients.push_back(Connect());
            QVERIFY(clients.back());
        }
        QTRY_COMPARE(FServer->ClientCount(), 5);
        // Interleaved halves of frames from different clients do not mix.
        for (size_t i = 0; i < clients.size(); ++i)
            QVERIFY(Write(*clients[i], "\x02TEXTclient"));
        for (size_t i = 0; i < clients.size(); ++i)
            QVERIFY(Write(*clients[i], QByteArray::number(qulonglong(i)) + "\x04"));
        for (auto& c : clients)
            QCOMPARE(ReadExactly(*c, 1), QByteArray("\x06"));
        QTRY_COMPARE(FTarget.Calls.size(), 5);
        QStringList sorted = FTarget.Calls;
        sorted.sort();
        QCOMPARE(sorted,
                 (QStringList{"QuickTextSend client0", "QuickTextSend client1", "QuickTextSend client2",
                              "QuickTextSend client3", "QuickTextSend client4"}));
        clients.front()->disconnectFromHost();
        QTRY_COMPARE(FServer->ClientCount(), 4);
    }

    void OverlongUnfinishedFrameCutsTheClientOff() {
        auto c = Connect();
        auto other = Connect();
        QVERIFY(c && other);
        QVERIFY(Write(*c, "\x02TEXT" + QByteArray(70 * 1024, 'x')));
        QTRY_VERIFY(c->state() == QAbstractSocket::UnconnectedState);
        QCOMPARE(FTarget.Calls, QStringList{});
        // The other client is served as before.
        MarkerAndWait(*other);
    }

    void ListensOnlyInShowMode() {
        auto c = Connect();
        QVERIFY(c);
        QTRY_COMPARE(FServer->ClientCount(), 1);
        const quint16 port = FServer->LocalPort();
        // Edit mode: no new connections...
        FServer->Close();
        FTarget.ShowMode = false;
        QVERIFY(!FServer->IsListening());
        QTcpSocket refused;
        refused.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!refused.waitForConnected(5000));
        // ...and a client still connected gets neither ACK nor action.
        QVERIFY(Write(*c, Frame("CLEAR")));
        QTRY_COMPARE(FServer->FramesDroppedInEditMode(), qint64(1));
        QVERIFY(!c->waitForReadyRead(50));
        QCOMPARE(FTarget.Calls, QStringList{});
        // Back in show mode the same client is served again.
        FTarget.ShowMode = true;
        QVERIFY(FServer->Open());
        MarkerAndWait(*c);
        QCOMPARE(FTarget.Calls, QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestRemoteControl)
#include "tst_RemoteControl.moc"
