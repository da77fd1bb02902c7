#pragma once
// The notetaker relay: a TCP client of a live notetaker program that replays the received
// keystrokes into the quick-text box. Ordinary characters are typed, line ends press Enter,
// a backspace corrects (and ends the chunk), the notetaker's control sequences and text in
// braces are skipped.
//
// The peer decides what arrives and how fast: the socket's buffer is bounded, and a large
// arrival is handled as a series of chunks from the event loop, so the window never stalls.

#include "livetext/RelayTarget.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

// One step of the replay.
struct TJotwellAction {
    enum TKind { Type, Backspace, Enter, KeyCode };
    TKind Kind;
    int Code; // the character (Type) or the key code (KeyCode)
    bool operator==(const TJotwellAction& o) const { return Kind == o.Kind && Code == o.Code; }
};

class TJotwell : public QObject {
    Q_OBJECT
public:
    // The most bytes handled as one chunk (and the socket's read buffer).
    static constexpr int kChunkBytes = 4096;

    explicit TJotwell(QObject* parent = nullptr);

    void SetTarget(TRelayTarget target) { FTarget = std::move(target); }

    // What one received chunk does, one byte per character, in order. The brace depth starts
    // at 0 for every chunk; a control sequence reaching past the chunk's end is cut there.
    static QList<TJotwellAction> InterpretChunk(const QByteArray& chunk);

    // "Play": closes the socket and connects to Address (IPv4) and Port (decimal text). False
    // when the fields do not name an address and port (nothing is connected then).
    bool PlayBitBtnClick(const QString& address, const QString& port);
    // "Stop": closes the socket.
    void StopBitBtnClick();
    bool Connected() const { return FSocket.state() == QAbstractSocket::ConnectedState; }
    bool PlayEnabled() const { return !Connected(); }
    bool StopEnabled() const { return Connected(); }
    int ChunkCount() const { return FChunkCount; }

    // Applies one chunk's actions to the target (preview off while typing).
    void ReplayChunk(const QByteArray& chunk);

signals:
    // The socket's state changed: the buttons follow it.
    void stateChanged();
    // A chunk was replayed (for tests and the status line).
    void chunkReplayed();

private:
    void JotwellWSocketDataAvailable();

    QTcpSocket FSocket;
    QTimer FMore;
    TRelayTarget FTarget;
    int FChunkCount = 0;
};
