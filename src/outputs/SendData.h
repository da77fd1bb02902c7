#pragma once
// TSendCOMTCPUDP: the transport of one output slot. It owns, on demand, a serial port, a TCP or
// UDP socket or a WebSocket client, opens it on the first send, sends a text in the encoding the
// destination expects and collects whatever the far end answers into FReadData.
//
// Which transport is used depends on the first non-empty destination field, in this order:
// FCOMPortName (serial), FTCPAddress (TCP), FUDPAddress (UDP), FWEBSocketURL (WebSocket).
//
// Nothing here blocks or runs a nested event loop. A TCP or WebSocket output that is not
// connected starts connecting and keeps the messages given to it meanwhile, in order; they go
// out when the connection is made, and each is dropped when 5 s (read from the injected clock)
// pass without a connection. A UDP destination given as a host name is looked up once (the
// answer is kept while the name stays); messages given meanwhile wait for the answer in the same
// way, and a name that cannot be resolved drops them and leaves the slot failed with the reason.
// A connected TCP or WebSocket peer that stops reading may hold at most kMaxUnsentBytes here;
// later messages are dropped whole until it reads again. A serial line that fails (its device
// gone) is closed, so the next send opens it afresh by name.
// Every transport counts what it sent and dropped and keeps its state and last
// error, so a dead output can be seen before the audience notices it.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>

class QSerialPort;
class QTcpSocket;
class QUdpSocket;
class QWebSocket;
class TClock;

class TSendCOMTCPUDP : public QObject {
    Q_OBJECT
public:
    enum class TTransportState { Idle, Connecting, Connected, Failed };
    Q_ENUM(TTransportState)

    // How long a TCP or WebSocket output keeps a message while it is not connected.
    static constexpr qint64 kConnectLimitMs = 5000;
    // The least time between two reconnection attempts of a WebSocket output.
    static constexpr qint64 kWebSocketRetryMs = 5000;
    // At most this much waits in a TCP or WebSocket output for a peer that does not read;
    // messages beyond it are dropped whole. A sign picture at 4 bits per pixel is 1 MB only at
    // 2048 x 1024 pixels.
    static constexpr qint64 kMaxUnsentBytes = 1024 * 1024;

    // What a peer sends back is kept only up to this much (the answers to the start-up queries
    // are a few hundred bytes); the rest is read and thrown away, so a peer that talks all show
    // long costs no memory. A UDP socket takes at most kMaxDatagramsPerEvent datagrams per
    // event, so a flood leaves the other sockets and the timers their turn.
    static constexpr qsizetype kMaxReadData = 64 * 1024;
    static constexpr int kMaxDatagramsPerEvent = 32;

    explicit TSendCOMTCPUDP(TClock& clock, QObject* parent = nullptr);
    ~TSendCOMTCPUDP() override;

    // The fields of the slot. The destination fields decide the transport (see above).
    QString FCOMPortName;
    QString FPortName;
    QString FTCPAddress;
    QString FTCPPort;
    QString FUDPAddress;
    QString FUDPPort;
    QString FWEBSocketURL;
    QString FSendData;    // kept for the record; not used for sending
    QByteArray FReadData; // what was received since it was last cleared, in arrival order,
                          // up to kMaxReadData bytes
    QString FSentData;    // the last text given to send
    int FTag = 0;         // the language index whose message this slot sends

    QString PortName() const { return FPortName; }
    void SetPortName(const QString& v) { FPortName = v; }
    QString COMPortName() const { return FCOMPortName; }
    void SetCOMPortName(const QString& v) { FCOMPortName = v; }
    QString TCPAddress() const { return FTCPAddress; }
    void SetTCPAddress(const QString& v) { FTCPAddress = v; }
    QString TCPPort() const { return FTCPPort; }
    void SetTCPPort(const QString& v) { FTCPPort = v; }
    QString UDPAddress() const { return FUDPAddress; }
    void SetUDPAddress(const QString& v) { FUDPAddress = v; }
    QString UDPPort() const { return FUDPPort; }
    void SetUDPPort(const QString& v) { FUDPPort = v; }
    QString WEBSocketURL() const { return FWEBSocketURL; }
    void SetWEBSocketURL(const QString& v) { FWEBSocketURL = v; }
    QString SendData() const { return FSentData; }
    QByteArray ReadData() const { return FReadData; }

