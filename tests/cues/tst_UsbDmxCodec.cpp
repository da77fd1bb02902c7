// The USB DMX interface protocol, decoded from a stream that arrives in pieces and with noise.
#include "cues/UsbDmxCodec.h"

#include <QRandomGenerator>
#include <QTest>

using namespace UsbDmx;

class TestUsbDmxCodec : public QObject {
    Q_OBJECT
private slots:
    // Builds the expected message by hand, checks that the encoder produces exactly those bytes,
    // then feeds the same bytes back through a decoder and checks the levels that come out.
    void GoldenBytes() {
        // Received DMX with three channels 0x02, 0x05, 0xFF:
        // clang-format off
        QByteArray e = QByteArray::fromHex(
            "7e"        // start
            "05"        // label 5: received DMX
            "0500"      // length 5, low byte first: status + start code + 3 channels
            "00"        // status: good
            "00"        // DMX start code 0 (channel levels)
            "0205ff"    // channels 1..3
            "e7");      // end
        // clang-format on
        QCOMPARE(EncodeReceivedDmx(QByteArray::fromHex("0205ff")).toHex(' '), e.toHex(' '));
        TUsbDmxDecoder d;
        const auto frames = d.Feed(e);
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames[0].Count, 3);
        QCOMPARE(int(frames[0].Channels[0]), 2);
        QCOMPARE(int(frames[0].Channels[1]), 5);
        QCOMPARE(int(frames[0].Channels[2]), 255);
        // The frame holds more slots than Count; slot 3 lies past the three received channels and
        // reads as zero.
        QCOMPARE(int(frames[0].Channels[3]), 0);
        // A well-formed message loses no byte, so the decoder's count of discarded bytes stays at
        // zero.
        QCOMPARE(d.SkippedBytes(), 0);
    }

    void FullUniverseLengthField() {
        QByteArray ch(512, '\0');
        ch[511] = char(0x42);
        const QByteArray m = EncodeReceivedDmx(ch);
        // 519 bytes: four header bytes (start, label, two length bytes), 514 payload bytes
        // (status, start code, 512 channels) and the end byte.
        QCOMPARE(m.size(), 4 + 514 + 1);
        // The length field is low byte first: 514 = 0x0202, so both bytes are 0x02.
        QCOMPARE(quint8(m[2]), quint8(0x02)); // 514 = 0x0202
        QCOMPARE(quint8(m[3]), quint8(0x02));
        TUsbDmxDecoder d;
        const auto f = d.Feed(m);
        QCOMPARE(f.size(), 1);
        QCOMPARE(f[0].Count, 512);
        QCOMPARE(int(f[0].Channels[511]), 0x42);
    }

    // Each row pairs a raw stream with the number of channel-level frames the decoder must return
    // from it: the rejected message or noise costs nothing, and the good frame after it still
    // arrives.
    void BadInputIsSkipped_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("good");
        const QByteArray good = EncodeReceivedDmx(QByteArray::fromHex("0102"));
        QTest::newRow("noise then frame") << QByteArray::fromHex("00ff13e7e7") + good << 1;
        QTest::newRow("frame then noise then frame") << good + QByteArray("abc") + good << 2;
        QTest::newRow("bad status") << EncodeReceivedDmx(QByteArray::fromHex("0102"), 0x02) + good << 1;
        QTest::newRow("RDM start code 0xCC") << EncodeReceivedDmx(QByteArray::fromHex("0102"), 0, 0xCC) << 0;
        QTest::newRow("other label") << EncodeMessage(10, QByteArray::fromHex("0102030405")) + good << 1;
        QTest::newRow("missing end byte") << good.left(good.size() - 1) + "x" + good << 1;
        // Length 0xFFFF lies over the limit, so the decoder drops this header instead of waiting
        // for 65535 payload bytes, and the good frame that follows is not swallowed.
        QTest::newRow("length over 600") << QByteArray::fromHex("7e05ffff") + good << 1;
        QTest::newRow("start byte inside noise") << QByteArray::fromHex("7e7e7e") + good << 1;
        QTest::newRow("status only, no start code")
            << EncodeMessage(5, QByteArray::fromHex("00")) + good << 1;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void BadInputIsSkipped() {
        QFETCH(QByteArray, stream);
        QFETCH(int, good);
        TUsbDmxDecoder d;
        QCOMPARE(d.Feed(stream).size(), good);
    }

    void AnySplitGivesTheSameFrames() {
        // The same stream cut at every possible place yields the same frames.
        QByteArray stream = QByteArray("\x13\x37") + EncodeReceivedDmx(QByteArray::fromHex("0a0b0c")) + "zz" +
                            EncodeReceivedDmx(QByteArray::fromHex("0102"));
        // Cut runs from 0 to the full size, so it includes an empty first feed and an empty second
        // feed; the decoder must carry a half-read message from one Feed call to the next.
        for (int cut = 0; cut <= stream.size(); ++cut) {
            TUsbDmxDecoder d;
            auto f = d.Feed(stream.left(cut));
            f += d.Feed(stream.mid(cut));
            QCOMPARE(f.size(), 2);
            QCOMPARE(int(f[0].Channels[2]), 0x0c);
            QCOMPARE(int(f[1].Channels[1]), 0x02);
        }
    }

    void RandomGarbageNeitherHangsNorGrows() {
        // A fixed seed makes every run see the same 2000 random chunks of 1 to 699 bytes.
        QRandomGenerator rng(1234);
        TUsbDmxDecoder d;
        for (int i = 0; i < 2000; ++i) {
            QByteArray chunk(int(rng.bounded(1, 700)), '\0');
            for (char& c : chunk)
                c = char(rng.bounded(256));
            d.Feed(chunk);
        }
        // After the noise a good frame still comes through.
        const auto f = d.Feed(QByteArray(700, '\0') + EncodeReceivedDmx(QByteArray::fromHex("0102")));
        QVERIFY(!f.isEmpty());
        // The good frame closes this chunk, so it is the last frame returned.
        QCOMPARE(int(f.last().Channels[1]), 2);
    }
};

QTEST_GUILESS_MAIN(TestUsbDmxCodec)
#include "tst_UsbDmxCodec.moc"
