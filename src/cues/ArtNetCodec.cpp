#include "cues/ArtNetCodec.h"

#include <QString>

#include <cstring>

namespace ArtNet {

namespace {

const char kId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', '\0'};

void PutPadded(QByteArray& out, int offset, const char* text, int padTo, int fieldSize) {
    // Text, then spaces up to PadTo bytes, then zero bytes to the end of the field.
    const int n = int(std::strlen(text));
    for (int i = 0; i < fieldSize; ++i) {
        char c = '\0';
        if (i < n)
            c = text[i];
        else if (i < padTo)
            c = ' ';
        out[offset + i] = c;
    }
}

void PutIp(QByteArray& out, int offset, quint32 ip) {
    out[offset] = char((ip >> 24) & 0xFF);
    out[offset + 1] = char((ip >> 16) & 0xFF);
    out[offset + 2] = char((ip >> 8) & 0xFF);
    out[offset + 3] = char(ip & 0xFF);
}

} // namespace

TPacket ParsePacket(QByteArrayView d) {
    TPacket p;
    if (d.size() < 8 || std::memcmp(d.data(), kId, 8) != 0) return p;
    if (d.size() < kHeaderSize) {
        p.Kind = TPacketKind::TooShort;
        return p;
    }
    auto byte = [&](int i) { return quint8(d[i]); };
    p.OpCode = quint16(byte(8) | (byte(9) << 8));
    if (p.OpCode == kOpPoll) {
        p.Kind = TPacketKind::Poll;
    } else if (p.OpCode == kOpDmx) {
        p.Kind = TPacketKind::Dmx;
        // Bytes 14 and 15 lie inside the 1024-byte read buffer even for a 14-byte datagram;
        // bytes the sender did not send read as 0.
        const quint8 subUni = d.size() > 14 ? byte(14) : 0;
        const quint8 net = d.size() > 15 ? byte(15) : 0;
        p.PortAddress = quint16(subUni | (net << 8));
    } else {
        p.Kind = TPacketKind::OtherOp;
    }
    return p;
}

quint16 PortAddressOf(int net, int subnet, int universe) {
    return quint16(unsigned(net) * 256u + unsigned(subnet) * 16u + unsigned(universe));
}

TChannels DmxChannels(QByteArrayView d) {
    TChannels ch{};
    const qsizetype end = qMin<qsizetype>(d.size(), kMaxDatagram);
    if (end > kDmxDataOffset) {
        const qsizetype n = qMin<qsizetype>(end - kDmxDataOffset, kChannels);
        std::memcpy(ch.data(), d.data() + kDmxDataOffset, size_t(n));
    }
    return ch;
}

TAdapterChoice ChooseAdapter(const QList<TAdapter>& adapters, quint32 poller) {
    TAdapterChoice c;
    c.Address = poller;
    for (const TAdapter& a : adapters) {
        c.Mac = a.Mac;
        if ((poller & a.Netmask) == (a.Address & a.Netmask)) {
            c.Address = a.Address;
            return c;
        }
    }
    return c;
}

QByteArray BuildPollReply(const TPollReplyFields& f) {
    QByteArray out(kPollReplySize, '\0');
    std::memcpy(out.data(), kId, 8);
    out[8] = char(kOpPollReply & 0xFF);
    out[9] = char(kOpPollReply >> 8);
    PutIp(out, 10, f.Adapter.Address);
    out[14] = char(kPort & 0xFF);
    out[15] = char(kPort >> 8);
    // 16, 17 VersInfo 0
    out[18] = char(f.PortAddress >> 8);
    out[19] = char(f.PortAddress & 0xFF);
    out[20] = char(0x28);
    out[21] = char(0x7B);
    // 22 Ubea, 23 Status1, 24/25 EstaMan: 0
    PutPadded(out, 26, "Captioning", 17, 18);
    PutPadded(out, 44, "Captioning from Brennhaven Ltd and Quorvane Ltd.", 63, 64);
    // NodeReport: "#0001" and the counter's last four digits (9 bytes), then the message text
    // padded with spaces to 54 bytes on its own, then the closing zero: 64 bytes.
    const QByteArray report = "#0001" + QByteArray::number(f.Counter % 10000).rightJustified(4, '0') +
                              "Lumivanta - all okay and hungry for data.";
    PutPadded(out, 108, report.constData(), 9 + 54, 64);
    out[173] = 1;          // NumPortsLo
    out[174] = char(0x80); // PortTypes[0]: can input DMX-512
    out[186] = char(f.Universe);
    // 200 Style 0: a node
    for (int i = 0; i < 6; ++i)
        out[201 + i] = char(f.Adapter.Mac[size_t(i)]);
    PutIp(out, 207, f.BindIp);
    out[211] = 1;          // BindIndex
    out[212] = char(0x2C); // Status2
    return out;
}

std::array<quint8, 6> MacFromText(const QString& text) {
    std::array<quint8, 6> mac{};
    for (int i = 0; i < 6; ++i) {
        const int pos = i * 3; // 1-based positions 1, 4, 7, ... are 0-based 0, 3, 6, ...
        if (pos + 2 > text.size()) return std::array<quint8, 6>{};
        bool ok = false;
        const uint v = text.mid(pos, 2).toUInt(&ok, 16);
        if (!ok) return std::array<quint8, 6>{};
        mac[size_t(i)] = quint8(v);
    }
    return mac;
}

} // namespace ArtNet
