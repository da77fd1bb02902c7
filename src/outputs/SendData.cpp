/*
 * Carries each output's bytes over the one transport its settings name: serial, TCP, UDP or
 * WebSocket, tested in that order. It also tracks the state, the sent and dropped counts and the
 * last error for the status display. Sockets are made on the first send and opened again by later
 * sends. A message that arrives while a TCP connection, a WebSocket handshake or a UDP host lookup
 * is under way waits in FPending with the time it was given. FPendingTimer ticks every 50 ms
 * through CheckPending and ages that queue, and the connected or looked-up handlers send what is
 * left, in order. Replies from any transport build up in FReadData up to kMaxReadData and raise
 * DataReceived.
 */
#include "outputs/SendData.h"

#include "support/Clock.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSerialPort>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QUrl>
#include <algorithm>
#include <QWebSocket>

TSendCOMTCPUDP::TSendCOMTCPUDP(TClock& clock, QObject* parent) : QObject(parent), FClock(clock) {
    FPendingTimer.setInterval(50);
    // The timer runs only while messages wait for a connection or lookup. At 50 ms, a queued
    // message is dropped within about 50 ms of passing the limit.
    connect(&FPendingTimer, &QTimer::timeout, this, [this] { GuardedCall([this] { CheckPending(); }); });
}

TSendCOMTCPUDP::~TSendCOMTCPUDP() {
    // The children go with this object; disconnect first so no handler runs on a half-destroyed
    // transport.
    if (TWTCPPort) TWTCPPort->disconnect(this);
    if (WebSocket) WebSocket->disconnect(this);
    if (COMport) COMport->disconnect(this);
    if (FUdp) FUdp->disconnect(this);
}

qint64 TSendCOMTCPUDP::UnsentBytes() const {
    // Serial and UDP keep nothing buffered here, so only the TCP and WebSocket write buffers
    // count.
    return (TWTCPPort ? TWTCPPort->bytesToWrite() : 0) + (WebSocket ? WebSocket->bytesToWrite() : 0);
}

QString TSendCOMTCPUDP::TransportKind() const {
    // The first non-empty destination decides the kind, so a slot with both a COM port name and a
    // TCP address counts as serial.
    if (!FCOMPortName.isEmpty()) return QStringLiteral("Serial");
    if (!FTCPAddress.isEmpty()) return QStringLiteral("TCP");
    if (!FUDPAddress.isEmpty()) return QStringLiteral("UDP");
    if (!FWEBSocketURL.isEmpty()) return QStringLiteral("WebSocket");
    return QString();
}

