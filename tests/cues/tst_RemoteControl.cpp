// The remote-control server with real TCP clients on loopback: ACKs, the four commands, frames
// split and joined across reads, several clients, bad input, show mode only (through the
// session's mode switch), the 64 KiB cut-off, and what a hostile peer can do: LOAD of files that
// are not scripts, clients that never read their ACKs, more clients than the server takes.
#include "RecordingCueTarget.h"
#include "cues/RemoteControl.h"
#include "cues/RemoteLoadCheck.h"
#include "show/Session.h"
#include "support/Log.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray Frame(const QByteArray& body) {
    return "\x02" + body + "\x04";
}

// A raw TCP client that sends and never reads, with a small receive buffer so that its unread
// ACKs back up to the server soon.
class TRawClient {
public:
    explicit TRawClient(quint16 port) {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 2048;
        ::setsockopt(FFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(FFd);
            FFd = -1;
        }
    }
    ~TRawClient() {
        if (FFd >= 0) ::close(FFd);
    }
    bool IsConnected() const { return FFd >= 0; }
    // Sends what the socket takes without waiting; false once the server has closed the connection.
    bool SendSome(const QByteArray& bytes) {
        const ssize_t n = ::send(FFd, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) FSent += n;
        return n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK;
    }
    qint64 Sent() const { return FSent; }

private:
    int FFd = -1;
    qint64 FSent = 0;
};

