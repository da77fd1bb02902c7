#pragma once
// The viewer server's HTTP side, as a codec: reading one request head (bounded) and writing the
// few answers the server gives. The server serves only its own fixed paths; nothing of a request
// ever names a file.

#include <QByteArray>
#include <QString>

struct TViewerRequest {
    enum class TStatus {
        Incomplete, // the head has not ended yet
        Ok,
        TooLarge,   // the head is longer than allowed, or has too many lines (431)
        BadRequest, // not a request line / header this server understands (400)
    };
    TStatus Status = TStatus::Incomplete;
    QByteArray Method;
    QByteArray Path;  // the target up to "?", undecoded
    QByteArray Query; // after "?", undecoded
    bool WebSocketUpgrade = false; // "Upgrade: websocket" with "Connection: ... upgrade"
    qsizetype HeadSize = 0;        // bytes up to and including the empty line
};

namespace ViewerHttp {
constexpr qsizetype kMaxHeadBytes = 8192;
constexpr int kMaxHeadLines = 64;

// Reads the head at the start of Bytes (a request may arrive in pieces: Incomplete until its
// empty line has come, unless it is already too long).
TViewerRequest ReadRequest(const QByteArray& bytes);

// The decoded value of Name in a query ("lang=Fran%C3%A7ais&x=1"); empty when missing.
QString QueryValue(const QByteArray& query, const QByteArray& name);

// A whole answer: status line, headers (Content-Length, Connection: close, no caching, no
// sniffing) and, unless HeadOnly, the body.
QByteArray Response(int status, const QByteArray& reason, const QByteArray& contentType,
                    const QByteArray& body, bool headOnly = false, const QByteArray& extraHeaders = {});
} // namespace ViewerHttp
