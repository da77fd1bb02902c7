/*
 * Test server built on QTcpServer: each accepted connection gets a socket, TLS when a certificate
 * is set, and a heap buffer freed with the socket. Incoming bytes accumulate until a blank line
 * ends the header block; the request line and headers then become a TRequest, appended to Requests
 * before Mode decides how to answer. Answer writes Respond's output and closes the connection,
 * Silent writes nothing, and Endless streams filler bytes for as long as the socket stays
 * connected.
 */
#pragma once
// A small HTTP(S) server on loopback for the tests of the program's HTTP clients. Each request
// is recorded, then answered by Respond (a whole raw response, the connection closed after
// it), or, as a hostile peer would: not at all (Silent) or with a body that never ends
// (Endless). With a certificate and key it speaks TLS.

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

class THttpTestPeer : public QTcpServer {
public:
    struct TRequest {
        QByteArray Method;
        QByteArray Target;
        QMap<QByteArray, QByteArray> Headers; // names in lower case
    };
    enum TMode { Answer, Silent, Endless };

    QList<TRequest> Requests;
    // The default answers every request with a 404 and a short body.
    std::function<QByteArray(const TRequest&)> Respond = [](const TRequest&) { return Reply(404, "not here"); };
    std::function<TMode(const TRequest&)> Mode = [](const TRequest&) { return Answer; };
    // TLS: both set makes every connection TLS.
    QSslCertificate Certificate;
    QSslKey Key;
    qint64 EndlessBytesSent = 0;

    // Port 0 lets the system pick a free loopback port, which serverPort() reports once listening.
    bool Start() { return listen(QHostAddress::LocalHost, 0); }
    QString BaseUrl() const {
        // The scheme follows the certificate alone.
        return QStringLiteral("%1://127.0.0.1:%2").arg(Certificate.isNull() ? "http" : "https").arg(serverPort());
    }

    static QByteArray Reply(int status, const QByteArray& body, const QList<QByteArray>& headers = {},
                            bool withLength = true) {
        // Every status but 200 gets the reason phrase "Status". With withLength false there is no
        // Content-Length, so the body ends only when the connection closes.
        QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Status") + "\r\n";
        for (const QByteArray& h : headers)
            r += h + "\r\n";
        if (withLength) r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        r += "Connection: close\r\n\r\n";
        return r + body;
    }

protected:
    void incomingConnection(qintptr descriptor) override {
        QTcpSocket* socket = nullptr;
        if (!Certificate.isNull()) {
            auto* tls = new QSslSocket(this);
            tls->setSocketDescriptor(descriptor);
            tls->setLocalCertificate(Certificate);
            tls->setPrivateKey(Key);
            // The server does not ask the client for a certificate.
            tls->setPeerVerifyMode(QSslSocket::VerifyNone);
            tls->startServerEncryption();
            socket = tls;
        } else {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        }
        auto* buffer = new QByteArray;
        // The buffer is freed when the socket is destroyed, which the disconnected connection
        // below schedules through deleteLater.
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            // Nothing is parsed until the whole header block has arrived.
            if (end < 0 || buffer->isNull()) return;
            TRequest request;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            // The whole buffer is cleared, bytes after the blank line included, so only the
            // request line and headers are recorded.
            buffer->clear();
            // Example: "HEAD /x HTTP/1.1" gives Method HEAD and Target /x; value() yields empty
            // bytes when a part is missing.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.Method = first.value(0);
            request.Target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // Lines without a colon, or beginning with one, are skipped; a repeated header
                // keeps its last value because insert replaces.
                if (colon > 0)
                    request.Headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            Requests << request;
            // Requests already holds this request when Mode and Respond run.
            const TMode mode = Mode(request);
            if (mode == Silent) return;
            if (mode == Endless) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
                auto more = [this, socket] {
                    // Keeps a little ahead of the reader, without end.
                    qint64 queued = socket->bytesToWrite();
                    if (auto* tls = qobject_cast<QSslSocket*>(socket)) queued += tls->encryptedBytesToWrite();
                    // Another 64 KiB block is written only while less than 256 KiB waits in the
                    // plain and encrypted write queues together, so the queue stays bounded
                    // however slowly the client reads.
                    if (queued < 256 * 1024 && socket->state() == QAbstractSocket::ConnectedState) {
                        const QByteArray block(64 * 1024, 'x');
                        socket->write(block);
                        EndlessBytesSent += block.size();
                    }
                };
                // Progress on either queue triggers a refill, and the direct call below starts the
                // stream.
                connect(socket, &QTcpSocket::bytesWritten, socket, more);
                if (auto* tls = qobject_cast<QSslSocket*>(socket))
                    connect(tls, &QSslSocket::encryptedBytesWritten, socket, more);
                more();
                return;
            }
            socket->write(Respond(request));
            // disconnectFromHost waits until the written response has been sent before closing.
            socket->disconnectFromHost();
        });
    }
};
