#include "cues/ArtNetNode.h"

#include "cues/DmxControl.h"
#include "support/Log.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>

TArtNetNode::TArtNetNode(TDmxControl& dmx, QHostAddress listenAddress, quint16 listenPort,
                         QHostAddress replyAddress, quint16 replyPort, QObject* parent)
    : QObject(parent), FDmx(dmx), FListenAddress(std::move(listenAddress)), FListenPort(listenPort),
      FReplyAddress(std::move(replyAddress)), FReplyPort(replyPort), FAdapters(&SystemAdapters),
      FBindIp(&SystemBindIp) {
    connect(&FSocket, &QUdpSocket::readyRead, this,
            [this] { GuardedCall([this] { ArtNetWSocketDataAvailable(); }); });
}

bool TArtNetNode::Open() {
    if (IsOpen()) return true;
    // The port is ours alone: with address reuse, another program binding it the same way would
    // take the unicast ArtDmx and ArtPoll meant for us, and neither side would see a conflict.
    // A program that already holds the port makes the open fail, and the operator is told.
    if (!FSocket.bind(FListenAddress, FListenPort, QUdpSocket::DontShareAddress)) {
        LogFileAdd(QStringLiteral("ArtNetWSocket open failed"), FSocket.errorString());
        emit MessageRaised(kOpenFailedMessage);
        return false;
    }
    LogFileAdd(QStringLiteral("ArtNetWSocket listening"), QString::number(FSocket.localPort()));
    return true;
}

void TArtNetNode::SetAdapterSource(TAdapterSource adapters, TBindIpSource bindIp) {
    FAdapters = std::move(adapters);
    FBindIp = std::move(bindIp);
}

QList<ArtNet::TAdapter> TArtNetNode::SystemAdapters() {
    QList<ArtNet::TAdapter> list;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const auto flags = i.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto mac = ArtNet::MacFromText(i.hardwareAddress());
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
            list.append({e.ip().toIPv4Address(), e.netmask().toIPv4Address(), mac});
        }
    }
    return list;
}

quint32 TArtNetNode::SystemBindIp() {
    // The host's first IPv4 address; the loopback address only when it has no other.
    const auto addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress& a : addresses)
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toIPv4Address();
    return QHostAddress(QHostAddress::LocalHost).toIPv4Address();
}

void TArtNetNode::ArtNetWSocketDataAvailable() {
    // A bounded number per event: under a flood the queue never empties, and the other inputs
    // and the timers must still have their turn. What is left raises the event again.
    for (int n = 0; n < kMaxDatagramsPerEvent && FSocket.hasPendingDatagrams(); ++n) {
        const QNetworkDatagram d = FSocket.receiveDatagram(ArtNet::kMaxDatagram);
        if (!d.isValid()) return; // a failed read drops the event
        const QByteArray data = d.data();
        const quint32 sender = d.senderAddress().toIPv4Address();
        GuardedCall([&] { HandleDatagram(data, sender); });
    }
}

void TArtNetNode::HandleDatagram(QByteArrayView datagram, quint32 sender) {
    if (datagram.size() > ArtNet::kMaxDatagram) datagram = datagram.first(ArtNet::kMaxDatagram);
    FDmx.NoteActivity();
    const ArtNet::TPacket p = ArtNet::ParsePacket(datagram);
    switch (p.Kind) {
    case ArtNet::TPacketKind::Poll:
        ArtPollReply(sender);
        return;
    case ArtNet::TPacketKind::Dmx:
        if (p.PortAddress != FDmx.PortAddress()) return;
        FDmx.HandleDmxFrame(TDmxControl::TSource::ArtNet, ArtNet::DmxChannels(datagram));
        return;
    default:
        return;
    }
}

void TArtNetNode::ArtPollReply(quint32 sourceAddress) {
    ArtNet::TPollReplyFields f;
    f.Adapter = ArtNet::ChooseAdapter(FAdapters ? FAdapters() : QList<ArtNet::TAdapter>{}, sourceAddress);
    f.PortAddress = FDmx.PortAddress();
    f.Universe = quint8(FDmx.Universe());
    f.BindIp = FBindIp ? FBindIp() : 0;
    f.Counter = FPollReplyCounter;
    const QByteArray reply = ArtNet::BuildPollReply(f);
    const qint64 sent = FReplySocket.writeDatagram(reply, FReplyAddress, FReplyPort);
    if (sent != reply.size()) LogFileAdd(QStringLiteral("ArtPollReply not sent"), FReplySocket.errorString());
    ++FPollReplyCounter;
}
