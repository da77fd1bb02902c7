// Art-Net packets in both directions, checked byte by byte.
#include "cues/ArtNetCodec.h"

#include <QTest>

using namespace ArtNet;

namespace {

QByteArray Hex(const char* h) {
    return QByteArray::fromHex(h);
}
QByteArray Spaces(int n) {
    return QByteArray(n, ' ');
}
QByteArray Zeros(int n) {
    return QByteArray(n, '\0');
}

// An ArtDmx as a desk sends it, field by field.
QByteArray ArtDmx(quint8 subUni, quint8 net, const QByteArray& data) {
    QByteArray p;
    p += QByteArray("Art-Net\0", 8); // 0  ID
    p += Hex("0050");                // 8  OpCode 0x5000 (OpDmx), little-endian
    p += Hex("000e");                // 10 ProtVer 14, big-endian
    p += Hex("01");                  // 12 Sequence
    p += Hex("00");                  // 13 Physical
    p += char(subUni);               // 14 SubUni
    p += char(net);                  // 15 Net
    p += char(data.size() >> 8);     // 16 LengthHi
    p += char(data.size() & 0xFF);   // 17 Length
    p += data;                       // 18 data
    return p;
}

} // namespace

class TestArtNetCodec : public QObject {
    Q_OBJECT
private slots:
    void PollReplyGoldenBytes() {
        // A poll from 192.168.1.20; adapters 10.0.0.5/8 and 192.168.1.7/24: the second shares
        // the poller's subnet. Net 1, SubNet 2, Universe 3; the first reply (counter 0).
        const QList<TAdapter> adapters = {
            {0x0A000005, 0xFF000000, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
            {0xC0A80107, 0xFFFFFF00, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        };
        TPollReplyFields f;
        f.Adapter = ChooseAdapter(adapters, 0xC0A80114);
        f.PortAddress = PortAddressOf(1, 2, 3);
        f.Universe = 3;
        f.BindIp = 0x0A000005;
        f.Counter = 0;

        // clang-format off
        QByteArray e;
        e += QByteArray("Art-Net\0", 8);             // 0   ID
        e += Hex("0021");                            // 8   OpCode 0x2100 (OpPollReply), little-endian
        e += Hex("c0a80107");                        // 10  IP address 192.168.1.7
        e += Hex("3619");                            // 14  Port 6454, little-endian
        e += Hex("00");                              // 16  VersInfoH
        e += Hex("00");                              // 17  VersInfoL
        e += Hex("01");                              // 18  NetSwitch: Net 1
        e += Hex("23");                              // 19  SubSwitch: SubNet 2, Universe 3
        e += Hex("28");                              // 20  OemHi
        e += Hex("7b");                              // 21  Oem
        e += Hex("00");                              // 22  Ubea version
        e += Hex("00");                              // 23  Status1
        e += Hex("0000");                            // 24  EstaManLo, EstaManHi
        e += "Captioning" + Spaces(7) + Zeros(1);    // 26  ShortName: 17 bytes space-padded, NUL
        e += "Captioning from Brennhaven Ltd and Quorvane Ltd." + Spaces(63 - 48) + Zeros(1);  // 44 LongName
        e += "#0001";                                 // 108 NodeReport: "#0001",
        e += "0000";                                  // 113   the reply counter (0) as four digits,
        e += "Lumivanta - all okay and hungry for data.";  // 117   the 41-byte message text,
        e += "             ";                         // 158   padded with 13 spaces to 54 bytes,
        e += Zeros(1);                                // 171   then one zero byte: 64 bytes in all
        e += Hex("00");                              // 172 NumPortsHi
        e += Hex("01");                              // 173 NumPortsLo
        e += Hex("80000000");                        // 174 PortTypes: port 0 inputs DMX-512
        e += Hex("00000000");                        // 178 GoodInput
        e += Hex("00000000");                        // 182 GoodOutput
        e += Hex("03000000");                        // 186 SwIn: Universe 3 on port 0
        e += Hex("00000000");                        // 190 SwOut
        e += Hex("00");                              // 194 SwVideo
        e += Hex("00");                              // 195 SwMacro
        e += Hex("00");                              // 196 SwRemote
        e += Hex("000000");                          // 197 Spare
        e += Hex("00");                              // 200 Style: a node
        e += Hex("001a2b3c4d5e");                    // 201 MAC of the chosen adapter
        e += Hex("0a000005");                        // 207 BindIp 10.0.0.5
        e += Hex("01");                              // 211 BindIndex
        e += Hex("2c");                              // 212 Status2
        e += Hex("00");                              // 213 Filler
        // clang-format on
        QCOMPARE(e.size(), 214);
        QCOMPARE(BuildPollReply(f).toHex(' '), e.toHex(' '));
    }

    void PollReplyCounterDigits_data() {
        QTest::addColumn<quint32>("counter");
        QTest::addColumn<QByteArray>("digits");
        QTest::newRow("first") << 0u << QByteArray("0000");
        QTest::newRow("12 345") << 12345u << QByteArray("2345");
        QTest::newRow("123 456 keeps the last four") << 123456u << QByteArray("3456");
        QTest::newRow("7 padded") << 7u << QByteArray("0007");
        QTest::newRow("largest") << 0xFFFFFFFFu << QByteArray("7295");
    }
    void PollReplyCounterDigits() {
        QFETCH(quint32, counter);
        QFETCH(QByteArray, digits);
        TPollReplyFields f;
        f.Counter = counter;
        const QByteArray r = BuildPollReply(f);
        QCOMPARE(r.mid(108, 9), "#0001" + digits);
    }

    void AdapterChoice() {
        const std::array<quint8, 6> macA{1, 2, 3, 4, 5, 6}, macB{7, 8, 9, 10, 11, 12};
        const QList<TAdapter> adapters = {{0x0A000005, 0xFF000000, macA}, {0xC0A80107, 0xFFFFFF00, macB}};
        // First match wins.
        TAdapterChoice c = ChooseAdapter(adapters, 0x0A7F0001);
        QCOMPARE(c.Address, 0x0A000005u);
        QVERIFY(c.Mac == macA);
        // No match: the poller's own address, the last adapter's MAC.
        c = ChooseAdapter(adapters, 0xAC100001);
        QCOMPARE(c.Address, 0xAC100001u);
        QVERIFY(c.Mac == macB);
        // No adapters at all.
        c = ChooseAdapter({}, 0x7F000001);
        QCOMPARE(c.Address, 0x7F000001u);
        QVERIFY(c.Mac == (std::array<quint8, 6>{}));
    }

    void MacText() {
        QVERIFY(MacFromText("00-1A-2B-3C-4D-5E") ==
                (std::array<quint8, 6>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
        QVERIFY(MacFromText("aa:bb:cc:dd:ee:ff") ==
                (std::array<quint8, 6>{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
        QVERIFY(MacFromText("") == (std::array<quint8, 6>{}));
        QVERIFY(MacFromText("zz-1A-2B-3C-4D-5E") == (std::array<quint8, 6>{}));
    }

    void ParsePackets_data() {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("portAddress");
        // ArtPoll: ID, OpCode 0x2000, ProtVer 14, TalkToMe, Priority.
        QTest::newRow("poll") << QByteArray("Art-Net\0"
                                            "\x00\x20"
                                            "\x00\x0e"
                                            "\x00\x00",
                                            14)
                              << int(TPacketKind::Poll) << 0;
        QTest::newRow("dmx net 1 subuni 0x23")
            << ArtDmx(0x23, 0x01, Zeros(2)) << int(TPacketKind::Dmx) << 0x0123;
        QTest::newRow("13 bytes") << QByteArray("Art-Net\0"
                                                "\x00\x50"
                                                "\x00\x0e"
                                                "\x00",
                                                13)
                                  << int(TPacketKind::TooShort) << 0;
        QTest::newRow("wrong id") << QByteArray("Art-Nex\0"
                                                "\x00\x50"
                                                "\x00\x0e"
                                                "\x00\x00",
                                                14)
                                  << int(TPacketKind::NotArtNet) << 0;
        QTest::newRow("no nul after id") << QByteArray("Art-NetX"
                                                       "\x00\x50"
                                                       "\x00\x0e"
                                                       "\x00\x00",
                                                       14)
                                         << int(TPacketKind::NotArtNet) << 0;
        QTest::newRow("OpPollReply is not ours") << QByteArray("Art-Net\0"
                                                               "\x00\x21"
                                                               "\x00\x0e"
                                                               "\x00\x00",
                                                               14)
                                                 << int(TPacketKind::OtherOp) << 0;
        QTest::newRow("OpCode big-endian by mistake") << QByteArray("Art-Net\0"
                                                                    "\x50\x00"
                                                                    "\x00\x0e"
                                                                    "\x00\x00",
                                                                    14)
                                                      << int(TPacketKind::OtherOp) << 0;
        QTest::newRow("empty") << QByteArray() << int(TPacketKind::NotArtNet) << 0;
        // A 14-byte OpDmx: SubUni and Net lie beyond it and read as 0.
        QTest::newRow("dmx 14 bytes") << QByteArray("Art-Net\0"
                                                    "\x00\x50"
                                                    "\x00\x0e"
                                                    "\x00\x00",
                                                    14)
                                      << int(TPacketKind::Dmx) << 0;
    }
    void ParsePackets() {
        QFETCH(QByteArray, datagram);
        QFETCH(int, kind);
        QFETCH(int, portAddress);
        const TPacket p = ParsePacket(datagram);
        QCOMPARE(int(p.Kind), kind);
        QCOMPARE(int(p.PortAddress), portAddress);
    }

    void PortAddress() {
        QCOMPARE(PortAddressOf(1, 2, 3), quint16(0x0123));
        QCOMPARE(PortAddressOf(127, 15, 15), quint16(0x7FFF));
        QCOMPARE(PortAddressOf(0, 0, 0), quint16(0));
    }

    void ChannelsOfShortAndLongPackets() {
        // 100 channels: 101 to 512 read as 0.
        QByteArray data(100, '\0');
        for (int i = 0; i < 100; ++i)
            data[i] = char(i + 1);
        TChannels ch = DmxChannels(ArtDmx(0, 0, data));
        QCOMPARE(int(ch[0]), 1);
        QCOMPARE(int(ch[99]), 100);
        for (int i = 100; i < 512; ++i)
            QCOMPARE(int(ch[size_t(i)]), 0);
        // Oversized: a 1500-byte datagram whose length field claims 1482. Channel n is byte 17 + n
        // for the 512 channels; the bytes after channel 512 (here 0xFF) go into none of them.
        QByteArray big(1482, char(0xFF));
        for (int i = 0; i < 512; ++i)
            big[i] = char((i * 7 + 3) & 0x7F);
        ch = DmxChannels(ArtDmx(0, 0, big));
        for (int i = 0; i < 512; ++i)
            QCOMPARE(int(ch[size_t(i)]), (i * 7 + 3) & 0x7F);
        // Header only: all zero.
        ch = DmxChannels(ArtDmx(0, 0, QByteArray()));
        QCOMPARE(int(ch[0]), 0);
    }
};

QTEST_GUILESS_MAIN(TestArtNetCodec)
#include "tst_ArtNetCodec.moc"
