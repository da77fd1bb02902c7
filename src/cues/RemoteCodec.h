#pragma once
// The remote-control protocol's frames, no sockets:
//   0x02 (STX), command word ("LINE", "TEXT", "CLEAR", "LOAD", upper case), argument, 0x04 (EOT)
// answered with 0x06 (ACK).
//
// TCP is a byte stream, so a frame may arrive in pieces and several frames may arrive in one
// read. TRemoteFrameAssembler keeps one client's unfinished frame between reads: bytes before an
// STX are dropped, a frame ends at the first EOT after its STX, and every complete frame is
// handed out in order. A client whose unfinished frame grows past kMaxPending is to be cut off.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace Remote {

constexpr quint16 kPort = 11000;
constexpr char kStx = 0x02;
constexpr char kEot = 0x04;
constexpr char kAck = 0x06;
constexpr qsizetype kMaxPending = 64 * 1024;
constexpr qsizetype kMaxArgument = 254;

class TRemoteFrameAssembler {
public:
    struct TResult {
        QList<QByteArray> Frames; // complete frames, STX and EOT included, in arrival order
        bool Overflow = false;    // the unfinished frame is over kMaxPending: cut the client off
    };

    TResult Feed(QByteArrayView bytes);
    qsizetype PendingSize() const { return FPending.size(); }

private:
    QByteArray FPending; // from an STX on, no EOT yet; empty while waiting for an STX
};

enum class TCommandKind { Line, Text, Clear, Load, Unknown };

struct TCommand {
    TCommandKind Kind = TCommandKind::Unknown;
    // The bytes from the sixth byte of the frame up to the EOT, at most kMaxArgument bytes.
    QByteArray Argument;
};

// True for a frame the station answers: STX first, its only EOT last.
bool IsValidFrame(QByteArrayView frame);

// The command of a valid frame. The words are tested in the order LINE, TEXT, CLEAR, LOAD, each
// by whether it starts at the second byte, case-sensitive; any other word is Unknown.
TCommand ParseFrame(QByteArrayView frame);

} // namespace Remote
