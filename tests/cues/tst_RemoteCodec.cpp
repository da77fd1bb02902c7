// Remote-control frames: reassembly across reads and the command of a frame.
#include "cues/RemoteCodec.h"

#include <QTest>

using namespace Remote;

// TCommandKind must be a registered metatype to serve as a QTest data column and be read by
// QFETCH.
Q_DECLARE_METATYPE(Remote::TCommandKind)

namespace {
// Wraps a body in kStx and kEot, the bytes written literally as \x02 and \x04 in the rows below.
QByteArray Frame(const QByteArray& body) {
    return kStx + body + kEot;
}
} // namespace

class TestRemoteCodec : public QObject {
    Q_OBJECT
private slots:
    void Reassembly_data() {
        // Reads as they arrive from one client (joined by '|'), and the frames handed out.
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QByteArray>>("frames");
        // The number of bytes the assembler still holds after the last read. For example,
        // "\x02LINE5" with no EOT keeps all 6 bytes.
        QTest::addColumn<int>("pending");
        // clang-format off
        const QByteArray line5 = Frame("LINE5");
        const QByteArray clear = Frame("CLEAR");
        QTest::newRow("one frame one read") << QList<QByteArray>{line5} << QList<QByteArray>{line5} << 0;
        QTest::newRow("two frames one read") << QList<QByteArray>{line5 + clear} << QList<QByteArray>{line5, clear} << 0;
        QTest::newRow("split over two reads") << QList<QByteArray>{"\x02LI", "NE5\x04"} << QList<QByteArray>{line5} << 0;
        QTest::newRow("byte by byte")
            << QList<QByteArray>{"\x02", "L", "I", "N", "E", "5", "\x04"} << QList<QByteArray>{line5} << 0;
        QTest::newRow("one and a half, then the rest")
            << QList<QByteArray>{line5 + "\x02" "CLE", "AR\x04"} << QList<QByteArray>{line5, clear} << 0;
        QTest::newRow("bytes before STX dropped")
            << QList<QByteArray>{"junk\r\n" + line5} << QList<QByteArray>{line5} << 0;
        // Bytes with no STX before them are discarded outright, so nothing stays pending.
        QTest::newRow("no STX at all") << QList<QByteArray>{"LINE5\x04", "hello"} << QList<QByteArray>{} << 0;
        QTest::newRow("no EOT: kept pending") << QList<QByteArray>{"\x02LINE5"} << QList<QByteArray>{} << 6;
        QTest::newRow("EOT inside: the frame ends there, the rest has no STX")
            << QList<QByteArray>{"\x02TEXTa\x04" "b\x04"} << QList<QByteArray>{Frame("TEXTa")} << 0;
        // The unfinished "\x02LI" is thrown away when the second STX arrives, and only the
        // complete frame comes out.
        QTest::newRow("an STX inside an unfinished frame starts it afresh")
            << QList<QByteArray>{"\x02LI", "\x02LINE5\x04"} << QList<QByteArray>{line5} << 0;
        // Frames are handed out with their delimiters, so even an empty body yields the two bytes.
        QTest::newRow("empty frame") << QList<QByteArray>{"\x02\x04"} << QList<QByteArray>{"\x02\x04"} << 0;
        // clang-format on
    }
    // Feeds every read in order to one assembler and joins the frames it returns. No row may
    // overflow.
    void Reassembly() {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(int, pending);
        TRemoteFrameAssembler a;
        QList<QByteArray> got;
        for (const QByteArray& r : reads) {
            const auto res = a.Feed(r);
            QVERIFY(!res.Overflow);
            got += res.Frames;
        }
        QCOMPARE(got, frames);
        QCOMPARE(int(a.PendingSize()), pending);
    }

