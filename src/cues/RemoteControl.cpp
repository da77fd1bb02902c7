/*
 * Keeps one frame assembler per connected socket in FClients, the record of which clients are
 * live. Each new connection gets its buffer limits, an assembler and two signal hookups. Each
 * readyRead feeds the assembler, and every frame it completes is checked, acknowledged and passed
 * to HandleFrame, which maps the command onto TCueTarget. A socket leaves FClients by ClientGone,
 * CutOff or DisconnectClients, and each of them detaches it from this object, deletes it later and
 * emits ClientCountChanged.
 */
#include "cues/RemoteControl.h"

#include "cues/CueTarget.h"
#include "cues/RemoteLoadCheck.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <QPointer>
#include <QTcpSocket>

TRemoteControlServer::TRemoteControlServer(TCueTarget& target, QHostAddress listenAddress, quint16 listenPort,
                                           QObject* parent)
    : QObject(parent), FTarget(target), FListenAddress(std::move(listenAddress)), FListenPort(listenPort) {
    connect(&FServer, &QTcpServer::newConnection, this,
            [this] { GuardedCall([this] { RemoteSocketClientConnect(); }); });
}

// The server stops first so that no new client arrives while the existing ones are dropped.
TRemoteControlServer::~TRemoteControlServer() {
    FServer.close();
    DisconnectClients();
}

bool TRemoteControlServer::Open() {
    if (FServer.isListening()) return true;
    if (!FServer.listen(FListenAddress, FListenPort)) {
        LogFileAdd(QStringLiteral("RemoteSocket open failed"), FServer.errorString());
        emit MessageRaised(kOpenFailedMessage);
        return false;
    }
    LogFileAdd(QStringLiteral("RemoteSocket listening"), QString::number(FServer.serverPort()));
    return true;
}

void TRemoteControlServer::Close() {
    if (FServer.isListening()) LogFileAdd(QStringLiteral("RemoteSocket closed"));
    FServer.close();
}

void TRemoteControlServer::DisconnectClients() {
    // A copy of the keys, since the hash is cleared after the loop.
    const auto clients = FClients.keys();
    for (QTcpSocket* c : clients) {
        // Detached before abort so that a disconnected signal from abort cannot reach ClientGone,
        // which would emit ClientCountChanged once per client on top of the single emit below.
        c->disconnect(this);
        c->abort();
        c->deleteLater();
    }
    FClients.clear();
    if (!clients.isEmpty()) emit ClientCountChanged();
}

void TRemoteControlServer::RemoteSocketClientConnect() {
    bool added = false;
    while (QTcpSocket* c = FServer.nextPendingConnection()) {
        if (FClients.size() >= kMaxClients) {
            ++FConnectionsRefused;
            LogFileAdd(QStringLiteral("RemoteSocket connection closed, too many clients"),
                       c->peerAddress().toString());
            c->abort();
            c->deleteLater();
            continue;
        }
        added = true;
        // Replies are single bytes: a small kernel buffer is plenty, and a client that does not
        // read them fills it soon, so its unsent replies reach the limit below soon too.
        c->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
        c->setReadBufferSize(kReadBufferBytes);
        FClients.insert(c, Remote::TRemoteFrameAssembler());
        // The socket is captured as a raw pointer, and the connection goes away with the socket;
        // RemoteSocketDataAvailable checks FClients again before each use.
        connect(c, &QTcpSocket::readyRead, this,
                [this, c] { GuardedCall([&] { RemoteSocketDataAvailable(c); }); });
        // ClientGone acts only while the socket is still in FClients, so a client already removed
        // by CutOff or DisconnectClients is not deleted or counted twice.
        connect(c, &QTcpSocket::disconnected, this, [this, c] { ClientGone(c); });
        LogFileAdd(QStringLiteral("RemoteSocketClientConnect"), c->peerAddress().toString());
    }
    if (added) emit ClientCountChanged();
}

void TRemoteControlServer::ClientGone(QTcpSocket* c) {
    if (FClients.remove(c)) {
        c->disconnect(this);
        c->deleteLater();
        emit ClientCountChanged();
    }
}

