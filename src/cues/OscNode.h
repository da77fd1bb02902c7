#pragma once
// TOscNode: the OSC listener on UDP 53000, open from start-up to exit in both modes.
//   "/line" i  -> ShowCueByNumber(0, 0, cue) in show mode only
//   "/cue"  s  -> the first line whose CUE cell is the name is selected and the grid gets a
//                 Right arrow (either mode)
//   "/key"  i  -> the main window gets the key of the virtual-key code (either mode)
// Unrecognised addresses, other type tags and short datagrams are dropped silently.

#include "cues/OscCodec.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

class TCueTarget;
class TDmxControl;

class TOscNode : public QObject {
    Q_OBJECT
public:
    static inline const QString kOpenFailedMessage =
        QStringLiteral("Unable to open OSC Socket, has another program got it open already?");
    // Datagrams handled per receive event; the rest wait for the next turn of the event loop.
    static constexpr int kMaxDatagramsPerEvent = 32;

    TOscNode(TCueTarget& target, const TDmxControl& dmx, QHostAddress listenAddress = QHostAddress::AnyIPv4,
             quint16 listenPort = Osc::kPort, QObject* parent = nullptr);

    // Closes the socket if open, then listens. On failure raises kOpenFailedMessage.
    bool Open();
    bool IsOpen() const { return FSocket.state() == QAbstractSocket::BoundState; }
    quint16 LocalPort() const { return FSocket.localPort(); }

    void HandleDatagram(QByteArrayView datagram);

signals:
    void MessageRaised(const QString& text);

private:
    void OSCSocketDataAvailable();

    TCueTarget& FTarget;
    const TDmxControl& FDmx;
    QHostAddress FListenAddress;
    quint16 FListenPort;
    QUdpSocket FSocket; // OSCSocket
};
