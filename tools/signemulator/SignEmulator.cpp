/*
 * Emulates a network sign over TCP and, optionally, UDP discovery. Start opens the TCP server and,
 * when a discovery port is set, a shared UDP listener plus a separate reply socket. Each accepted
 * client gets its own byte buffer in FBuffers, which ReadClient parses into enquiries,
 * fixed-length commands and BMP files, reporting each one. Discovery datagrams are answered
 * through FReply. Pictures are emitted raw, then optionally decoded, counted, saved and kept as
 * FLastPicture.
 */
#include "SignEmulator.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

TSignEmulator::TSignEmulator(const TSignEmulatorOptions& options, QObject* parent)
    : QObject(parent), FOptions(options) {
}

// Width and height are zero-padded to four digits, so with the defaults the answer is CR W0352 CR
// H0064 CR B1 CR V2.3.
QByteArray TSignEmulator::EnquiryAnswer() const {
    return QStringLiteral("\rW%1\rH%2\rB%3\rV%4")
        .arg(FOptions.Width, 4, 10, QLatin1Char('0'))
        .arg(FOptions.Height, 4, 10, QLatin1Char('0'))
        .arg(FOptions.BoardType)
        .arg(FOptions.Version)
        .toLatin1();
}

bool TSignEmulator::Start(QString* error) {
    FServer = new QTcpServer(this);
    // A TcpPort of 0 lets the system pick a free port, which TcpPort() then returns.
    if (!FServer->listen(FOptions.Bind, FOptions.TcpPort)) {
        if (error) *error = QStringLiteral("TCP %1: %2").arg(FOptions.TcpPort).arg(FServer->errorString());
        return false;
    }
    connect(FServer, &QTcpServer::newConnection, this, [this] {
        // Loops because several connections may be pending per signal. Each socket's buffer is
        // dropped, and the socket freed, once it disconnects.
        while (QTcpSocket* s = FServer->nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] { ReadClient(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                FBuffers.remove(s);
                s->deleteLater();
            });
        }
    });
    if (FOptions.DiscoveryPort != 0) {
        // Broadcasts reach only sockets bound to the wildcard address; several emulators share
        // the port. Answers go out from the sign's own address.
        FDiscovery = new QUdpSocket(this);
        if (!FDiscovery->bind(QHostAddress::AnyIPv4, FOptions.DiscoveryPort,
                              QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
            if (error)
                *error =
                    QStringLiteral("UDP %1: %2").arg(FOptions.DiscoveryPort).arg(FDiscovery->errorString());
            return false;
        }
        connect(FDiscovery, &QUdpSocket::readyRead, this, [this] { ReadDiscovery(); });
        FReply = new QUdpSocket(this);
        // Port 0 gives FReply a system-chosen port on the sign's own address.
        FReply->bind(FOptions.Bind, 0);
    }
    return true;
}

quint16 TSignEmulator::TcpPort() const {
    return FServer ? FServer->serverPort() : 0;
}
quint16 TSignEmulator::DiscoveryPort() const {
    return FDiscovery ? FDiscovery->localPort() : 0;
}

void TSignEmulator::ReadDiscovery() {
    while (FDiscovery->hasPendingDatagrams()) {
        // Each datagram is read whole into a buffer sized to it. Only those starting with the
        // discovery question get an answer, sent to the sender's port.
        QByteArray d(static_cast<int>(FDiscovery->pendingDatagramSize()), '\0');
        QHostAddress from;
        quint16 port = 0;
        FDiscovery->readDatagram(d.data(), d.size(), &from, &port);
        if (!d.startsWith("Discovery: Who is out there?")) continue;
        emit Report(QStringLiteral("DISCOVERY %1:%2").arg(from.toString()).arg(port));
        // A broadcast leaves through the interface that holds the address FReply is bound to.
        FReply->writeDatagram("BRENNHAVEN LUMIVANTA SIGN\r\n",
                              FOptions.BroadcastReply ? QHostAddress(QHostAddress::Broadcast) : from, port);
    }
}

