#pragma once
// An emulated network caption sign. It listens on TCP (port 9760 unless told otherwise),
// answers the "GI" enquiry with its width, height, board type and firmware version, decodes the
// speed ("SESS", "SEII"), brightness ("SB") and input switch ("SIH", "SIL") commands and the BMP
// pictures it receives, and answers
// discovery datagrams on UDP 30303 with a datagram containing "BRENNHAVEN", sent back to the
// asker or, as some signs do, broadcast to the asker's port.
//
// Every decoded item is reported through signals (and printed by the program as one line each),
// so tests can follow the conversation.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

struct TSignEmulatorOptions {
    QHostAddress Bind = QHostAddress::LocalHost;
    quint16 TcpPort = 9760;
    quint16 DiscoveryPort = 30303; // 0: no discovery
    int Width = 352;
    int Height = 64;
    int BoardType = 1; // 1 single colour, 4 RGB
    QString Version = QStringLiteral("2.3");
    QString SaveDir;            // non-empty: every picture is saved as .bmp and .png there
    bool DecodePictures = true; // false: pictures are only counted (for timing the sender alone)
    bool BroadcastReply = false; // answer discovery to 255.255.255.255 (the asker's port), not the asker
};

class TSignEmulator : public QObject {
    Q_OBJECT
public:
    explicit TSignEmulator(const TSignEmulatorOptions& options, QObject* parent = nullptr);
    bool Start(QString* error);
    quint16 TcpPort() const;
    quint16 DiscoveryPort() const;
    const QImage& LastPicture() const { return FLastPicture; }
    // The answer to "GI": CR W width, CR H height, CR B board type, CR V version.
    QByteArray EnquiryAnswer() const;

signals:
    void Report(const QString& line);
    void PictureReceived(const QImage& picture);
    // A whole picture file has arrived (before it is decoded).
    void PictureBytesReceived(const QByteArray& file);

private:
    void ReadClient(QTcpSocket* s);
    void ReadDiscovery();

    TSignEmulatorOptions FOptions;
    QTcpServer* FServer = nullptr;
    QUdpSocket* FDiscovery = nullptr;
    QUdpSocket* FReply = nullptr;
    QHash<QTcpSocket*, QByteArray> FBuffers;
    QImage FLastPicture;
    int FPictureCount = 0;
};
