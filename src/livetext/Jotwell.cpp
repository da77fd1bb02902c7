/*
 * Receives bytes from a TCP peer and replays them as typing into a relay target. The socket's
 * readyRead signal and the zero-interval single-shot timer FMore both call
 * JotwellWSocketDataAvailable, which reads at most kChunkBytes and restarts FMore while bytes
 * remain. Each chunk is turned into actions by InterpretChunk, a pure translation, and ReplayChunk
 * hands them to the target's callbacks. Play and Stop abort the socket and FMore before anything
 * else.
 */
#include "livetext/Jotwell.h"

#include "support/Log.h"

#include <QHostAddress>
#include <QScopeGuard>

TJotwell::TJotwell(QObject* parent) : QObject(parent), FSocket(this) {
    // With Qt's internal buffer bounded, the socket stops taking bytes from the network once
    // kChunkBytes are unread, so a fast peer waits on the replay.
    FSocket.setReadBufferSize(kChunkBytes);
    connect(&FSocket, &QTcpSocket::stateChanged, this, [this] { emit stateChanged(); });
    connect(&FSocket, &QTcpSocket::readyRead, this, &TJotwell::JotwellWSocketDataAvailable);
    // What did not fit one chunk is handled on the next pass of the event loop.
    FMore.setSingleShot(true);
    FMore.setInterval(0);
    connect(&FMore, &QTimer::timeout, this, &TJotwell::JotwellWSocketDataAvailable);
}

// A skip adds to i, and the loop's ++i then steps past the code byte itself, so 0x01 consumes five
// bytes and 0x02 six. Example: 'A', '{', 'b', '}', 0x0D gives Type 65 and KeyCode 65, then KeyCode
// 98 alone (depth 1 suppresses Type), then Enter 13.
QList<TJotwellAction> TJotwell::InterpretChunk(const QByteArray& chunk) {
    QList<TJotwellAction> actions;
    int depth = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const int c = static_cast<unsigned char>(chunk.at(i));
        switch (c) {
        case 0x01:
        case 0x03:
        case 0x04:
        case 0x05:
            i += 4; // the notetaker's control sequence: the code and four characters
            continue;
        case 0x02:
            i += 5;
            continue;
        case 0x00:
        case 0x06:
        case 0x07:
        case 0x09:
        case 0x0B:
        case 0x0C:
        case 0xA0:
            continue;
        case 0x08:
            actions.append({TJotwellAction::Backspace, 0x08});
            // Bytes after the backspace in this chunk produce no action at all.
            return actions; // a correction ends the chunk
        case 0x0A:
        case 0x0D:
            actions.append({TJotwellAction::Enter, 13});
            continue;
        case '{':
            ++depth;
            continue;
        case '}':
            --depth;
            continue;
        default:
            break;
        }
        // Other C0 control bytes produce nothing; bytes from 0x80 up and characters inside braces
        // produce only a KeyCode action.
        if (c >= 0x0E && c <= 0x1F) continue;
        if (depth == 0 && c < 0x80) actions.append({TJotwellAction::Type, c});
        actions.append({TJotwellAction::KeyCode, c});
    }
    return actions;
}

bool TJotwell::PlayBitBtnClick(const QString& address, const QString& port) {
    LogFileAdd(QStringLiteral("PlayBitBtnClick"), address + QLatin1Char(':') + port);
    FSocket.abort();
    FMore.stop();
    QHostAddress host;
    // Only a literal IPv4 address passes; host names and IPv6 text fail here, and no name lookup
    // is made.
    const bool addressOk = host.setAddress(address.trimmed()) && host.protocol() == QAbstractSocket::IPv4Protocol;
    bool portOk = false;
    const uint number = port.trimmed().toUInt(&portOk);
    // toUInt accepts 0 and values above 65535, so the range is checked here; the socket is already
    // aborted, and stateChanged lets the buttons show that.
    if (!addressOk || !portOk || number < 1 || number > 65535) {
        emit stateChanged();
        return false;
    }
    FSocket.connectToHost(host, quint16(number));
    emit stateChanged();
    return true;
}

void TJotwell::StopBitBtnClick() {
    LogFileAdd(QStringLiteral("StopBitBtnClick"));
    FSocket.abort();
    FMore.stop();
    emit stateChanged();
}

void TJotwell::JotwellWSocketDataAvailable() {
    const QByteArray chunk = FSocket.read(kChunkBytes);
    // The timer is restarted whenever bytes are left, so leftover data is drained one chunk per
    // event-loop pass.
    if (FSocket.bytesAvailable() > 0) FMore.start();
    // An empty read, for example when the timer fires after the socket closed, is not counted as a
    // chunk.
    if (chunk.isEmpty()) return;
    ReplayChunk(chunk);
}

void TJotwell::ReplayChunk(const QByteArray& chunk) {
    ++FChunkCount;
    // The window's show-mode letter keys must not see relayed characters.
    if (FTarget.SetKeyPreview) FTarget.SetKeyPreview(false);
    // The guard turns key preview back on however the function leaves, including by an exception
    // from a callback.
    const auto previewOn = qScopeGuard([this] {
        if (FTarget.SetKeyPreview) FTarget.SetKeyPreview(true);
    });
    for (const TJotwellAction& a : InterpretChunk(chunk)) {
        switch (a.Kind) {
        case TJotwellAction::Type:
        case TJotwellAction::Backspace:
            // A Backspace action carries 0x08, so TypeCharacter receives it as an ordinary
            // character and deletes.
            if (FTarget.TypeCharacter) FTarget.TypeCharacter(QChar(a.Code));
            break;
        case TJotwellAction::Enter:
        case TJotwellAction::KeyCode:
            if (FTarget.QuickTextKeyDown) FTarget.QuickTextKeyDown(a.Code);
            break;
        }
    }
    emit chunkReplayed();
}