void TRemoteControlServer::RemoteSocketDataAvailable(QTcpSocket* client) {
    // The QPointer turns null if the socket is destroyed while a frame is handled, and the
    // FClients test catches one that was removed but not yet destroyed.
    QPointer<QTcpSocket> c(client);
    // Read in pieces so that one client cannot make us hold more than about two pieces.
    while (c && FClients.contains(c) && c->bytesAvailable() > 0) {
        const QByteArray bytes = c->read(Remote::kMaxPending);
        // Otherwise an empty read while bytes are still reported would repeat the loop forever.
        if (bytes.isEmpty()) return;
        FBytesReceived += bytes.size();
        const Remote::TRemoteFrameAssembler::TResult r = FClients[c].Feed(bytes);
        for (const QByteArray& frame : r.Frames) {
            if (!c || !FClients.contains(c))
                return; // the client went away while an earlier frame was handled
            if (!Remote::IsValidFrame(frame)) continue;
            // The mode is read again for each frame, so later frames of the same read follow a
            // mode that an earlier frame changed.
            if (!FTarget.IsShowMode()) {
                ++FFramesDropped;
                LogFileAdd(QStringLiteral("Remote frame dropped in edit mode"));
                continue;
            }
            // The ACK is on its way before the command acts.
            c->write(QByteArray(1, Remote::kAck));
            c->flush();
            ++FAcksSent;
            // Flush hands the kernel only what its send buffer takes, and the rest stays queued
            // here. A client that never reads fills its 16 KiB send buffer, and about 4 KiB of
            // one-byte ACKs later (4097 frames) it is cut off.
            if (c->bytesToWrite() > kMaxUnsentReplies) {
                ++FClientsCutOff;
                CutOff(c, QStringLiteral("RemoteSocket replies not read, client cut off"));
                return;
            }
            GuardedCall([&] { HandleFrame(frame); });
        }
        // Frames completed in this read are handled first, and only then is an oversized
        // unfinished frame cut off. The socket may already be gone, hence the null test.
        if (r.Overflow && c) {
            CutOff(c, QStringLiteral("RemoteSocket frame too long, client cut off"));
            return;
        }
    }
}

// Detaching before abort keeps the disconnected signal from reaching ClientGone, so the client is
// removed and counted only here.
void TRemoteControlServer::CutOff(QTcpSocket* c, const QString& why) {
    LogFileAdd(why, c->peerAddress().toString());
    c->disconnect(this);
    FClients.remove(c);
    c->abort();
    c->deleteLater();
    emit ClientCountChanged();
}

void TRemoteControlServer::HandleFrame(QByteArrayView frame) {
    const Remote::TCommand cmd = Remote::ParseFrame(frame);
    const QString argument = Cp1252::Decode(cmd.Argument);
    switch (cmd.Kind) {
    case Remote::TCommandKind::Line: {
        LogFileAdd(QStringLiteral("Remote LINE"), argument);
        // An empty argument would pick the first continuation line; it names no line.
        if (argument.isEmpty()) return;
        // Any result below 1 selects nothing.
        if (const int row = FTarget.FirstRowWithLine(argument); row >= 1) {
            FTarget.SelectRow(row);
            FTarget.GridRightArrowPress();
        }
        return;
    }
    case Remote::TCommandKind::Text:
        LogFileAdd(QStringLiteral("Remote TEXT"), argument);
        FTarget.QuickTextSend(argument);
        return;
    case Remote::TCommandKind::Clear:
        LogFileAdd(QStringLiteral("Remote CLEAR"));
        FTarget.ClearDisplayClick();
        return;
    case Remote::TCommandKind::Load: {
        LogFileAdd(QStringLiteral("Remote LOAD"), argument);
        // The path becomes the Save target: only a caption script that can be read at once.
        const Remote::TLoadCheck check = Remote::CheckLoadPath(argument);
        if (!check.Ok) {
            LogFileAdd(QStringLiteral("Remote LOAD refused"), argument + QStringLiteral(": ") + check.Reason);
            return;
        }
        FTarget.LoadScriptFile(argument);
        return;
    }
    case Remote::TCommandKind::Unknown:
        return;
    }
}
