#pragma once
// Art-Net bytes <-> values, no sockets: recognising ArtPoll and ArtDmx, reading the DMX
// channels of an ArtDmx, choosing the adapter that answers a poll and building the 214-byte
// ArtPollReply this station sends.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <cstdint>

namespace ArtNet {

constexpr quint16 kPort = 6454;
constexpr quint16 kOpPoll = 0x2000;
constexpr quint16 kOpPollReply = 0x2100;
constexpr quint16 kOpDmx = 0x5000;
// One datagram is read into a buffer of this size; anything beyond is cut off.
constexpr int kMaxDatagram = 1024;
constexpr int kHeaderSize = 14;    // ID (8), OpCode (2), and the smallest packet we look at
constexpr int kDmxDataOffset = 18; // ArtDmx: the first DMX channel
constexpr int kChannels = 512;
constexpr int kPollReplySize = 214;

using TChannels = std::array<quint8, kChannels>;

enum class TPacketKind {
    NotArtNet, // no "Art-Net\0" ID
    TooShort,  // shorter than 14 bytes
    Poll,      // OpPoll
    Dmx,       // OpDmx
    OtherOp    // any other OpCode
};

struct TPacket {
    TPacketKind Kind = TPacketKind::NotArtNet;
    quint16 OpCode = 0;
    // OpDmx only: bytes 14 and 15 (SubUni + 256 * Net), the packet's 15-bit Port-Address.
    quint16 PortAddress = 0;
};

// Classifies a datagram (the caller passes at most kMaxDatagram bytes).
TPacket ParsePacket(QByteArrayView datagram);

// The 15-bit Port-Address from the three settings: Net * 256 + SubNet * 16 + Universe, as a
// 16-bit unsigned value.
quint16 PortAddressOf(int net, int subnet, int universe);

// The 512 DMX channels of an ArtDmx datagram: bytes 18.. of the (at most 1024-byte) datagram,
// channels beyond its end read as 0. The length field is not trusted.
TChannels DmxChannels(QByteArrayView datagram);

// One local adapter as the poll reply needs it.
struct TAdapter {
    quint32 Address = 0; // IPv4, host order (192.168.1.7 = 0xC0A80107)
    quint32 Netmask = 0;
    std::array<quint8, 6> Mac{};
};

struct TAdapterChoice {
    quint32 Address = 0;
    std::array<quint8, 6> Mac{};
};

// Walks Adapters in order and takes the first whose subnet holds Poller. When none matches, the
// IP is the poller's own address and the MAC is the last adapter's (zero with no adapters).
TAdapterChoice ChooseAdapter(const QList<TAdapter>& adapters, quint32 poller);

struct TPollReplyFields {
    TAdapterChoice Adapter;
    quint16 PortAddress = 0; // NetSwitch (high byte) and SubSwitch (low byte)
    quint8 Universe = 0;     // SwIn[0]
    quint32 BindIp = 0;      // the host's first IPv4 address
    quint32 Counter = 0;     // replies sent before this one; the last four digits go out
};

// The 214-byte ArtPollReply.
QByteArray BuildPollReply(const TPollReplyFields& fields);

// Reads a MAC address written as six two-digit hexadecimal groups with one separator character
// between them ("00-1A-2B-3C-4D-5E" or "00:1A:2B:3C:4D:5E"): the groups at character positions
// 1, 4, 7, 10, 13 and 16. Anything unreadable gives zero bytes.
std::array<quint8, 6> MacFromText(const QString& text);

} // namespace ArtNet
