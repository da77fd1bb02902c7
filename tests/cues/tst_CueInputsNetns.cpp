// All cue inputs on the program's own ports (Art-Net 6454, OSC 53000, remote control 11000) with
// the poll reply broadcast to 255.255.255.255:6454. Runs only inside the private network namespace
// that tests/in-netns.sh makes (registered NETNS); it adds a veth pair 10.77.0.1/24 there so that a
// poll has an adapter to match.
#include "ArtNetPackets.h"
#include "RecordingCueTarget.h"
#include "cues/CueInputs.h"
#include "support/Settings.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace TestArtNet;

namespace {
// Sees every ArtPollReply sent to 255.255.255.255:6454 as it arrives, on any interface of the
// namespace. The program's listener holds port 6454 alone (a second socket on the port is
// refused), so the broadcast is watched below the sockets instead of received beside them.
class TPollReplyCapture {
public:
    TPollReplyCapture() {
        FFd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_IP));
    }
    ~TPollReplyCapture() {
        if (FFd >= 0) ::close(FFd);
    }
    bool IsOpen() const { return FFd >= 0; }
    // The payloads captured so far, in order.
    QList<QByteArray> Take() {
        unsigned char buf[2048];
        for (;;) {
            sockaddr_ll from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(FFd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0) break;
            // Each datagram once: as it arrives (loopback shows it only so; a veth pair shows it
            // leaving one end and arriving at the other).
            if (from.sll_pkttype == PACKET_OUTGOING || n < int(sizeof(iphdr))) continue;
            const auto* ip = reinterpret_cast<const iphdr*>(buf);
            const int ipLen = ip->ihl * 4;
            if (ip->protocol != IPPROTO_UDP || ip->daddr != INADDR_BROADCAST ||
                n < ipLen + int(sizeof(udphdr)))
                continue;
            const auto* udp = reinterpret_cast<const udphdr*>(buf + ipLen);
            if (ntohs(udp->dest) != 6454) continue;
            const QByteArray payload(reinterpret_cast<const char*>(buf + ipLen + sizeof(udphdr)),
                                     ntohs(udp->len) - int(sizeof(udphdr)));
            if (payload.mid(8, 2) == QByteArray("\x00\x21", 2)) FReplies << payload; // OpPollReply
        }
        QList<QByteArray> r;
        r.swap(FReplies);
        return r;
    }

private:
    int FFd = -1;
    QList<QByteArray> FReplies;
};

bool Run(const QString& cmd) {
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), cmd});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

class TestCueInputsNetns : public QObject {
    Q_OBJECT

    TRecordingCueTarget FTarget;
    std::unique_ptr<TCueInputs> FInputs;
    TPollReplyCapture FReplyCatcher;
    QList<QByteArray> FReplies;
    QByteArray FVethMac;

    QByteArray NextReply() {
        if (!QTest::qWaitFor(
                [&] {
                    FReplies += FReplyCatcher.Take();
                    return !FReplies.isEmpty();
                },
                5000))
            return {};
        return FReplies.takeFirst();
    }

private slots:
    void initTestCase() {
        // Never broadcast outside a private namespace: here only loopback may exist.
        const auto before = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& i : before)
            if (!i.flags().testFlag(QNetworkInterface::IsLoopBack))
                QFAIL(qPrintable("not inside a private network namespace (found " + i.name() + ")"));
        QVERIFY(Run("ip link add v0 type veth peer name v1 && ip addr add 10.77.0.1/24 dev v0 && "
                    "ip link set v0 up && ip link set v1 up"));
        // The adapter's MAC as `ip` reports it ("... link/ether 9a:3c:...").
        QProcess ip;
        ip.start(QStringLiteral("ip"), {"-o", "link", "show", "v0"});
        QVERIFY(ip.waitForFinished(10000));
        const QList<QByteArray> words = ip.readAllStandardOutput().simplified().split(' ');
        const qsizetype at = words.indexOf("link/ether");
        QVERIFY(at >= 0 && at + 1 < words.size());
        FVethMac = QByteArray::fromHex(QByteArray(words[at + 1]).replace(':', ""));
        QCOMPARE(FVethMac.size(), 6);

