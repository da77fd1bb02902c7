// BMP files for the signs: whole files checked byte by byte, and the centring of the render
// picture on signs of other widths.

#include "render/SignBitmap.h"

#include <QTest>
#include <QtEndian>

class TstSignBitmap : public QObject {
    Q_OBJECT

private:
    // 3 x 2: row 0 lit, black, lit; row 1 black, lit, black.
    static QImage Pattern() {
        QImage image = NewSignCanvas(3, 2);
        image.setPixel(0, 0, kSignYellow);
        image.setPixel(2, 0, kSignYellow);
        image.setPixel(1, 1, kSignYellow);
        return image;
    }

private slots:
    void oneBitFile() {
        const QByteArray expected =
            QByteArray::fromHex("424d"       // "BM"
                                "46000000"   // file size 70
                                "00000000"   // reserved
                                "3e000000"   // pixel data at 62 = 14 + 40 + 2 * 4
                                "28000000"   // info header size 40
                                "03000000"   // width 3
                                "02000000"   // height 2, positive: bottom-up
                                "0100"       // planes
                                "0100"       // 1 bit per pixel
                                "00000000"   // no compression
                                "08000000"   // pixel data size: 2 rows of 4 bytes
                                "00000000"   // x pixels per metre
                                "00000000"   // y pixels per metre
                                "00000000"   // colours used: the full table
                                "00000000"   // important colours
                                "00000000"   // colour 0: black
                                "ffffff00"   // colour 1: white
                                "40000000"   // bottom row first: 0 1 0, padded to 4 bytes
                                "a0000000"); // top row: 1 0 1
        QCOMPARE(EncodeBmp(Pattern(), 1).toHex(), expected.toHex());
    }

    void fourBitFile() {
        const QByteArray expected = QByteArray::fromHex("424d7e000000"
                                                        "00000000"
                                                        "76000000" // pixel data at 118 = 14 + 40 + 16 * 4
                                                        "28000000030000000200000001000400"
                                                        "00000000"
                                                        "08000000"
                                                        "00000000000000000000000000000000"
                                                        // the standard 16 colours, blue green red 0
                                                        "00000000"
                                                        "00008000"
                                                        "00800000"
                                                        "00808000"
                                                        "80000000"
                                                        "80008000"
                                                        "80800000"
                                                        "80808000"
                                                        "c0c0c000"
                                                        "0000ff00"
                                                        "00ff0000"
                                                        "00ffff00"
                                                        "ff000000"
                                                        "ff00ff00"
                                                        "ffff0000"
                                                        "ffffff00"
                                                        "0b000000"   // bottom row: 0 B 0, padded
                                                        "b0b00000"); // top row: B 0 B
        const QByteArray file = EncodeBmp(Pattern(), 4);
        QCOMPARE(file.toHex(), expected.toHex());
        // The yellow entry reads as 0x00FFFF00 little-endian, the value the RGB sign's colour
        // replacement looks for.
        QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 54 + 4 * kBmp4BitYellowIndex), 0x00FFFF00u);
    }

    void rowsArePaddedToFourBytes_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("rowBytes");
        QTest::newRow("1 bit, 32 pixels") << 32 << 1 << 4;
        QTest::newRow("1 bit, 33 pixels") << 33 << 1 << 8;
        QTest::newRow("1 bit, 352 pixels") << 352 << 1 << 44;
        QTest::newRow("4 bits, 8 pixels") << 8 << 4 << 4;
        QTest::newRow("4 bits, 9 pixels") << 9 << 4 << 8;
        QTest::newRow("4 bits, 352 pixels") << 352 << 4 << 176;
    }
    void rowsArePaddedToFourBytes() {
        QFETCH(int, width);
        QFETCH(int, bits);
        QFETCH(int, rowBytes);
        QImage image = NewSignCanvas(width, 3);
        image.setPixel(width - 1, 0, kSignYellow); // last pixel of the top row
        const QByteArray file = EncodeBmp(image, bits);
        const int offset = bits == 1 ? 62 : 118;
        QCOMPARE(file.size(), offset + 3 * rowBytes);
        QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 34), quint32(3 * rowBytes));
        // The top row is stored last.
        const QByteArray top = file.mid(offset + 2 * rowBytes, rowBytes);
        const int lastByte = (width - 1) * bits / 8;
        const uchar expected =
            bits == 1 ? uchar(0x80 >> ((width - 1) % 8)) : ((width - 1) % 2 == 0 ? uchar(0xB0) : uchar(0x0B));
        QCOMPARE(uchar(top[lastByte]), expected);
        QCOMPARE(file.mid(offset, 2 * rowBytes), QByteArray(2 * rowBytes, '\0'));
    }

    void nullImageGivesEmptyFile() {
        const QByteArray file = EncodeBmp(QImage(), 1);
        QCOMPARE(file.size(), 62);
        QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 18), 0u);
    }

    void renderIsCentredOnTheSign_data() {
        QTest::addColumn<int>("displayWidth");
        QTest::addColumn<int>("expectedX");
        QTest::newRow("320-pixel sign: shifted left and cut") << 320 << -16;
        QTest::newRow("352-pixel sign") << 352 << 0;
        QTest::newRow("384-pixel sign: centred") << 384 << 16;
    }
    void renderIsCentredOnTheSign() {
        QFETCH(int, displayWidth);
        QFETCH(int, expectedX);
        QImage render = NewSignCanvas(352, 24);
        render.setPixel(20, 5, kSignYellow);
        render.setPixel(351, 23, kSignYellow);
        const QImage picture = MakeSignPicture(render, displayWidth);
        QCOMPARE(picture.size(), QSize(displayWidth, 24));
        int lit = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                lit += IsLitPixel(picture, x, y) ? 1 : 0;
        const bool lastVisible = 351 + expectedX < displayWidth;
        QCOMPARE(lit, lastVisible ? 2 : 1);
        QVERIFY(IsLitPixel(picture, 20 + expectedX, 5));
    }
};

QTEST_GUILESS_MAIN(TstSignBitmap)
#include "tst_signbitmap.moc"
