#pragma once
// Helpers shared by the output tests: loopback peers and, inside the private network namespace
// of a NETNS test, an address whose TCP SYNs vanish (a veth pair with a fixed neighbour entry:
// the packets leave, nobody owns the address, nothing answers).

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace nettest {

inline bool Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Only inside a private namespace. Returns the address that never answers.
inline QString MakeSilentAddress() {
    Run("ip", {"link", "add", "lv0", "type", "veth", "peer", "name", "lv1"});
    Run("ip", {"addr", "add", "10.99.0.1/24", "dev", "lv0"});
    Run("ip", {"link", "set", "lv0", "up"});
    Run("ip", {"link", "set", "lv1", "up"});
    Run("ip",
        {"neigh", "replace", "10.99.0.2", "lladdr", "02:00:00:00:00:02", "dev", "lv0", "nud", "permanent"});
    return QStringLiteral("10.99.0.2");
}

// A TCP listener on loopback that keeps everything each connection receives.
class TTcpSink : public QObject {
public:
    explicit TTcpSink(quint16 port = 0) {
        FServer.listen(QHostAddress::LocalHost, port);
        QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = FServer.nextPendingConnection()) {
                const int index = static_cast<int>(FReceived.size());
                FReceived.append(QByteArray());
                FSockets.append(s);
                QObject::connect(s, &QTcpSocket::readyRead, this,
                                 [this, s, index] { FReceived[index] += s->readAll(); });
            }
        });
    }
    quint16 Port() const { return FServer.serverPort(); }
    QByteArray All() const {
        QByteArray all;
        for (const auto& r : FReceived)
            all += r;
        return all;
    }
    QTcpServer FServer;
    QList<QByteArray> FReceived;
    QList<QTcpSocket*> FSockets;
};

// A UDP receiver on loopback (or any address inside a namespace).
class TUdpSink : public QObject {
public:
    explicit TUdpSink(quint16 port = 0, const QHostAddress& at = QHostAddress::LocalHost) {
        FSocket.bind(at, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
        QObject::connect(&FSocket, &QUdpSocket::readyRead, this, [this] {
            while (FSocket.hasPendingDatagrams()) {
                QByteArray d(static_cast<int>(FSocket.pendingDatagramSize()), '\0');
                QHostAddress from;
                quint16 fromPort = 0;
                FSocket.readDatagram(d.data(), d.size(), &from, &fromPort);
                FDatagrams.append(d);
                FFrom = from;
                FFromPort = fromPort;
            }
        });
    }
    quint16 Port() const { return FSocket.localPort(); }
    QUdpSocket FSocket;
    QList<QByteArray> FDatagrams;
    QHostAddress FFrom;
    quint16 FFromPort = 0;
};

// The sign emulator tool as a separate process; Lines collects what it reports.
class TEmulatorProcess : public QObject {
public:
    explicit TEmulatorProcess(const QStringList& args) {
        FProcess.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&FProcess, &QProcess::readyReadStandardOutput, this, [this] {
            FPartial += FProcess.readAllStandardOutput();
            qsizetype nl;
            while ((nl = FPartial.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(FPartial.left(nl)).trimmed();
                FPartial.remove(0, nl + 1);
                if (line.startsWith("READY tcp="))
                    FTcpPort = static_cast<quint16>(line.section(' ', 1, 1).mid(4).toUInt());
                FLines.append(line);
            }
        });
        FProcess.start(QStringLiteral(LUMIVANTA_BINARY_DIR "/tools/signemulator/signemulator"),
                       QStringList{"--no-window", "-platform", "offscreen"} + args);
    }
    ~TEmulatorProcess() override {
        FProcess.kill();
        FProcess.waitForFinished(2000);
    }
    // Start-up is quick when the machine is idle; a loaded one gets time (waiting ends as soon
    // as the emulator reports ready).
    bool WaitReady() {
        return QTest::qWaitFor([this] { return FTcpPort != 0; }, 20000);
    }
    QStringList Lines(const QString& prefix) const {
        QStringList out;
        for (const auto& l : FLines)
            if (l.startsWith(prefix)) out << l;
        return out;
    }
    QProcess FProcess;
    QByteArray FPartial;
    QStringList FLines;
    quint16 FTcpPort = 0;
};

} // namespace nettest