void TSignEmulator::ReadClient(QTcpSocket* s) {
    // operator[] creates an empty buffer on a socket's first read. An incomplete command stays in
    // it until more bytes arrive.
    QByteArray& buf = FBuffers[s];
    buf += s->readAll();
    for (;;) {
        // Each branch consumes one item and loops. A branch whose item is not yet complete returns
        // and leaves the bytes in place.
        if (buf.startsWith("GI")) {
            buf.remove(0, 2);
            s->write(EnquiryAnswer());
            emit Report(QStringLiteral("GI"));
        } else if (buf.startsWith("SE")) {
            // SE items are taken as 6 bytes, SB as 4 and SI as 3, whatever those bytes contain.
            if (buf.size() < 6) return;
            emit Report(QStringLiteral("CMD ") + QString::fromLatin1(buf.left(6)));
            buf.remove(0, 6);
        } else if (buf.startsWith("SB")) {
            if (buf.size() < 4) return;
            emit Report(QStringLiteral("CMD ") + QString::fromLatin1(buf.left(4)));
            buf.remove(0, 4);
        } else if (buf.startsWith("SI")) {
            // The RGB sign's input switch: "SIH" video in, "SIL" text.
            if (buf.size() < 3) return;
            emit Report(QStringLiteral("CMD ") + QString::fromLatin1(buf.left(3)));
            buf.remove(0, 3);
        } else if (buf.startsWith("BM")) {
            if (buf.size() < 6) return;
            // The BMP file size is stored little-endian at byte offset 2, so only the first 6
            // bytes are needed to read it.
            const quint32 size = qFromLittleEndian<quint32>(buf.constData() + 2);
            // A size below the 54 bytes of BMP headers, or above 16 MB, is not treated as a
            // picture. Only "BM" is dropped, and parsing resumes right after it.
            if (size < 54 || size > 16 * 1024 * 1024) {
                emit Report(QStringLiteral("BAD BMP size %1").arg(size));
                buf.remove(0, 2);
                continue;
            }
            if (static_cast<quint32>(buf.size()) < size) return;
            const QByteArray file = buf.left(static_cast<int>(size));
            buf.remove(0, static_cast<int>(size));
            // Emitted even when decoding is off, so a receiver can time or inspect the raw file.
            emit PictureBytesReceived(file);
            if (!FOptions.DecodePictures) continue;
            QImage image;
            image.loadFromData(file, "BMP");
            // Offset 28 is the BMP info header's bits-per-pixel field, read from the file itself
            // rather than from the decoded image.
            const int bpp = qFromLittleEndian<quint16>(file.constData() + 28);
            int lit = 0;
            // A pixel counts as lit when any RGB bit is set, with alpha masked off. An image that
            // failed to decode has size 0 and counts 0.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if ((image.pixel(x, y) & 0xFFFFFF) != 0) ++lit;
            ++FPictureCount;
            QString saved = QStringLiteral("-");
            if (!FOptions.SaveDir.isEmpty()) {
                const QString base =
                    QDir(FOptions.SaveDir)
                        .filePath(QStringLiteral("picture-%1").arg(FPictureCount, 4, 10, QLatin1Char('0')));
                QFile f(base + QStringLiteral(".bmp"));
                if (f.open(QIODevice::WriteOnly)) f.write(file);
                image.save(base + QStringLiteral(".png"));
                saved = base + QStringLiteral(".bmp");
            }
            FLastPicture = image;
            emit Report(QStringLiteral("PICTURE %1x%2 %3 %4 %5 %6")
                            .arg(image.width())
                            .arg(image.height())
                            .arg(bpp)
                            .arg(size)
                            .arg(lit)
                            .arg(saved));
            emit PictureReceived(image);
        } else if (!buf.isEmpty()) {
            // An unknown byte is reported with up to 16 bytes of context and dropped alone. A
            // recognised command later in the buffer is therefore still found.
            emit Report(QStringLiteral("UNKNOWN %1").arg(QString::fromLatin1(buf.left(16).toHex())));
            buf.remove(0, 1);
        } else {
            return;
        }
    }
}
