/*
 * Emulates the sign's end of a serial flash-programming exchange. Read gathers port bytes into
 * FBuffer, cuts out frames made of STX, a body, EOT and two checksum digits, and passes each body
 * to Handle. Handle answers ACK or NAK through Reply and works on FMemory. An erase is finished
 * later by FEraseTimer, which wipes the memory and sends "G". A page checksum runs Crc over
 * FMemory and then SaveMemory. Start must succeed before any frame is read.
 */
#include "FlashResponder.h"

#include <QFile>

namespace {
constexpr char STX = 0x02;
constexpr char EOT = 0x04;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr int kMaxFrame = 256; // the longest frame is 79 bytes: anything longer is noise

// Only digits and uppercase A to F count, so a field with lowercase hex makes the frame fall
// through to BADFRAME.
bool IsHex(const QByteArray& s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}
} // namespace

TFlashResponder::TFlashResponder(const TFlashResponderOptions& options, QObject* parent)
    : QObject(parent), FOptions(options), FMemory(kMemorySize, char(0xFF)) {
    // Single-shot, and a second erase before the timeout restarts the delay. The memory is wiped
    // only when the timer fires, so lines programmed between the ACK and the "G" are erased too.
    FEraseTimer.setSingleShot(true);
    connect(&FEraseTimer, &QTimer::timeout, this, [this] {
        FMemory.fill(char(0xFF));
        Reply("G");
        emit Report(QStringLiteral("ERASED"));
    });
}

quint32 TFlashResponder::Crc(const QByteArray& data) {
    // Long division of the register's start value followed by the data, bit by bit, by the
    // CRC-32 polynomial; the remainder inverted.
    quint32 reg = 0xFFFFFFFFu;
    for (const char ch : data) {
        for (int bit = 7; bit >= 0; --bit) {
            const quint32 out = reg >> 31;
            reg = (reg << 1) | ((static_cast<unsigned char>(ch) >> bit) & 1u);
            if (out) reg ^= 0x04C11DB7u;
        }
    }
    return ~reg;
}

bool TFlashResponder::Start(QString* error) {
    FPort.setPortName(FOptions.Device);
    if (!FPort.open(QIODevice::ReadWrite)) {
        if (error) *error = FPort.errorString();
        return false;
    }
    connect(&FPort, &QSerialPort::readyRead, this, &TFlashResponder::Read);
    return true;
}

void TFlashResponder::Reply(const QByteArray& bytes) {
    FPort.write(bytes);
    FPort.flush();
}

void TFlashResponder::Read() {
    FBuffer += FPort.readAll();
    for (;;) {
        // Anything before the first STX is reported as NOISE and discarded. With no STX at all,
        // the whole buffer goes.
        const qsizetype stx = FBuffer.indexOf(STX);
        if (stx < 0) {
            if (!FBuffer.isEmpty())
                emit Report(QStringLiteral("NOISE ") + QString::fromLatin1(FBuffer.toHex()));
            FBuffer.clear();
            return;
        }
        if (stx > 0) {
            emit Report(QStringLiteral("NOISE ") + QString::fromLatin1(FBuffer.left(stx).toHex()));
            FBuffer.remove(0, stx);
        }
        const qsizetype eot = FBuffer.indexOf(EOT);
        if (eot < 0) {
            // A buffer that starts at STX and passes this size with no EOT loses only its STX
            // byte, so parsing resumes at the next STX in it.
            if (FBuffer.size() > kMaxFrame) {
                emit Report(QStringLiteral("BADFRAME too long"));
                Reply(QByteArray(1, NAK));
                FBuffer.remove(0, 1);
                continue;
            }
            return;
        }
        // A frame is complete only once the two digits after EOT have arrived. Until then the
        // bytes stay buffered for the next readyRead.
        if (FBuffer.size() < eot + 3) return; // the two checksum digits
        const QByteArray frame = FBuffer.left(eot + 3);
        FBuffer.remove(0, eot + 3);
        // The sum covers indexes 1 through eot, so EOT is included. For "AA&EFT":
        // 65+65+38+69+70+84+4 = 395, and 395 % 256 = 139, sent as "8B".
        unsigned sum = 0;
        for (qsizetype i = 1; i <= eot; ++i)
            sum += static_cast<unsigned char>(frame.at(i));
        const QByteArray want = QByteArray::number(sum % 256, 16).toUpper().rightJustified(2, '0');
        // The frame is already removed from the buffer, so a bad checksum costs only that frame
        // and the loop goes on with the rest.
        if (frame.mid(eot + 1, 2) != want) {
            emit Report(QStringLiteral("BADFRAME checksum ") + QString::fromLatin1(frame.mid(eot + 1, 2)));
            Reply(QByteArray(1, NAK));
            continue;
        }
        // The body is everything between STX and EOT, with both left out.
        Handle(frame.mid(1, eot - 1));
    }
}

