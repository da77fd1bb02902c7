// The Art-Net listener with real datagrams on loopback: the Port-Address check, the cue from two
// channels, the read-outs and indicator, show mode and input selector, the poll reply (sent to a
// loopback receiver here; the broadcast itself is checked in tst_ArtNetPollReply), bad input and a
// port that is already taken.
#include "ArtNetPackets.h"
#include "RecordingCueTarget.h"
#include "cues/ArtNetNode.h"
#include "cues/DmxControl.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace TestArtNet;

namespace {
// Another program binding a UDP port the way Art-Net tools that share the port do: address reuse
// on. Returns the socket, or -1 when the bind was refused.
int BindWithAddressReuse(quint32 address, quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

class TestArtNetNode : public QObject {
    Q_OBJECT

    TRecordingCueTarget FTarget;
    std::unique_ptr<TDmxControl> FDmx;
    std::unique_ptr<TArtNetNode> FNode;
    QUdpSocket FDesk;         // the lighting desk
    QUdpSocket FReplyCatcher; // where poll replies go in this test

    void Send(const QByteArray& datagram) {
        QCOMPARE(FDesk.writeDatagram(datagram, QHostAddress::LocalHost, FNode->LocalPort()),
                 qint64(datagram.size()));
    }
    // UDP on loopback keeps order: once the marker's effect is seen, everything sent before it has
    // been handled.
    void SendMarkerAndWait(int cueChannel = 1) { // act and scene channels are 1 too
        const int before = int(FTarget.Calls.size());
        Send(ArtDmx(0x23, 0x01, CueData(cueChannel, 0x7F, 0x7F)));
        QTRY_COMPARE(int(FTarget.Calls.size()), before + 1);
        QCOMPARE(FTarget.Calls.takeLast(), QStringLiteral("ShowCueByNumber 127 127 32639 cue"));
    }

private slots:
    void init() {
        FTarget = TRecordingCueTarget();
        FDmx = std::make_unique<TDmxControl>(FTarget);
        FDmx->SetNet(1);
        FDmx->SetSubnet(2);
        FDmx->SetUniverse(3);
        FDmx->DMXSelectorClick(TDmxControl::SelectorArtNet);
        QVERIFY(FReplyCatcher.bind(QHostAddress::LocalHost, 0));
        FNode = std::make_unique<TArtNetNode>(*FDmx, QHostAddress::LocalHost, 0, QHostAddress::LocalHost,
                                              FReplyCatcher.localPort());
        QVERIFY(FNode->Open());
    }
    void cleanup() {
        FNode.reset();
        FDmx.reset();
        FReplyCatcher.close();
    }

    void CueFromTwoChannels() {
        FDmx->SetCueChannel(10);
        FDmx->SetActChannel(1);
        FDmx->SetSceneChannel(2);
        QByteArray d = CueData(10, 2, 5);
        d[0] = char(7);
        d[1] = char(9);
        Send(ArtDmx(0x23, 0x01, d));
        QTRY_COMPARE(FTarget.Calls, QStringList{"ShowCueByNumber 7 9 517 cue"});
        QCOMPARE(FDmx->Cue(), 517);
        QCOMPARE(FDmx->Act(), 7);
        QCOMPARE(FDmx->Scene(), 9);
    }

    void UseRowNumberIsPassedOn() {
        FDmx->SetUseListPosition(true);
        Send(ArtDmx(0x23, 0x01, CueData(1, 0, 3)));
        QTRY_COMPARE(FTarget.Calls, QStringList{"ShowCueByNumber 0 0 3 row"});
    }

    void ShortPacketChannelsReadZeroAndCueChannel512() {
        // 100 channels with the cue channel at 100: channel 101 is beyond the packet and reads 0.
        FDmx->SetCueChannel(100);
        Send(ArtDmx(0x23, 0x01, CueData(100, 1, 0xAA, 100)));
        QTRY_COMPARE(FTarget.Calls, QStringList{"ShowCueByNumber 0 0 256 cue"});
        // Cue channel 512: the low byte is taken as 0.
        FTarget.Calls.clear();
        FDmx->SetCueChannel(512);
        Send(ArtDmx(0x23, 0x01, CueData(512, 3, 0)));
        QTRY_COMPARE(FTarget.Calls, QStringList{"ShowCueByNumber 0 0 768 cue"});
    }

    void BadInputIsIgnored() {
        QSignalSpy activity(FDmx.get(), &TDmxControl::ActivityChanged);
        const QByteArray dmx = ArtDmx(0x23, 0x01, CueData(1, 0, 42));
        QByteArray wrongOp = dmx;
        wrongOp[9] = char(0x51);
        const QList<QByteArray> bad = {
            ArtDmx(0x23, 0x00, CueData(1, 0, 42)),                // wrong Net
            ArtDmx(0x24, 0x01, CueData(1, 0, 42)),                // wrong SubUni
            ArtDmx(0x01, 0x23, CueData(1, 0, 42)),                // bytes swapped
            wrongOp,                                              // OpCode 0x5100
            dmx.left(13),                                         // shorter than 14 bytes
            QByteArray("Art-Net"),                                // the ID alone
            QByteArray("Bart-Net\0\x00\x50\x00\x0e\x00\x00", 14), // not Art-Net
            QByteArray(1400, char(0xFF)),                         // oversized garbage
            QByteArray(),                                         // empty datagram
        };
        for (const QByteArray& b : bad)
            Send(b);
        SendMarkerAndWait();
        QCOMPARE(FTarget.Calls, QStringList{});
        // Every datagram lit the indicator, the bad ones included.
        QCOMPARE(int(activity.size()), int(bad.size()) + 1);
    }

    void OversizedArtDmxIsHandledAsUsual() {
        // A 1500-byte ArtDmx for our universe (more than the listener reads of a datagram):
        // handled as usual. The cue sits in channels 511 and 512, the last bytes of the DMX
        // data; the 970 bytes after them are 0xFF and give nothing, nor a second cue.
        QByteArray data = CueData(511, 0x12, 0x34, 1482);
        for (int i = 512; i < data.size(); ++i)
            data[i] = char(0xFF);
        FDmx->SetCueChannel(511);
        Send(ArtDmx(0x23, 0x01, data));
        QTRY_COMPARE(FTarget.Calls, QStringList{"ShowCueByNumber 0 0 4660 cue"});
        FDmx->SetCueChannel(1);
        SendMarkerAndWait();
        QCOMPARE(FTarget.Calls, QStringList{"ShowCueByNumber 0 0 4660 cue"});
    }

    void EditModeUpdatesReadoutsOnly() {
        FTarget.ShowMode = false;
        QSignalSpy readouts(FDmx.get(), &TDmxControl::ReadoutsChanged);
        Send(ArtDmx(0x23, 0x01, CueData(1, 1, 2)));
        QTRY_COMPARE(FDmx->Cue(), 258);
        QCOMPARE(FTarget.Calls, QStringList{});
        QCOMPARE(readouts.size(), 1);
    }

    void OtherSelectorUpdatesReadoutsOnly_data() {
        QTest::addColumn<int>("selector");
        QTest::newRow("DMX-512") << int(TDmxControl::SelectorDmx512);
        QTest::newRow("None") << int(TDmxControl::SelectorNone);
    }
    void OtherSelectorUpdatesReadoutsOnly() {
        QFETCH(int, selector);
        FDmx->DMXSelectorClick(selector);
        Send(ArtDmx(0x23, 0x01, CueData(1, 0, 9)));
        QTRY_COMPARE(FDmx->Cue(), 9);
        QCOMPARE(FTarget.Calls, QStringList{});
    }

    void PortAddressChangeTakesEffectWithNextDatagram() {
        FDmx->SetNet(0);
        FDmx->SetSubnet(0);
        FDmx->SetUniverse(1);
        Send(ArtDmx(0x23, 0x01, CueData(1, 0, 5))); // the old address: dropped
        Send(ArtDmx(0x01, 0x00, CueData(1, 0, 6)));
        QTRY_COMPARE(FTarget.Calls, QStringList{"ShowCueByNumber 0 0 6 cue"});
    }

    void ActivityIndicatorToggles() {
        QCOMPARE(FDmx->Activity(), TDmxControl::TActivity::Red);
        QList<TDmxControl::TActivity> seen;
        connect(FDmx.get(), &TDmxControl::ActivityChanged, this, [&] { seen << FDmx->Activity(); });
        for (int i = 0; i < 3; ++i)
            Send(QByteArray("not art-net"));
        QTRY_COMPARE(int(seen.size()), 3);
        QCOMPARE(seen,
                 (QList<TDmxControl::TActivity>{TDmxControl::TActivity::Lime, TDmxControl::TActivity::Green,
                                                TDmxControl::TActivity::Lime}));
        QVERIFY(QRegularExpression("^Data:\\d{2}:\\d{2}:\\d{2}$").match(FDmx->ActivityCaption()).hasMatch());
        FDmx->ResetActivity();
        QCOMPARE(FDmx->Activity(), TDmxControl::TActivity::Red);
    }

    void PollIsAnswered() {
        // Net 1, SubNet 2, Universe 3; no adapters: the IP field is the poller's (127.0.0.1).
        FNode->SetAdapterSource([] { return QList<ArtNet::TAdapter>{}; }, [] { return 0x0A000005u; });
        Send(ArtPoll());
        QTRY_VERIFY(FReplyCatcher.hasPendingDatagrams());
        QNetworkDatagram r = FReplyCatcher.receiveDatagram();
        QCOMPARE(r.data().size(), 214);
        QCOMPARE(r.data().left(10), QByteArray("Art-Net\0\x00\x21", 10));
        QCOMPARE(r.data().mid(10, 4), QByteArray::fromHex("7f000001"));  // IP: the poller's
        QCOMPARE(quint8(r.data()[18]), quint8(0x01));                    // NetSwitch
        QCOMPARE(quint8(r.data()[19]), quint8(0x23));                    // SubSwitch
        QCOMPARE(quint8(r.data()[186]), quint8(3));                      // SwIn[0]
        QCOMPARE(r.data().mid(207, 4), QByteArray::fromHex("0a000005")); // BindIp
        QCOMPARE(r.data().mid(108, 9), QByteArray("#00010000"));
        QCOMPARE(FNode->PollReplyCounter(), 1u);
        // The second reply carries the counter 1; a poll is never a cue.
        Send(ArtPoll());
        QTRY_VERIFY(FReplyCatcher.hasPendingDatagrams());
        QCOMPARE(FReplyCatcher.receiveDatagram().data().mid(108, 9), QByteArray("#00010001"));
        QCOMPARE(FTarget.Calls, QStringList{});
    }

    void TakenPortRaisesTheMessage() {
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress::LocalHost, 0, QUdpSocket::DontShareAddress));
        TArtNetNode second(*FDmx, QHostAddress::LocalHost, other.localPort());
        QSignalSpy spy(&second, &TArtNetNode::MessageRaised);
        QVERIFY(!second.Open());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(),
                 QStringLiteral("Unable to open Art-Net Socket, has another program got it open already?"));
        // The first node goes on working.
        SendMarkerAndWait();
    }

    void PortIsNotSharedWithAnotherProgram_data() {
        QTest::addColumn<quint32>("otherAddress");
        QTest::newRow("same address") << quint32(INADDR_LOOPBACK);
        QTest::newRow("any address") << quint32(INADDR_ANY);
    }
    void PortIsNotSharedWithAnotherProgram() {
        QFETCH(quint32, otherAddress);
        // A program that comes later and asks to share the port is refused, so it cannot take
        // the unicast ArtDmx and ArtPoll meant for us...
        const int later = BindWithAddressReuse(otherAddress, FNode->LocalPort());
        if (later >= 0) ::close(later);
        QCOMPARE(later, -1);
        SendMarkerAndWait();
        // ...and a program that holds the port already, sharing or not, makes our open fail
        // with the message.
        const int earlier = BindWithAddressReuse(otherAddress, 0);
        QVERIFY(earlier >= 0);
        sockaddr_in a{};
        socklen_t len = sizeof a;
        QCOMPARE(::getsockname(earlier, reinterpret_cast<sockaddr*>(&a), &len), 0);
        TArtNetNode second(*FDmx, QHostAddress::LocalHost, ntohs(a.sin_port));
        QSignalSpy spy(&second, &TArtNetNode::MessageRaised);
        const bool opened = second.Open();
        ::close(earlier);
        QVERIFY(!opened);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), TArtNetNode::kOpenFailedMessage);
    }
};

QTEST_GUILESS_MAIN(TestArtNetNode)
#include "tst_ArtNetNode.moc"
