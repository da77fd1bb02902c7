// The sign memory image: the page CRC against a plain long-division model (a fixed vector and
// random data), the font page layout byte for byte on small made-up fonts, every shipped font
// read back by a reference reader of the page, and the programming frames.

#include "outputs/SignMemory.h"
#include "render/SignBitmap.h"
#include "render/SignFonts.h"
#include "support/SerialPorts.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

namespace {
// The model: the register's start value (32 one bits) followed by the message bits, divided by
// the 33-bit polynomial x^32 + 0x04C11DB7 as a plain array of bits; the remainder inverted.
quint32 ModelCrc(const QByteArray& data) {
    std::vector<int> bits(32, 1);
    for (const char ch : data)
        for (int b = 7; b >= 0; --b)
            bits.push_back((static_cast<unsigned char>(ch) >> b) & 1);
    std::vector<int> poly(33);
    poly[0] = 1;
    for (int i = 0; i < 32; ++i)
        poly[size_t(1 + i)] = (0x04C11DB7u >> (31 - i)) & 1;
    for (size_t i = 0; i + 32 < bits.size(); ++i)
        if (bits[i])
            for (size_t k = 0; k < 33; ++k)
                bits[i + k] ^= poly[k];
    quint32 rem = 0;
    for (size_t i = bits.size() - 32; i < bits.size(); ++i)
        rem = (rem << 1) | quint32(bits[i]);
    return ~rem;
}

// A font of height Height whose glyphs come from Lit(c, x, y); Widths(c) gives each width.
CustomFont MakeFont(int height, const std::function<int(int)>& widths,
                    const std::function<bool(int, int, int)>& lit) {
    CustomFont f;
    f.ChHeight = height;
    f.ChGap = 1;
    for (int c = 0; c < 256; ++c) {
        const int w = widths(c);
        f.ChWidth[size_t(c)] = w;
        if (w <= 0) continue;
        QImage img = NewSignCanvas(w, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, lit(c, x, y) ? kSignYellow : kSignBlack);
        f.Bitmap[size_t(c)] = img;
    }
    return f;
}

int U16(const QByteArray& d, int at) {
    return (static_cast<unsigned char>(d.at(at)) << 8) | static_cast<unsigned char>(d.at(at + 1));
}
} // namespace

class TstSignMemory : public QObject {
    Q_OBJECT
private slots:
    void CrcOfAbc() {
        QCOMPARE(SignCrc("abc"), quint32(0x48FAE09C));
        QCOMPARE(ModelCrc("abc"), quint32(0x48FAE09C));
        QCOMPARE(SignCrcText(0x48FAE09C), QByteArray("48FAE09C"));
        QCOMPARE(SignCrcText(0x1A), QByteArray("0000001A"));
    }

    void CrcAgainstModel() {
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        for (int round = 0; round < 300; ++round) {
            QByteArray data(int(rng.bounded(0, 300)), '\0');
            for (char& c : data)
                c = char(rng.bounded(256));
            QVERIFY2(
                SignCrc(data) == ModelCrc(data),
                qPrintable(
                    QStringLiteral("seed %1, round %2, %3").arg(seed).arg(round).arg(QString(data.toHex()))));
        }
        // A whole page's worth.
        QByteArray page(kSignPageCrcLength, '\0');
        for (char& c : page)
            c = char(rng.bounded(256));
        QVERIFY2(SignCrc(page) == ModelCrc(page), qPrintable(QStringLiteral("seed %1").arg(seed)));
    }

    void FramesByteForByte() {
        QCOMPARE(FlashFrames::Erase(), QByteArray("\x02"
                                                  "AA&EFT\x04"
                                                  "8B"));
        QCOMPARE(FlashFrames::PageChecksum(4 * 0x4000), QByteArray("\x02"
                                                                   "AA&c0100003F00\x04"
                                                                   "09"));
        QByteArray data(32, '\0');
        for (int i = 0; i < 32; ++i)
            data[i] = char(i * 8 + 1);
        const QByteArray line = FlashFrames::ProgramLine(0x010420, data);
        QCOMPARE(line.left(11), QByteArray("\x02"
                                           "AA&P010420"));
        QCOMPARE(line.mid(11, 64), data.toHex().toUpper());
        QCOMPARE(line.at(75), '\x04');
        QCOMPARE(line, AppendHexChecksum(line.left(76)));
        QCOMPARE(line.size(), 78);
        QCOMPARE(FlashFrames::WithoutChecksum(line), line.left(76));
    }