    void UnfinishedFrameOver64KiBOverflows() {
        TRemoteFrameAssembler a;
        QByteArray chunk(16 * 1024, 'x');
        // Worked sizes: "\x02TEXT" is 5 bytes, plus 3 × 16384 gives 49157. The next feed tops this
        // up to exactly kMaxPending without overflowing, and one more byte overflows and empties
        // the buffer.
        QVERIFY(!a.Feed("\x02TEXT").Overflow);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!a.Feed(chunk).Overflow);                                      // 48 KiB + 5
        QVERIFY(!a.Feed(QByteArray(kMaxPending - a.PendingSize(), 'y')).Overflow); // exactly 64 KiB
        QVERIFY(a.Feed("z").Overflow);
        QCOMPARE(a.PendingSize(), 0);
        // A long but finished frame is not an overflow.
        TRemoteFrameAssembler b;
        // The frame is 70006 bytes and completes in one feed; the limit applies only to bytes held
        // for an unfinished frame.
        const auto r = b.Feed(Frame("TEXT" + QByteArray(70000, 'x')));
        QVERIFY(!r.Overflow);
        QCOMPARE(r.Frames.size(), 1);
    }

    void Commands_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<TCommandKind>("kind");
        QTest::addColumn<QByteArray>("argument");
        // clang-format off
        //                     STX  word    argument   EOT
        QTest::newRow("LINE 5") << Frame("LINE5") << true << TCommandKind::Line << QByteArray("5");
        QTest::newRow("LINE 12a") << Frame("LINE12a") << true << TCommandKind::Line << QByteArray("12a");
        QTest::newRow("TEXT") << Frame("TEXTHello world") << true << TCommandKind::Text << QByteArray("Hello world");
        // The command word is the first four bytes, so CLEAR gives argument "R". The match is
        // case-sensitive, as the lower-case row shows, yet the argument is still the bytes after
        // those four.
        QTest::newRow("CLEAR") << Frame("CLEAR") << true << TCommandKind::Clear << QByteArray("R");
        QTest::newRow("CLEAR with extra bytes") << Frame("CLEARXYZ") << true << TCommandKind::Clear << QByteArray("RXYZ");
        QTest::newRow("LOAD") << Frame("LOAD/tmp/a.lvc") << true << TCommandKind::Load << QByteArray("/tmp/a.lvc");
        QTest::newRow("lower-case line") << Frame("line5") << true << TCommandKind::Unknown << QByteArray("5");
        QTest::newRow("unknown word") << Frame("JUMP5") << true << TCommandKind::Unknown << QByteArray("5");
        QTest::newRow("LINE without argument") << Frame("LINE") << true << TCommandKind::Line << QByteArray();
        QTest::newRow("argument cut at 254") << Frame("TEXT" + QByteArray(300, 'a')) << true << TCommandKind::Text
                                             << QByteArray(254, 'a');
        // Invalid frames parse to Unknown with an empty argument.
        QTest::newRow("no STX") << QByteArray("LINE5\x04") << false << TCommandKind::Unknown << QByteArray();
        QTest::newRow("no EOT") << QByteArray("\x02LINE5") << false << TCommandKind::Unknown << QByteArray();
        // A valid frame is exactly one STX, a body and one final EOT. A second EOT or a second
        // frame makes it invalid.
        QTest::newRow("EOT inside") << QByteArray("\x02LINE5\x04\x04") << false << TCommandKind::Unknown << QByteArray();
        QTest::newRow("two frames") << Frame("LINE5") + Frame("LINE6") << false << TCommandKind::Unknown << QByteArray();
        // clang-format on
    }
    void Commands() {
        QFETCH(QByteArray, frame);
        QFETCH(bool, valid);
        QFETCH(TCommandKind, kind);
        QFETCH(QByteArray, argument);
        // Validity and parsing are checked separately, since ParseFrame is also called on invalid
        // rows.
        QCOMPARE(IsValidFrame(frame), valid);
        const TCommand c = ParseFrame(frame);
        QCOMPARE(c.Kind, kind);
        QCOMPARE(c.Argument, argument);
    }
};

QTEST_GUILESS_MAIN(TestRemoteCodec)
#include "tst_RemoteCodec.moc"