        QVERIFY(FReplyCatcher.IsOpen());
        FTarget.Rows = {{"1", "10"}, {"5", "12a"}};
        FInputs = std::make_unique<TCueInputs>(FTarget);
        QSignalSpy messages(FInputs.get(), &TCueInputs::MessageRaised);
        TSettings s;
        s.DmxNet = 1;
        s.DmxSubnet = 2;
        s.DmxUniverse = 3;
        s.DmxSelectorItemIndex = 1;
        FInputs->Dmx().LoadFromSettings(s);
        FInputs->Start();
        QCOMPARE(messages.size(), 0);
        QVERIFY(FInputs->ArtNetNode().IsOpen());
        QCOMPARE(FInputs->ArtNetNode().LocalPort(), quint16(6454));
        QVERIFY(FInputs->OscNode().IsOpen());
        QCOMPARE(FInputs->OscNode().LocalPort(), quint16(53000));
    }
    void cleanupTestCase() {
        FInputs.reset();
        Run("ip link del v0");
    }

    void PollFromTheAdapterSubnetIsAnswered() {
        QUdpSocket poller;
        QVERIFY(poller.bind(QHostAddress(QStringLiteral("10.77.0.1")), 0));
        poller.writeDatagram(ArtPoll(), QHostAddress(QStringLiteral("10.77.0.1")), 6454);
        const QByteArray r = NextReply();
        QCOMPARE(r.size(), 214);
        QCOMPARE(r.left(10), QByteArray("Art-Net\0\x00\x21", 10));
        QCOMPARE(r.mid(10, 4), QByteArray::fromHex("0a4d0001"));  // IP: the veth adapter 10.77.0.1
        QCOMPARE(r.mid(14, 2), QByteArray::fromHex("3619"));      // port 6454
        QCOMPARE(r.mid(18, 2), QByteArray::fromHex("0123"));      // NetSwitch, SubSwitch
        QCOMPARE(r.mid(108, 9), QByteArray("#00010000"));         // the first reply
        QCOMPARE(quint8(r[186]), quint8(3));                      // SwIn[0]
        QCOMPARE(r.mid(201, 6), FVethMac);                        // MAC of that adapter
        QCOMPARE(r.mid(207, 4), QByteArray::fromHex("0a4d0001")); // BindIp: the host's first IPv4
        QCOMPARE(r.mid(211, 3), QByteArray::fromHex("012c00"));   // BindIndex, Status2, filler
    }

    void PollFromElsewhereCarriesThePollersAddress() {
        QUdpSocket poller;
        QVERIFY(poller.bind(QHostAddress::LocalHost, 0));
        poller.writeDatagram(ArtPoll(), QHostAddress::LocalHost, 6454);
        const QByteArray r = NextReply();
        QCOMPARE(r.size(), 214);
        QCOMPARE(r.mid(10, 4), QByteArray::fromHex("7f000001")); // no adapter shares 127.0.0.0/8
        QCOMPARE(r.mid(201, 6), FVethMac);                       // the last adapter examined
        QCOMPARE(r.mid(108, 9), QByteArray("#00010001"));
    }

    void BroadcastArtDmxFromADeskGivesTheCue() {
        FTarget.Calls.clear();
        QUdpSocket desk;
        desk.writeDatagram(ArtDmx(0x23, 0x01, CueData(1, 0, 12)), QHostAddress::Broadcast, 6454);
        QTRY_COMPARE(FTarget.Calls, QStringList{"ShowCueByNumber 0 0 12 cue"});
    }

    void OscOnItsPort() {
        FTarget.Calls.clear();
        QProcess p;
        p.start(QStringLiteral("oscsend"), {"127.0.0.1", "53000", "/cue", "s", "12a"});
        QVERIFY(p.waitForFinished(10000));
        QTRY_COMPARE(FTarget.Calls, (QStringList{"SelectRow 2", "GridRightArrowPress"}));
    }

    void RemoteControlFollowsTheMode() {
        FTarget.Calls.clear();
        QTcpSocket c;
        c.connectToHost(QHostAddress::LocalHost, 11000);
        QVERIFY(!c.waitForConnected(5000)); // edit mode at start: not listening
        FInputs->EnterShowMode();
        QTcpSocket c2;
        c2.connectToHost(QHostAddress::LocalHost, 11000);
        QVERIFY(c2.waitForConnected(5000));
        c2.write("\x02LINE5\x04");
        QVERIFY(QTest::qWaitFor([&] { return c2.bytesAvailable() > 0; }, 5000));
        QCOMPARE(c2.readAll(), QByteArray("\x06"));
        QTRY_COMPARE(FTarget.Calls, (QStringList{"SelectRow 2", "GridRightArrowPress"}));
        FInputs->EnterEditMode();
        QVERIFY(!FInputs->RemoteControl().IsListening());
    }
};

QTEST_GUILESS_MAIN(TestCueInputsNetns)
#include "tst_CueInputsNetns.moc"
