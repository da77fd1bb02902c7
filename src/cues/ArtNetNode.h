#pragma once
// TArtNetNode: the Art-Net listener (UDP 6454, open from start-up to exit in both modes) and the
// poll reply. Every datagram lights the activity indicator; OpPoll is answered with an
// ArtPollReply broadcast to 255.255.255.255:6454; an OpDmx for our Port-Address goes to the
// shared cue channel logic of TDmxControl, which calls ShowCueByNumber in show mode when
// "Art-Net (LAN based)" is selected.

#include "cues/ArtNetCodec.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

#include <functional>

class TDmxControl;

class TArtNetNode : public QObject {
    Q_OBJECT
public:
    static inline const QString kOpenFailedMessage =
        QStringLiteral("Unable to open Art-Net Socket, has another program got it open already?");
    // Datagrams handled per receive event; the rest wait for the next turn of the event loop.
    static constexpr int kMaxDatagramsPerEvent = 32;

    // The listening address and port and the poll reply's destination; the defaults are the
    // program's, tests pass loopback and free ports.
    explicit TArtNetNode(TDmxControl& dmx, QHostAddress listenAddress = QHostAddress::AnyIPv4,
                         quint16 listenPort = ArtNet::kPort,
                         QHostAddress replyAddress = QHostAddress::Broadcast,
                         quint16 replyPort = ArtNet::kPort, QObject* parent = nullptr);

    // Opens the listener (start-up). On failure raises kOpenFailedMessage and returns false; the
    // program goes on without Art-Net.
    bool Open();
    bool IsOpen() const { return FSocket.state() == QAbstractSocket::BoundState; }
    quint16 LocalPort() const { return FSocket.localPort(); }

    // Where the adapters and the host's first IPv4 address come from (default: this machine's
    // network interfaces that are up and not loopback).
    using TAdapterSource = std::function<QList<ArtNet::TAdapter>()>;
    using TBindIpSource = std::function<quint32()>;
    void SetAdapterSource(TAdapterSource adapters, TBindIpSource bindIp);
    static QList<ArtNet::TAdapter> SystemAdapters();
    static quint32 SystemBindIp();

    // ArtPollReply (SourceAddress): builds and broadcasts one reply, then counts it.
    void ArtPollReply(quint32 sourceAddress);
    quint32 PollReplyCounter() const { return FPollReplyCounter; }

    // Handles one datagram as if it had arrived from Sender (the socket's handler uses it).
    void HandleDatagram(QByteArrayView datagram, quint32 sender);

signals:
    void MessageRaised(const QString& text);

private:
    void ArtNetWSocketDataAvailable();

    TDmxControl& FDmx;
    QHostAddress FListenAddress;
    quint16 FListenPort;
    QHostAddress FReplyAddress;
    quint16 FReplyPort;
    QUdpSocket FSocket;      // ArtNetWSocket
    QUdpSocket FReplySocket; // ArtnetSocketSend
    quint32 FPollReplyCounter = 0;
    TAdapterSource FAdapters;
    TBindIpSource FBindIp;
};
