#pragma once
// TRemoteControlServer: the remote-control TCP server (port 11000), listening only in show mode,
// any number of clients. Each client's bytes are reassembled into frames (STX .. EOT) across
// reads; every complete frame is acknowledged with ACK (0x06) and acted on in order:
//   LINE n   -> the first line whose Line cell is n is selected and the grid gets a Right arrow
//   TEXT t   -> quick text t is sent
//   CLEAR    -> Clear Display
//   LOAD p   -> the script file p is loaded, if CheckLoadPath accepts it (a .lvc script, a
//               regular file of sane size outside /proc, /sys and /dev); refusals are logged
// An unknown word is acknowledged and does nothing. The ACK is flushed to the client before the
// frame is acted on. Bytes before an STX are dropped.
//
// The port is open to the show network, so what a peer can make the station hold is bounded:
// at most kMaxClients clients (further connections are closed at once), a client whose
// unfinished frame grows past 64 KiB is disconnected, and so is one that leaves more than
// kMaxUnsentReplies bytes of replies unread. Each client's bytes are taken kReadBufferBytes at a
// time, so no client holds up the event loop for long, however fast it sends.

#include "cues/RemoteCodec.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;
class TCueTarget;

class TRemoteControlServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxClients = 32;
    static constexpr qint64 kMaxUnsentReplies = 4 * 1024;
    static constexpr int kSendBufferBytes = 16 * 1024;
    // What one client's receive event takes in at most: a client flooding frames is handled a
    // piece per turn of the event loop, so the other inputs and the timers keep their turn, even
    // with every client flooding. A whole command (a 254-byte argument and its framing) fits;
    // longer frames are put together over several reads as before.
    static constexpr qint64 kReadBufferBytes = 512;
    static inline const QString kOpenFailedMessage =
        QStringLiteral("Unable to open Remote Control Socket, has another program got it open already?");

    TRemoteControlServer(TCueTarget& target, QHostAddress listenAddress = QHostAddress::AnyIPv4,
                         quint16 listenPort = Remote::kPort, QObject* parent = nullptr);
    ~TRemoteControlServer() override;

    // Entering show mode: starts listening if closed. A port that will not open is logged and
    // raises kOpenFailedMessage; the show goes on without remote control.
    bool Open();
    // Entering edit mode: stops listening. Clients already connected stay connected (a show
    // controller need not reconnect after a quick edit), but while the main window is in edit
    // mode their frames are dropped without ACK, so no remote command acts outside show mode.
    void Close();
    // Disconnects every client (program exit).
    void DisconnectClients();
    bool IsListening() const { return FServer.isListening(); }
    quint16 LocalPort() const { return FServer.serverPort(); }
    int ClientCount() const { return int(FClients.size()); }
    // Diagnostics: bytes read from all clients, and frames dropped because of edit mode.
    qint64 BytesReceived() const { return FBytesReceived; }
    qint64 FramesDroppedInEditMode() const { return FFramesDropped; }
    qint64 AcksSent() const { return FAcksSent; }
    // Diagnostics: connections closed because kMaxClients were connected, and clients cut off
    // for leaving their replies unread.
    qint64 ConnectionsRefused() const { return FConnectionsRefused; }
    qint64 ClientsCutOffForUnreadReplies() const { return FClientsCutOff; }

    // Acts on one valid frame (acknowledgement is the caller's).
    void HandleFrame(QByteArrayView frame);

signals:
    void ClientCountChanged();
    void MessageRaised(const QString& text);

private:
    void RemoteSocketClientConnect();
    void RemoteSocketDataAvailable(QTcpSocket* client);
    void ClientGone(QTcpSocket* client);
    void CutOff(QTcpSocket* client, const QString& why);

    TCueTarget& FTarget;
    QHostAddress FListenAddress;
    quint16 FListenPort;
    QTcpServer FServer; // RemoteSocket
    QHash<QTcpSocket*, Remote::TRemoteFrameAssembler> FClients;
    qint64 FBytesReceived = 0;
    qint64 FFramesDropped = 0;
    qint64 FAcksSent = 0;
    qint64 FConnectionsRefused = 0;
    qint64 FClientsCutOff = 0;
};