    void SixteenPixelPageLayout() {
        // Glyph 65 ("A"): two columns, the first lit only in the bottom row, the second in the
        // top row and row 9. Glyph 66: width 0. Codes 0..31: one white column (as loaded).
        CustomFont f = MakeFont(
            16, [](int c) { return c == 65   ? 2
                                   : c == 66 ? 0
                                   : c < 32  ? 1
                                             : 3; },
            [](int c, int x, int y) {
                if (c < 32) return true;
                if (c == 65) return (x == 0 && y == 15) || (x == 1 && (y == 0 || y == 9));
                return false;
            });
        const QDateTime start(QDate(2026, 12, 13), QTime(4, 30));
        const TSignPage page = BuildFontPage(f, start);
        const QByteArray& d = page.Data;
        QCOMPARE(d.size(), 0x4000);
        QCOMPARE(d.at(0), char(1));
        QCOMPARE(d.at(1), char(0));
        QCOMPARE(d.at(2), char(0xFF)); // never written
        const QByteArray notice = FontPageNotice(start, QString());
        QVERIFY(notice.contains("Font programmed on "));
        QVERIFY(notice.endsWith(" Font Name "));
        QVERIFY(notice.size() <= 0x100 - 3);
        QCOMPARE(d.mid(3, notice.size()), notice);
        QCOMPARE(d.at(0x100), char(2)); // bytes per column
        QCOMPARE(d.at(0x101 + 0), char(1));
        QCOMPARE(d.at(0x101 + 65), char(2));
        QCOMPARE(d.at(0x101 + 66), char(0));
        QCOMPARE(d.at(0x101 + 255), char(3));
        // Offsets: 32 control glyphs of one column (2 bytes each), then 33 glyphs of 3 columns.
        QCOMPARE(U16(d, 0x201 + 2 * 0), 0);
        QCOMPARE(U16(d, 0x201 + 2 * 31), 62);
        QCOMPARE(U16(d, 0x201 + 2 * 32), 64);
        const int a = 64 + 33 * 6;
        QCOMPARE(U16(d, 0x201 + 2 * 65), a);
        QCOMPARE(U16(d, 0x201 + 2 * 66), a + 4);
        QCOMPARE(U16(d, 0x201 + 2 * 67), a + 4); // width 0 takes no room
        // A control glyph: every row set.
        QCOMPARE(d.mid(0x401, 2), QByteArray("\xFF\xFF"));
        // "A": bottom row only -> 0x80 0x00; rows 0 and 9 -> 0x02 0x01.
        QCOMPARE(d.mid(0x401 + a, 4), QByteArray("\x80\x00\x02\x01", 4));
        // After glyph 255's last column: one 0, then the erased value.
        const int end = 0x401 + a + 4 + 189 * 6;
        QCOMPARE(U16(d, 0x201 + 2 * 255), end - 0x401 - 6);
        QCOMPARE(d.at(end), char(0));
        QCOMPARE(d.at(end + 1), char(0xFF));
        QCOMPARE(d.at(0x3FFF), char(0xFF));
        QCOMPARE(page.CRC, ModelCrc(d.left(0x3F00)));
        QCOMPARE(page.DroppedColumns, 0);
    }

