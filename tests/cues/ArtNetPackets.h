#pragma once
// Art-Net packets as a lighting desk sends them, for the tests.
#include <QByteArray>

namespace TestArtNet {

// ArtDmx: ID, OpCode 0x5000, ProtVer 14, Sequence, Physical, SubUni, Net, Length (big-endian), data.
inline QByteArray ArtDmx(quint8 subUni, quint8 net, const QByteArray& data) {
    QByteArray p("Art-Net\0", 8);
    p += QByteArray::fromHex("0050"
                             "000e"
                             "00"
                             "00");
    p += char(subUni);
    p += char(net);
    p += char(data.size() >> 8);
    p += char(data.size() & 0xFF);
    p += data;
    return p;
}

// 512 channels, all 0, but CueChannel = High and the next = Low.
inline QByteArray CueData(int cueChannel, quint8 high, quint8 low, int size = 512) {
    QByteArray d(size, '\0');
    d[cueChannel - 1] = char(high);
    if (cueChannel < size) d[cueChannel] = char(low);
    return d;
}

// ArtPoll: ID, OpCode 0x2000, ProtVer 14, TalkToMe, Priority.
inline QByteArray ArtPoll() {
    return QByteArray("Art-Net\0"
                      "\x00\x20"
                      "\x00\x0e"
                      "\x00\x00",
                      14);
}

} // namespace TestArtNet