    // Sends Value: over TCP port "4000" as UTF-8, everywhere else in Windows-1252.
    void SetSendData(const QString& value);
    // Sends bytes exactly as given (the signs' pictures). FSentData is not changed.
    void SendBytes(const QByteArray& bytes);

    // Starts looking up FUDPAddress when it is a host name not looked up yet (the table does
    // this as it is built; a send does it too). A numeric address is taken as it stands.
    void ResolveUdpAddress();
    // The UDP destination's address once known (null while looking up or after a failure).
    QHostAddress UdpAddress() const { return FUdpResolved; }
    bool UdpLookupRunning() const { return FUdpLookupRunning; }
    // Why the UDP destination's name could not be resolved; empty when it could.
    QString UdpLookupError() const { return FUdpLookupError; }

    // Closes the serial port and the TCP/UDP socket (the WebSocket is left as it is). Queued
    // messages are dropped. The objects stay; the next send reopens.
    void Close();

    // Drops queued TCP messages whose time is up and gives up a connection attempt that has
    // nothing left to deliver. Runs from an internal timer; tests call it after moving the clock.
    void CheckPending();

    // For outputs whose bytes go out through another client (Zoom's HTTP requests): keep the
    // figures and the state of the slot all the same.
    void RecordSent() {
        SetState(TTransportState::Connected);
        Sent();
    }
    void RecordFailure(const QString& why) {
        Dropped(1, why);
        SetState(TTransportState::Failed, why);
    }

    // Live figures for the status window.
    TTransportState State() const { return FState; }
    QString LastError() const { return FLastError; }
    quint64 SentCount() const { return FSentCount; }
    quint64 DroppedCount() const { return FDroppedCount; }
    int PendingCount() const { return static_cast<int>(FPending.size()); }
    // Bytes given to a connected TCP or WebSocket output that its peer has not taken yet.
    qint64 UnsentBytes() const;
    // "Serial", "TCP", "UDP", "WebSocket" or "" from the destination fields.
    QString TransportKind() const;
    static QString StateName(TTransportState s);

signals:
    void StatusChanged();
    void DataReceived();

private:
    struct TPending {
        QByteArray Bytes; // a WebSocket text message is kept as UTF-8
        qint64 At;
        bool Text = false; // WebSocket: a text message rather than a binary one
    };
    void Send(const QString* text, const QByteArray* raw);
    void KeepReadData(const QByteArray& bytes);
    void SendSerial(const QByteArray& bytes);
    void SendTcp(const QByteArray& bytes);
    void SendUdp(const QByteArray& bytes);
    void UdpLookedUp(const QString& name, const QList<QHostAddress>& addresses, const QString& error);
    void SendWebSocket(const QString* text, const QByteArray* raw);
    void SetState(TTransportState s, const QString& error = QString());
    void Dropped(int n, const QString& why);
    void Sent();
    void TcpConnected();
    void TcpError();
    void TcpDisconnected();
    void EnsureTcp();
    void WebSocketConnected();
    void WebSocketFailed(const QString& why);
    void DropPending(const QString& why);
    int DropLatePending(qint64 now);

    TClock& FClock;
    QSerialPort* COMport = nullptr;
    QTcpSocket* TWTCPPort = nullptr;
    QUdpSocket* FUdp = nullptr;
    QWebSocket* WebSocket = nullptr;

    QString FConnectAddress; // where the TCP socket connects or is connected to
    QString FConnectPort;
    std::deque<TPending> FPending;
    QTimer FPendingTimer;
    qint64 FLastWebSocketAttempt = 0;
    bool FWebSocketTried = false;
    QString FUdpLookupName; // the UDP name looked up, or being looked up
    QHostAddress FUdpResolved;
    QString FUdpLookupError;
    int FUdpLookupId = -1;
    bool FUdpLookupRunning = false;

    TTransportState FState = TTransportState::Idle;
    QString FLastError;
    quint64 FSentCount = 0;
    quint64 FDroppedCount = 0;
};