    void TwelveAndTwentyPixelColumns() {
        // Height 12: b = 2; row 11 is bit 3 of the first byte, row 0 bit 0 of the second.
        CustomFont f12 = MakeFont(
            12, [](int c) { return c == 'x' ? 1 : 0; }, [](int, int, int y) { return y == 11 || y == 0; });
        const TSignPage p12 = BuildFontPage(f12, QDateTime::currentDateTime());
        QCOMPARE(p12.Data.at(0x100), char(2));
        QCOMPARE(p12.Data.mid(0x401, 3), QByteArray("\x08\x01\x00", 3));
        // Height 20: b = 3; row 19 bit 3 of byte 0, row 8 bit 0 of byte 1, row 7 bit 7 of byte 2.
        CustomFont f20 = MakeFont(
            20, [](int c) { return c == 'x' ? 1 : 0; },
            [](int, int, int y) { return y == 19 || y == 8 || y == 7; });
        const TSignPage p20 = BuildFontPage(f20, QDateTime::currentDateTime());
        QCOMPARE(p20.Data.at(0x100), char(3));
        QCOMPARE(p20.Data.mid(0x401, 4), QByteArray("\x08\x01\x80\x00", 4));
    }

    void GlyphsThatDoNotFitStayInThePage() {
        // 256 glyphs of 40 columns of 4 bytes: far more than a page holds.
        CustomFont f = MakeFont(
            32, [](int) { return 40; }, [](int, int x, int) { return x % 2 == 0; });
        const TSignPage page = BuildFontPage(f, QDateTime::currentDateTime());
        QCOMPARE(page.Data.size(), 0x4000);
        const int fit = (0x4000 - 0x401) / 4;
        QCOMPARE(page.DroppedColumns, 256 * 40 - fit);
        // The columns that fit, then the closing 0; nothing beyond the page.
        QCOMPARE(page.Data.at(0x401 + fit * 4 - 8), char(0));    // an unlit column
        QCOMPARE(page.Data.at(0x401 + fit * 4 - 4), char(0xFF)); // a lit one
        QCOMPARE(page.Data.at(0x401 + fit * 4), char(0));
    }

    void ShippedFontsReadBack() {
        // Every shipped font, read back from its page by a reference reader and compared with
        // the glyph pictures pixel by pixel.
        TSignFonts fonts;
        QVERIFY(fonts.LoadSignFonts());
        TSignMemoryImage image;
        image.Build(fonts, QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
        QVERIFY(image.IsBuilt());
        for (int f = 0; f < kSignFontCount; ++f) {
            const CustomFont& font = fonts.Font(f);
            const TSignPage& page = image.Page(kFirstFontPage + f);
            const QByteArray& d = page.Data;
            QCOMPARE(page.DroppedColumns, 0);
            const int b = static_cast<unsigned char>(d.at(0x100));
            QCOMPARE(b, (font.ChHeight + 7) / 8);
            int expectedOffset = 0;
            for (int c = 0; c < 256; ++c) {
                const int w = static_cast<unsigned char>(d.at(0x101 + c));
                QCOMPARE(w, font.ChWidth[size_t(c)] & 0xFF);
                const int offset = U16(d, 0x201 + 2 * c);
                QCOMPARE(offset, expectedOffset);
                for (int x = 0; x < w; ++x)
                    for (int y = 0; y < font.ChHeight; ++y) {
                        // Byte k of a column holds rows from the bottom up, 8 per byte.
                        const int k = (font.ChHeight - 1) / 8 - y / 8;
                        const bool bit =
                            (static_cast<unsigned char>(d.at(0x401 + offset + x * b + k)) >> (y % 8)) & 1;
                        const bool lit = (font.Bitmap[size_t(c)].pixel(x, y) & 0xFFFFFF) != 0;
                        if (bit != lit)
                            QFAIL(qPrintable(
                                QStringLiteral("font %1 glyph %2 x %3 y %4").arg(f).arg(c).arg(x).arg(y)));
                    }
                expectedOffset += w * b;
            }
            QCOMPARE(d.at(0x401 + expectedOffset), char(0));
            QVERIFY(0x401 + expectedOffset < 0x3F00);
            QCOMPARE(page.CRC, SignCrc(QByteArrayView(d).first(0x3F00)));
        }
        // Pages 0..3 are never written.
        QCOMPARE(image.Page(3).Data, QByteArray(0x4000, char(0xFF)));
    }
};

QTEST_GUILESS_MAIN(TstSignMemory)
#include "tst_signmemory.moc"