QString TSendCOMTCPUDP::StateName(TTransportState s) {
    switch (s) {
    case TTransportState::Idle:
        return QStringLiteral("idle");
    case TTransportState::Connecting:
        return QStringLiteral("connecting");
    case TTransportState::Connected:
        return QStringLiteral("connected");
    case TTransportState::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

void TSendCOMTCPUDP::SetState(TTransportState s, const QString& error) {
    // StatusChanged fires on a new state or a new non-empty error. Repeating the same state with
    // no error stays silent, and an empty error keeps the last one.
    const bool changed = s != FState || (!error.isEmpty() && error != FLastError);
    FState = s;
    if (!error.isEmpty()) FLastError = error;
    if (changed) emit StatusChanged();
}

void TSendCOMTCPUDP::Dropped(int n, const QString& why) {
    // A zero count emits nothing, so callers can pass their number of late messages without
    // testing it first.
    if (n <= 0) return;
    FDroppedCount += static_cast<quint64>(n);
    if (!why.isEmpty()) FLastError = why;
    emit StatusChanged();
}

void TSendCOMTCPUDP::Sent() {
    ++FSentCount;
    emit StatusChanged();
}

void TSendCOMTCPUDP::SetSendData(const QString& value) {
    // FSentData keeps the text whatever becomes of the send.
    FSentData = value;
    Send(&value, nullptr);
}

void TSendCOMTCPUDP::SendBytes(const QByteArray& bytes) {
    Send(nullptr, &bytes);
}

void TSendCOMTCPUDP::Send(const QString* text, const QByteArray* raw) {
    // Raw bytes pass through untouched. Text becomes UTF-8 only for TCP port 4000 and Windows-1252
    // otherwise. The WebSocket path takes the text or bytes itself.
    auto encoded = [&](bool utf8) {
        if (raw) return *raw;
        return utf8 ? text->toUtf8() : Cp1252::Encode(*text);
    };
    if (!FCOMPortName.isEmpty()) {
        SendSerial(encoded(false));
    } else if (!FTCPAddress.isEmpty()) {
        // A port of " 4000 " is trimmed and so sends UTF-8, while port 4001 sends Windows-1252.
        SendTcp(encoded(FTCPPort.trimmed() == QLatin1String("4000")));
    } else if (!FUDPAddress.isEmpty()) {
        SendUdp(encoded(false));
    } else if (!FWEBSocketURL.isEmpty()) {
        SendWebSocket(text, raw);
    }
}

void TSendCOMTCPUDP::KeepReadData(const QByteArray& bytes) {
    // Bytes past kMaxReadData are discarded from the new data, not from the old. Once the buffer
    // is full, further replies are not kept.
    const qsizetype room = kMaxReadData - FReadData.size();
    if (room > 0) FReadData += bytes.first(std::min(room, bytes.size()));
}

// ---------------------------------------------------------------------------------------------
// Serial

void TSendCOMTCPUDP::SendSerial(const QByteArray& bytes) {
    // The serial port object and its handlers are made once and reused when the port name changes.
    if (!COMport) {
        COMport = new QSerialPort(this);
        connect(COMport, &QSerialPort::readyRead, this, [this] {
            KeepReadData(COMport->readAll());
            emit DataReceived();
        });
        connect(COMport, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
            // Errors on a port that is not open, such as the open itself failing, are left to the
            // open path below, which reports them.
            if (e == QSerialPort::NoError || e == QSerialPort::UnsupportedOperationError ||
                !COMport->isOpen())
                return;
            FLastError = COMport->errorString();
            if (e == QSerialPort::ReadError || e == QSerialPort::WriteError ||
                e == QSerialPort::ResourceError) {
                // The line has gone (an adapter pulled out, the far end of a virtual line closed):
                // an open handle on it only reports the same error again and again. Closed, the
                // port is opened afresh by name on the next send, so the line works again once
                // it is back.
                GuardedCall([&] {
                    LogFileAdd(QStringLiteral("SendSerial"),
                               FCOMPortName + QStringLiteral(": ") + FLastError);
                    COMport->close();
                    SetState(TTransportState::Failed, FLastError);
                });
            }
        });
    }
    // A changed port name closes the old line, so the open below takes the new name.
    if (COMport->portName() != FCOMPortName && COMport->isOpen()) COMport->close();
    if (!COMport->isOpen()) {
        COMport->setPortName(FCOMPortName);
        if (!COMport->open(QIODevice::ReadWrite)) {
            Dropped(1, COMport->errorString());
            SetState(TTransportState::Failed, COMport->errorString());
            return;
        }
        // A line that refuses a setting (a pseudo-terminal is always 8N1) still carries bytes.
        COMport->setBaudRate(QSerialPort::Baud9600);
        COMport->setParity(QSerialPort::NoParity);
        COMport->setDataBits(QSerialPort::Data8);
        COMport->setStopBits(QSerialPort::OneStop);
        // The setting calls are not checked. clearError drops any error a refused setting left, so
        // that error is not taken for a fault of the line.
        COMport->clearError();
        SetState(TTransportState::Connected);
    }
    // A short write counts as one dropped message.
    if (COMport->write(bytes) == bytes.size()) {
        Sent();
    } else {
        Dropped(1, COMport->errorString());
    }
}

// ---------------------------------------------------------------------------------------------
// TCP

void TSendCOMTCPUDP::EnsureTcp() {
    // The socket and its handlers are made once per transport and reused for every destination.
    if (TWTCPPort) return;
    TWTCPPort = new QTcpSocket(this);
    connect(TWTCPPort, &QTcpSocket::readyRead, this, [this] {
        KeepReadData(TWTCPPort->readAll());
        emit DataReceived();
    });
    connect(TWTCPPort, &QTcpSocket::connected, this, [this] { GuardedCall([this] { TcpConnected(); }); });
    connect(TWTCPPort, &QTcpSocket::errorOccurred, this, [this] { GuardedCall([this] { TcpError(); }); });
    connect(TWTCPPort, &QTcpSocket::disconnected, this,
            [this] { GuardedCall([this] { TcpDisconnected(); }); });
}

void TSendCOMTCPUDP::SendTcp(const QByteArray& bytes) {
    EnsureTcp();
    // FConnectAddress and FConnectPort hold the destination of the current attempt, so a changed
    // FTCPAddress or FTCPPort shows up here as a new destination.
    const bool sameDestination = FConnectAddress == FTCPAddress && FConnectPort == FTCPPort;
    if (sameDestination && TWTCPPort->state() == QAbstractSocket::ConnectedState) {
        // A peer that has stopped reading leaves everything sent since in this process: past a
        // bound, whole messages are dropped until it reads again.
        if (TWTCPPort->bytesToWrite() + bytes.size() > kMaxUnsentBytes && TWTCPPort->bytesToWrite() > 0) {
            // Reached only when something is already waiting and this message would push the total
            // past kMaxUnsentBytes. The first message into an empty buffer always goes, however
            // large it is.
            Dropped(1, QStringLiteral("peer not reading"));
            return;
        }
        TWTCPPort->write(bytes);

        Sent();
        return;
    }
    // Without a connection to this destination, the message is queued with its time before any
    // attempt starts.
    FPending.push_back({bytes, FClock.NowMs()});
    // While an attempt runs, further messages only queue behind it.
    if (sameDestination && FState == TTransportState::Connecting) return; // the attempt goes on
    // A new destination, or no attempt running: start one. Messages queued for an earlier
    // destination go to the new one, in order, as each was given to this slot.
    TWTCPPort->abort();
    // The abort above discarded any connection or attempt to the old destination. The new
    // destination is now recorded as the one being tried.
    FConnectAddress = FTCPAddress;
    FConnectPort = FTCPPort;
    bool ok = false;
    const quint16 port = FTCPPort.trimmed().toUShort(&ok);
    // A port that is not a number from 0 to 65535 drops every queued message, including those
    // queued for an earlier destination.
    if (!ok) {
        const int n = static_cast<int>(FPending.size());
        FPending.clear();
        Dropped(n, QStringLiteral("invalid port \"%1\"").arg(FTCPPort));
        SetState(TTransportState::Failed);
        return;
    }
    SetState(TTransportState::Connecting);
    // The timer ages the queue while the connection is being made.
    FPendingTimer.start();
    TWTCPPort->connectToHost(FTCPAddress.trimmed(), port);
}

void TSendCOMTCPUDP::TcpConnected() {
    FPendingTimer.stop();
    SetState(TTransportState::Connected);
    const qint64 now = FClock.NowMs();
    int late = 0;
    while (!FPending.empty()) {
        TPending p = std::move(FPending.front());
        FPending.pop_front();
        // A message queued at or before the limit ago, the 5 s the drop text names, is counted
        // late and is not sent.
        if (now - p.At >= kConnectLimitMs) {
            ++late;
            continue;
        }
        TWTCPPort->write(p.Bytes);
        // The count is raised directly rather than through Sent, so StatusChanged fires once after
        // the loop.
        ++FSentCount;
    }
    TWTCPPort->flush();
    Dropped(late, QStringLiteral("not connected within 5 s"));
    emit StatusChanged();
}

void TSendCOMTCPUDP::TcpError() {
    if (!TWTCPPort) return;
    const QString why = TWTCPPort->errorString();
    // An error on an established connection, such as the peer closing, only records the text; the
    // disconnected handler sets the state.
    if (TWTCPPort->state() != QAbstractSocket::ConnectedState) {
        // The attempt failed at once (refused, unreachable): the queued messages cannot go.
        FPendingTimer.stop();
        const int n = static_cast<int>(FPending.size());
        FPending.clear();
        Dropped(n, why);
        SetState(TTransportState::Failed, why);
    } else {
        FLastError = why;
        emit StatusChanged();
    }
}

void TSendCOMTCPUDP::TcpDisconnected() {
    // A drop during an attempt leaves the state to TcpError. Only an established connection falls
    // back to Idle.
    if (FState == TTransportState::Connected) SetState(TTransportState::Idle);
}

void TSendCOMTCPUDP::CheckPending() {
    Dropped(DropLatePending(FClock.NowMs()), QStringLiteral("not connected within 5 s"));
    // Once every waiting message has timed out, the attempt is given up.
    if (FPending.empty() && FState == TTransportState::Connecting) {
        FPendingTimer.stop();
        // Give up the attempt that has nothing left to deliver; the next message starts anew.
        SetState(TTransportState::Failed, QStringLiteral("not connected within 5 s"));
        // TCP and WebSocket share FPending and the timer, so the transport kind picks which socket
        // to abort.
        if (TransportKind() == QLatin1String("WebSocket")) {
            if (WebSocket) WebSocket->abort();
        } else if (TWTCPPort) {
            TWTCPPort->abort();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// UDP

void TSendCOMTCPUDP::ResolveUdpAddress() {
    const QString name = FUDPAddress.trimmed();
    // For the same name, a repeat call does nothing while a lookup runs or after it has an address
    // or an error, so each name is looked up once. A changed name aborts the running lookup and
    // starts over.
    if (name == FUdpLookupName && (FUdpLookupRunning || !FUdpResolved.isNull() || !FUdpLookupError.isEmpty()))
        return;
    if (FUdpLookupRunning) QHostInfo::abortHostLookup(FUdpLookupId);
    FUdpLookupRunning = false;
    FUdpLookupName = name;
    FUdpResolved.clear();
    FUdpLookupError.clear();
    if (name.isEmpty()) return;
    const QHostAddress numeric(name);
    // A numeric address resolves at once with no lookup.
    if (!numeric.isNull()) {
        FUdpResolved = numeric;
        return;
    }
    // A host name: looked up in the background, never blocking the show.
    LogFileAdd(QStringLiteral("ResolveUdpAddress"), name);
    SetState(TTransportState::Connecting);
    FUdpLookupRunning = true; // before the call: the answer may come at once
    const int id = QHostInfo::lookupHost(name, this, [this, name](const QHostInfo& info) {
        GuardedCall([&] {
            UdpLookedUp(name, info.addresses(),
                        info.error() == QHostInfo::NoError ? QString() : info.errorString());
        });
    });
    // If the callback already ran inside lookupHost, FUdpLookupRunning is false again and the
    // finished id is not kept.
    if (FUdpLookupRunning) FUdpLookupId = id;
}

void TSendCOMTCPUDP::UdpLookedUp(const QString& name, const QList<QHostAddress>& addresses,
                                 const QString& error) {
    if (name != FUdpLookupName || !FUdpLookupRunning) return; // the destination changed meanwhile
    FUdpLookupRunning = false;
    FUdpLookupId = -1;
    // Only an IPv4 answer is taken, since the socket binds to AnyIPv4. A name with only IPv6
    // answers counts as unresolved.
    for (const QHostAddress& a : addresses)
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            FUdpResolved = a;
            break;
        }
    // The queue is taken out of FPending before the resend. With the answer now known, the SendUdp
    // calls below send directly instead of queueing again.
    std::deque<TPending> waiting;
    waiting.swap(FPending);
    FPendingTimer.stop();
    if (FUdpResolved.isNull()) {
        FUdpLookupError = QStringLiteral("cannot resolve host name \"%1\"").arg(name);
        if (!error.isEmpty()) FUdpLookupError += QStringLiteral(": ") + error;
        LogFileAdd(QStringLiteral("ResolveUdpAddress"), FUdpLookupError);
        Dropped(static_cast<int>(waiting.size()), FUdpLookupError);
        SetState(TTransportState::Failed, FUdpLookupError);
        return;
    }
    LogFileAdd(QStringLiteral("ResolveUdpAddress"), name + QStringLiteral(" is ") + FUdpResolved.toString());
    // With nothing waiting, the Connecting state set for the lookup falls back to Idle. Otherwise
    // each send below sets Connected or Failed.
    if (waiting.empty() && FState == TTransportState::Connecting) SetState(TTransportState::Idle);
    // The messages that waited for the answer go out in order, unless their time is up.
    const qint64 now = FClock.NowMs();
    int late = 0;
    for (const TPending& p : waiting) {
        if (now - p.At >= kConnectLimitMs)
            ++late;
        else
            SendUdp(p.Bytes);
    }
    Dropped(late, QStringLiteral("not resolved within 5 s"));
}

void TSendCOMTCPUDP::SendUdp(const QByteArray& bytes) {
    if (!FUdp) {
        FUdp = new QUdpSocket(this);
        connect(FUdp, &QUdpSocket::readyRead, this, [this] {
            // At most kMaxDatagramsPerEvent datagrams are read per signal, so a flood cannot hold
            // this handler; the rest stay in the socket.
            for (int i = 0; i < kMaxDatagramsPerEvent && FUdp->hasPendingDatagrams(); ++i) {
                QByteArray d(static_cast<int>(qMax<qint64>(0, FUdp->pendingDatagramSize())), '\0');
                const qint64 n = FUdp->readDatagram(d.data(), d.size());
                if (n > 0) KeepReadData(d.left(static_cast<int>(n)));
            }
            emit DataReceived();
        });
    }
    ResolveUdpAddress();
    if (FUdpLookupRunning) {
        // The name is being looked up: the message waits for the answer.
        FPending.push_back({bytes, FClock.NowMs()});
        SetState(TTransportState::Connecting);
        FPendingTimer.start();
        return;
    }
    const QHostAddress to = FUdpResolved;
    bool ok = false;
    const quint16 port = FUDPPort.trimmed().toUShort(&ok);
    // A failed lookup is remembered for its name. Every later message drops with that error until
    // the address changes.
    if (!FUdpLookupError.isEmpty()) {
        Dropped(1, FUdpLookupError);
        SetState(TTransportState::Failed, FUdpLookupError);
        return;
    }
    // Only IPv4 destinations are sent to, so "::1" parses but is rejected here.
    if (to.isNull() || to.protocol() != QAbstractSocket::IPv4Protocol || !ok) {
        Dropped(1, QStringLiteral("invalid UDP destination \"%1:%2\"").arg(FUDPAddress, FUDPPort));
        SetState(TTransportState::Failed);
        return;
    }
    // The socket is bound once to any local port, so replies arrive on the same socket that sent.
    if (FUdp->state() != QAbstractSocket::BoundState) FUdp->bind(QHostAddress::AnyIPv4, 0);
    if (FUdp->writeDatagram(bytes, to, port) == bytes.size()) {
        SetState(TTransportState::Connected);
        Sent();
    } else {
        const QString why = FUdp->errorString();
        Dropped(1, why);
        SetState(TTransportState::Failed, why);
    }
}

// ---------------------------------------------------------------------------------------------
// WebSocket

void TSendCOMTCPUDP::SendWebSocket(const QString* text, const QByteArray* raw) {
    const qint64 now = FClock.NowMs();
    // The socket is made once with its handlers, and a dropped connection reuses the object.
    if (!WebSocket) {
        WebSocket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        connect(WebSocket, &QWebSocket::connected, this,
                [this] { GuardedCall([this] { WebSocketConnected(); }); });
        connect(WebSocket, &QWebSocket::disconnected, this, [this] {
            GuardedCall([this] {
                WebSocketFailed(WebSocket->errorString().isEmpty() ? QStringLiteral("disconnected")
                                                                   : WebSocket->errorString());
            });
        });
        connect(WebSocket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError) {
                    GuardedCall([this] { WebSocketFailed(WebSocket->errorString()); });
                });
        connect(WebSocket, &QWebSocket::textMessageReceived, this, [this](const QString& m) {
            KeepReadData(m.toUtf8());
            emit DataReceived();
        });
    }
    const bool open = WebSocket->state() == QAbstractSocket::ConnectedState;
    if (open) {
        // A studio that has stopped reading: as for TCP, at most kMaxUnsentBytes wait here.
        const qint64 queued = WebSocket->bytesToWrite();
        // The size tested is the raw byte count or the text's character count, not its encoded
        // size.
        if (queued > 0 && queued + (raw ? raw->size() : text->size()) > kMaxUnsentBytes) {
            Dropped(1, QStringLiteral("peer not reading"));
            return;
        }
        if (raw)
            WebSocket->sendBinaryMessage(*raw);
        else
            WebSocket->sendTextMessage(*text);
        Sent();
        return;
    }
    // Text is kept as UTF-8 with a flag, so WebSocketConnected sends it back as a text message.
    TPending pending{raw ? *raw : text->toUtf8(), now, raw == nullptr};
    const QAbstractSocket::SocketState ws = WebSocket->state();
    if (ws == QAbstractSocket::HostLookupState || ws == QAbstractSocket::ConnectingState) {
        // The connection is being made: the message waits for it, in order.
        FPending.push_back(std::move(pending));
        SetState(TTransportState::Connecting);
        if (!FPendingTimer.isActive()) FPendingTimer.start();
        emit StatusChanged();
        return;
    }
    // Not connected: start (or, after a drop, restart) the connection, at most one attempt every
    // few seconds so a dead studio is not hammered. The message that starts it waits for it.
    if (ws == QAbstractSocket::UnconnectedState &&
        (!FWebSocketTried || now - FLastWebSocketAttempt >= kWebSocketRetryMs)) {
        // The first attempt starts at once, and later ones only after kWebSocketRetryMs since the
        // last. Sends in between, and sends while the socket is closing, fall through to the drop
        // below.
        FWebSocketTried = true;
        FLastWebSocketAttempt = now;
        FPending.push_back(std::move(pending));
        SetState(TTransportState::Connecting);
        FPendingTimer.start();
        WebSocket->open(QUrl(FWEBSocketURL.trimmed()));
        return;
    }
    Dropped(1, QStringLiteral("WebSocket not connected"));
}

void TSendCOMTCPUDP::WebSocketConnected() {
    FPendingTimer.stop();
    SetState(TTransportState::Connected);
    // Late messages are removed from the front first, so only those under the limit are sent.
    const int late = DropLatePending(FClock.NowMs());
    while (!FPending.empty()) {
        TPending p = std::move(FPending.front());
        FPending.pop_front();
        if (p.Text)
            WebSocket->sendTextMessage(QString::fromUtf8(p.Bytes));
        else
            WebSocket->sendBinaryMessage(p.Bytes);
        ++FSentCount;
    }
    Dropped(late, QStringLiteral("not connected within 5 s"));
    emit StatusChanged();
}

void TSendCOMTCPUDP::WebSocketFailed(const QString& why) {
    FPendingTimer.stop();
    // Any disconnect or error drops every waiting message. An Idle or Failed state is left as it
    // is.
    DropPending(why);
    if (FState == TTransportState::Connected || FState == TTransportState::Connecting)
        SetState(TTransportState::Failed, why);
}

void TSendCOMTCPUDP::DropPending(const QString& why) {
    const int n = static_cast<int>(FPending.size());
    FPending.clear();
    Dropped(n, why);
}

// Drops the queued messages that have waited 5 s or more (they are in the order given, so the
// oldest are at the front); returns how many.
int TSendCOMTCPUDP::DropLatePending(qint64 now) {
    int late = 0;
    while (!FPending.empty() && now - FPending.front().At >= kConnectLimitMs) {
        FPending.pop_front();
        ++late;
    }
    return late;
}

// ---------------------------------------------------------------------------------------------

void TSendCOMTCPUDP::Close() {
    // Every transport but the WebSocket is closed. An open WebSocket stays connected and keeps its
    // Connected state.
    if (COMport && COMport->isOpen()) COMport->close();
    if (TWTCPPort) TWTCPPort->abort();
    if (FUdp) FUdp->close();
    FPendingTimer.stop();
    const int n = static_cast<int>(FPending.size());
    FPending.clear();
    Dropped(n, QStringLiteral("port closed"));
    FConnectAddress.clear();
    FConnectPort.clear();
    if (!WebSocket || WebSocket->state() != QAbstractSocket::ConnectedState) SetState(TTransportState::Idle);
}