void TFlashResponder::Handle(const QByteArray& body) {
    if (!body.startsWith("AA&")) {
        emit Report(QStringLiteral("BADFRAME ") + QString::fromLatin1(body.toHex()));
        Reply(QByteArray(1, NAK));
        return;
    }
    const QByteArray cmd = body.mid(3);
    if (cmd == "EFT") {
        if (FOptions.RefuseErase) {
            emit Report(QStringLiteral("ERASE refused"));
            Reply(QByteArray(1, NAK));
            return;
        }
        emit Report(QStringLiteral("ERASE"));
        Reply(QByteArray(1, ACK));
        FEraseTimer.start(FOptions.EraseMs);
        return;
    }
    // 1 + 6 + 64 is the P, six hex address digits, and 32 data bytes written as 64 hex digits.
    if (cmd.startsWith('P') && cmd.size() == 1 + 6 + 64 && IsHex(cmd.mid(1))) {
        const int address = cmd.mid(1, 6).toInt(nullptr, 16);
        // The address must start a 32-byte line inside the memory. For example, 0x000040 passes
        // and covers bytes 64 to 95, while 0x000050 is refused.
        if (address < 0 || address + 32 > kMemorySize || address % 32 != 0) {
            emit Report(QStringLiteral("BADLINE %1 outside").arg(address, 6, 16, QLatin1Char('0')));
            Reply(QByteArray(1, NAK));
            return;
        }
        // Each injected NAK uses up one of the address's tries. Once the count reaches 0, the line
        // is programmed normally.
        if (auto it = FOptions.BadLines.find(address); it != FOptions.BadLines.end() && it.value() > 0) {
            --it.value();
            emit Report(QStringLiteral("BADLINE %1").arg(address, 6, 16, QLatin1Char('0')).toUpper());
            Reply(QByteArray(1, NAK));
            return;
        }
        const QByteArray data = QByteArray::fromHex(cmd.mid(7));
        // ANDing keeps flash behaviour: writing 0x0F and then 0xF0 to the same byte without an
        // erase leaves 0x00.
        for (int i = 0; i < 32; ++i)
            FMemory[address + i] = char(FMemory.at(address + i) & data.at(i));
        emit Report(QStringLiteral("LINE %1").arg(address, 6, 16, QLatin1Char('0')).toUpper());
        Reply(QByteArray(1, ACK) + "G");
        return;
    }
    if (cmd.startsWith('c') && cmd.size() == 1 + 6 + 4 && IsHex(cmd.mid(1))) {
        const int address = cmd.mid(1, 6).toInt(nullptr, 16);
        // Four hex digits limit the length to 0xFFFF.
        const int length = cmd.mid(7, 4).toInt(nullptr, 16);
        if (address < 0 || length < 0 || address + length > kMemorySize) {
            emit Report(QStringLiteral("BADCRC outside"));
            Reply(QByteArray(1, NAK));
            return;
        }
        quint32 crc = Crc(FMemory.mid(address, length));
        // Pages are 0x4000 bytes, so address 0x008000 is in page 2. An injected fault adds one to
        // the CRC before it is formatted.
        if (FOptions.WrongCrcPages.contains(address / 0x4000)) ++crc;
        const QByteArray text = QByteArray::number(crc, 16).toUpper().rightJustified(8, '0');
        emit Report(QStringLiteral("CRC %1 %2")
                        .arg(address, 6, 16, QLatin1Char('0'))
                        .arg(QString::fromLatin1(text))
                        .toUpper());
        Reply(QByteArray(1, ACK) + text);
        // Runs after the answer is sent, so the file reflects the memory the reported CRC was
        // computed from.
        SaveMemory();
        return;
    }
    emit Report(QStringLiteral("BADFRAME ") + QString::fromLatin1(body.toHex()));
    Reply(QByteArray(1, NAK));
}

void TFlashResponder::SaveMemory() {
    if (FOptions.MemoryFile.isEmpty()) return;
    // The memory is written under a .tmp name, and the target is replaced only after a complete
    // write, so a failed write leaves the previous file in place.
    QFile f(FOptions.MemoryFile + QStringLiteral(".tmp"));
    if (f.open(QIODevice::WriteOnly) && f.write(FMemory) == FMemory.size()) {
        f.close();
        QFile::remove(FOptions.MemoryFile);
        f.rename(FOptions.MemoryFile);
    }
}