// Log entries whose description is Description.
int CountLogEntries(const QString& logPath, const QString& description) {
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.split('\t').value(1) == description.toUtf8()) ++n;
    return n;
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
    // A marker frame. The server answers and then acts, frame by frame in order, so once the
    // marker has acted every frame the client sent before it has been handled and answered: the
    // server's ACK counter is then final, and a test compares it with the ACKs it expects.
    void MarkerAndWait(QTcpSocket& c, const QByteArray& expectAcks = "\x06") {
        const QString marker = QStringLiteral("QuickTextSend marker");
        QVERIFY(Write(c, Frame("TEXTmarker")));
        QTRY_VERIFY(!FTarget.Calls.isEmpty() && FTarget.Calls.constLast() == marker);
        FTarget.Calls.removeLast();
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
        // Longer than the server takes in one read: still one frame, its argument cut at 254.
        QTest::newRow("TEXT longer than one read")
            << QByteArray("TEXT" + QByteArray(3 * TRemoteControlServer::kReadBufferBytes, 'x'))
            << QStringList{"QuickTextSend " + QString(254, 'x')};
        QTest::newRow("LINE 12a") << QByteArray("LINE12a")
                                  << QStringList{"SelectRow 5", "GridRightArrowPress"};
        QTest::newRow("LINE without match") << QByteArray("LINE99") << QStringList{};
        QTest::newRow("LINE empty does not pick a continuation line") << QByteArray("LINE") << QStringList{};
        QTest::newRow("lower-case line") << QByteArray("line5") << QStringList{};
        QTest::newRow("unknown word") << QByteArray("PLAY") << QStringList{};
        QTest::newRow("LOAD missing file") << QByteArray("LOAD/nonexistent/script.lvc") << QStringList{};
        QTest::newRow("LOAD a folder") << QByteArray("LOAD/tmp") << QStringList{};
        QTest::newRow("LOAD a device") << QByteArray("LOAD/dev/zero") << QStringList{};
        QTest::newRow("LOAD a /proc file") << QByteArray("LOAD/proc/self/status") << QStringList{};
    }
    void Commands() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, calls);
        auto c = Connect();
        QVERIFY(c);
        QVERIFY(Write(*c, Frame(body)));
        // Every valid frame is acknowledged, known command or not; the marker's ACK follows.
        MarkerAndWait(*c, "\x06\x06");
        QCOMPARE(FServer->AcksSent(), qint64(2));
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
        QCOMPARE(FServer->AcksSent(), qint64(2)); // the halves were read and nothing acknowledged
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
        QCOMPARE(FServer->AcksSent(), qint64(1)); // the marker's alone
        QCOMPARE(FTarget.Calls, QStringList{});
        // EOT inside: the frame ends at the first EOT, the tail without STX is dropped.
        QVERIFY(Write(*c, "\x02"
                          "CLEAR\x04"
                          "LINE5\x04"));
        MarkerAndWait(*c, "\x06\x06");
        QCOMPARE(FServer->AcksSent(), qint64(3));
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
        // The session's own mode switch, with the session's script behind the server.
        QTemporaryDir dir;
        TSessionOptions options;
        options.SettingsFile = dir.filePath(QStringLiteral("settings.ini"));
        options.LogFolder = dir.filePath(QStringLiteral("log"));
        options.BackupFolder = dir.filePath(QStringLiteral("backups"));
        options.CuePorts = TCueInputPorts::Loopback();
        TSession session(options);
        CaptionScript& script = session.Script();
        for (int row = 1; row <= 3; ++row)
            script.SetCell(CaptionScript::ColLine, row, QString::number(row));
        script.SetCurrentRow(1);
        TRemoteControlServer& server = session.CueInputs().RemoteControl();
        session.EnterEditMode();
        QVERIFY(!server.IsListening());
        session.EnterShowMode();
        QVERIFY(server.IsListening());
        const quint16 port = server.LocalPort();
        QTcpSocket c;
        c.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(c.waitForConnected(5000));
        QTRY_COMPARE(server.ClientCount(), 1);

        // Edit mode: no new connections...
        session.EnterEditMode();
        QVERIFY(!session.ShowMode());
        QVERIFY(!server.IsListening());
        QTcpSocket refused;
        refused.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!refused.waitForConnected(5000));
        // ...and a client still connected gets neither ACK nor action.
        QVERIFY(Write(c, Frame("LINE3")));
        QTRY_COMPARE(server.FramesDroppedInEditMode(), qint64(1));
        QCOMPARE(server.AcksSent(), qint64(0));
        QCOMPARE(script.CurrentRow(), 1);

        // Back in show mode the same client is served again, and its first ACK is the only one.
        session.EnterShowMode();
        QVERIFY(server.IsListening());
        QVERIFY(Write(c, Frame("LINE2")));
        QTRY_COMPARE(server.AcksSent(), qint64(1));
        QCOMPARE(ReadExactly(c, 1), QByteArray("\x06"));
        QCOMPARE(script.CurrentRow(), 3); // line 2 was selected and sent; the next one is current
        QCOMPARE(c.bytesAvailable(), qint64(0));
    }

    void AckIsOnTheWireBeforeTheCommandActs_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("TEXT") << QByteArray("TEXTnow");
        QTest::newRow("CLEAR") << QByteArray("CLEAR");
        QTest::newRow("LINE") << QByteArray("LINE5");
    }
    void AckIsOnTheWireBeforeTheCommandActs() {
        QFETCH(QByteArray, body);
        auto c = Connect();
        QVERIFY(c);
        // As the command acts, the ACK can already be read at the client's end of the socket.
        QStringList ackSeenAt;
        FTarget.OnCall = [&](const QString& call) {
            pollfd p{int(c->socketDescriptor()), POLLIN, 0};
            if (::poll(&p, 1, 1000) == 1 && (p.revents & POLLIN)) ackSeenAt << call;
        };
        QVERIFY(Write(*c, Frame(body)));
        QCOMPARE(ReadExactly(*c, 1), QByteArray("\x06"));
        QTRY_VERIFY(!FTarget.Calls.isEmpty());
        FTarget.OnCall = nullptr;
        QCOMPARE(ackSeenAt, FTarget.Calls);
    }

    void LoadAcceptsOnlyScripts_data() {
        QTest::addColumn<QString>("name"); // in the test's folder, or an absolute path
        QTest::addColumn<bool>("loaded");
        QTest::newRow("script") << "show.lvc" << true;
        QTest::newRow("script, upper-case suffix") << "SHOW2.LVC" << true;
        QTest::newRow("link to a script") << "link-to-show.lvc" << true;
        QTest::newRow("a document") << "notes.txt" << false;
        QTest::newRow("a document without suffix") << "notes" << false;
        QTest::newRow("link named .lvc to a document") << "notes-link.lvc" << false;
        QTest::newRow("link named .lvc to a /proc file") << "status.lvc" << false;
        QTest::newRow("/proc file") << "/proc/self/status" << false;
        QTest::newRow("/sys file") << "/sys/kernel/uevent_seqnum" << false;
        QTest::newRow("device") << "/dev/zero" << false;
        QTest::newRow("device linked as .lvc") << "zero.lvc" << false;
        QTest::newRow("named pipe") << "pipe.lvc" << false;
        QTest::newRow("socket that cannot be opened") << "socket.lvc" << false;
        QTest::newRow("folder") << "folder.lvc" << false;
        QTest::newRow("over the size limit") << "huge.lvc" << false;
        QTest::newRow("missing") << "missing.lvc" << false;
    }
    void LoadAcceptsOnlyScripts() {
        QFETCH(QString, name);
        QFETCH(bool, loaded);
        QTemporaryDir dir;
        TLog log(dir.filePath(QStringLiteral("log")));
        log.LogFileInitialise();
        InstallLog(&log);
        const auto uninstall = qScopeGuard([] { InstallLog(nullptr); });
        auto write = [&](const QString& file, const QByteArray& bytes) {
            QFile f(dir.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        write(QStringLiteral("show.lvc"), "x");
        write(QStringLiteral("SHOW2.LVC"), "x");
        write(QStringLiteral("notes.txt"), "the operator's own document");
        write(QStringLiteral("notes"), "the operator's own document");
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("show.lvc")),
                            dir.filePath(QStringLiteral("link-to-show.lvc"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("notes.txt")),
                            dir.filePath(QStringLiteral("notes-link.lvc"))));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/status"), dir.filePath(QStringLiteral("status.lvc"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.lvc"))));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.lvc"))).constData(), 0600), 0);
        QLocalServer socketFile;
        QVERIFY(socketFile.listen(dir.filePath(QStringLiteral("socket.lvc"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.lvc")));
        {
            QFile huge(dir.filePath(QStringLiteral("huge.lvc")));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.resize(Remote::kMaxRemoteLoadBytes + 1)); // sparse: costs no disk
        }

        const QString path = name.startsWith(QLatin1Char('/')) ? name : dir.filePath(name);
        auto c = Connect();
        QVERIFY(c);
        QVERIFY(Write(*c, Frame("LOAD" + path.toLocal8Bit())));
        // The marker's ACK shows the LOAD was handled to the end (a pipe is not waited on).
        MarkerAndWait(*c, "\x06\x06");
        QCOMPARE(FServer->AcksSent(), qint64(2));
        QCOMPARE(FTarget.Calls, loaded ? QStringList{"LoadScriptFile " + path} : QStringList{});
        // Every refusal is in the log.
        QCOMPARE(CountLogEntries(log.LogPath(), QStringLiteral("Remote LOAD refused")), loaded ? 0 : 1);
    }

    void PortTakenRaisesTheMessage() {
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        TCueInputPorts ports = TCueInputPorts::Loopback();
        ports.RemotePort = other.serverPort();
        TCueInputs inputs(FTarget, ports);
        QSignalSpy messages(&inputs, &TCueInputs::MessageRaised);
        inputs.EnterShowMode();
        QVERIFY(!inputs.RemoteControl().IsListening());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(
            messages.at(0).at(0).toString(),
            QStringLiteral("Unable to open Remote Control Socket, has another program got it open already?"));
    }

    void ClientThatNeverReadsIsCutOff() {
        TRawClient flooder(FServer->LocalPort());
        QVERIFY(flooder.IsConnected());
        auto other = Connect();
        QVERIFY(other);
        QTRY_COMPARE(FServer->ClientCount(), 2);
        QByteArray burst;
        for (int i = 0; i < 200; ++i)
            burst += Frame("JUMP");
        // Frames without end, ACKs never read: the server cuts the client off once its unsent
        // replies pass the limit, well before the flood ends (32 MiB would be 5 million ACKs).
        const bool cutOff = QTest::qWaitFor(
            [&] {
                for (int i = 0; i < 50; ++i)
                    if (!flooder.SendSome(burst)) break;
                return FServer->ClientsCutOffForUnreadReplies() > 0 || flooder.Sent() > 32LL * 1024 * 1024;
            },
            120000);
        qInfo("sent %lld bytes before the cut-off", flooder.Sent());
        QVERIFY(cutOff);
        QCOMPARE(FServer->ClientsCutOffForUnreadReplies(), qint64(1));
        QTRY_COMPARE(FServer->ClientCount(), 1);
        // The flooder finds its connection closed; the other client is served as before.
        QTRY_VERIFY(!flooder.SendSome(burst));
        MarkerAndWait(*other);
    }

    void ClientsBeyondTheLimitAreClosedAtOnce() {
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        const int extra = 20;
        for (int i = 0; i < TRemoteControlServer::kMaxClients + extra; ++i) {
            clients.push_back(Connect());
            QVERIFY(clients.back());
            QCoreApplication::processEvents(); // the server accepts as they come
        }
        QTRY_COMPARE(FServer->ConnectionsRefused(), qint64(extra));
        QCOMPARE(FServer->ClientCount(), TRemoteControlServer::kMaxClients);
        // The first kMaxClients are served; the others were closed without a byte.
        int closed = 0;
        for (int i = 0; i < int(clients.size()); ++i) {
            QTcpSocket& c = *clients[size_t(i)];
            if (i < TRemoteControlServer::kMaxClients) {
                MarkerAndWait(c);
            } else {
                QTRY_COMPARE(c.state(), QAbstractSocket::UnconnectedState);
                QCOMPARE(c.readAll(), QByteArray());
                ++closed;
            }
        }
        QCOMPARE(closed, extra);
        // A place that comes free is taken by the next client.
        clients.front()->disconnectFromHost();
        QTRY_COMPARE(FServer->ClientCount(), TRemoteControlServer::kMaxClients - 1);
        auto late = Connect();
        QVERIFY(late);
        MarkerAndWait(*late);
        QCOMPARE(FServer->ConnectionsRefused(), qint64(extra));
    }
};

QTEST_GUILESS_MAIN(TestRemoteControl)
#include "tst_RemoteControl.moc"
