#pragma once
// The sign's side of the font memory update: it reads programming frames from a serial line and
// answers as a sign does.
//
//   erase           STX "AA&EFT" EOT cc            -> ACK, then "G" once the erase is done
//   program a line  STX "AA&P" aaaaaa 64 hex EOT cc -> ACK "G" (the 32 bytes are programmed)
//   page checksum   STX "AA&c" aaaaaa llll EOT cc   -> ACK and the CRC of the page as 8 hex digits
//
// cc is the two-digit sum of the bytes after STX up to EOT. A frame whose checksum or fields are
// wrong is answered NAK. Flash memory keeps its bits: programming can only clear bits (a line
// written twice without an erase reads back as the AND of both). The CRC is computed here, from
// the memory as programmed, with this tool's own bitwise routine.
//
// Faults on demand: a refused erase (NAK), a line address answered NAK a number of times, a page
// whose CRC is reported wrong. Every frame is reported as one line, and the memory can be written
// to a file after every page checksum, so a test can compare it with what was meant to be written.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

struct TFlashResponderOptions {
    QString Device;
    bool RefuseErase = false;
    int EraseMs = 300;        // time between the erase's ACK and its "G"
    QHash<int, int> BadLines; // line address -> how many times it is answered NAK
    QList<int> WrongCrcPages; // pages whose CRC is reported one off
    QString MemoryFile;       // written after every page checksum
};

class TFlashResponder : public QObject {
    Q_OBJECT
public:
    static constexpr int kMemorySize = 11 * 0x4000;

    explicit TFlashResponder(const TFlashResponderOptions& options, QObject* parent = nullptr);
    bool Start(QString* error);
    const QByteArray& Memory() const { return FMemory; }
    static quint32 Crc(const QByteArray& data);

signals:
    void Report(const QString& line);

private:
    void Read();
    void Handle(const QByteArray& body);
    void Reply(const QByteArray& bytes);
    void SaveMemory();

    TFlashResponderOptions FOptions;
    QSerialPort FPort;
    QByteArray FBuffer;
    QByteArray FMemory;
    QTimer FEraseTimer;
};
