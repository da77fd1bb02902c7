#pragma once
// The three OSC messages this station understands, recognised from the raw datagram by their
// first 12 bytes (address padded to 8 bytes, type tag padded to 4), ASCII case ignored:
//   "/line" ,i  -> a cue number for ShowCueByNumber
//   "/cue"  ,s  -> a cue name looked up in the CUE column
//   "/key"  ,i  -> a Windows virtual-key code (the low byte of the integer)
// No sockets here.

#include <QByteArrayView>
#include <QString>
#include <Qt>

namespace Osc {

constexpr quint16 kPort = 53000;
// The longest datagram read; a "/cue" name is at most 255 bytes after the 12-byte block.
constexpr int kMaxDatagram = 2048;

enum class TKind { None, Line, Cue, Key };

struct TMessage {
    TKind Kind = TKind::None;
    int Cue = 0;           // Line: the big-endian 32-bit integer of bytes 12..15, as a signed value
    QString Name;          // Cue: bytes 12.. (at most 255), spaces and control characters trimmed
    quint8 VirtualKey = 0; // Key: byte 15
};

// Tries "/line", "/cue", "/key" in that order. "/line" and "/key" need at least 16 bytes;
// "/cue" needs the 12-byte block. Anything else is TKind::None.
TMessage Parse(QByteArrayView datagram);

struct TKeyPress {
    Qt::Key Key = Qt::Key_unknown;
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
};

// The key a Windows virtual-key code stands for (0x27 -> Right, 0x41 -> A, 0x70 -> F1, ...);
// Qt::Key_unknown for codes without a key.
TKeyPress KeyFromVirtualKey(quint8 vk);

} // namespace Osc
