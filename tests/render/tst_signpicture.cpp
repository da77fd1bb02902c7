// The text drawing routine and the renderer of sign messages for the product's own TCP signs:
// whole pictures compared with pictures drawn piece by piece, pixel checks at the stated
// coordinates, and one committed reference picture.

#include "render/SignBitmap.h"
#include "render/SignCodes.h"
#include "render/SignFonts.h"
#include "render/SignPicture.h"

#include <QTest>

namespace {

QImage Draw(const TSignFonts& fonts, const QByteArray& text, const QString& font, int w, int h, int x = 0,
            int y = 0) {
    QImage canvas = NewSignCanvas(w, h);
    PutStringToCanvas(fonts, text, font, x, y, canvas);
    return canvas;
}

QImage& Scratch() {
    static QImage scratch = NewSignCanvas(1, 1);
    return scratch;
}

int LitCount(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += IsLitPixel(image, x, y) ? 1 : 0;
    return n;
}

} // namespace

class TstSignPicture : public QObject {
    Q_OBJECT

private:
    TSignFonts FFonts;

private slots:
    void initTestCase() { QVERIFY(FFonts.LoadSignFonts()); }
    void init() { FFonts.SelectFont(0); }

    void lastToggleAloneIsIgnored() {
        const QString f = FFonts.Font(0).Name;
        QCOMPARE(Draw(FFonts, "Abc\x1F", f, 60, 16), Draw(FFonts, "Abc", f, 60, 16));
    }

    void controlCodesDrawNothing() {
        const QString f = FFonts.Font(0).Name;
        QCOMPARE(Draw(FFonts, "A\tB\x0B\r", f, 60, 16), Draw(FFonts, "AB", f, 60, 16));
    }

    void delAdvancesByTheGapOnly() {
        const CustomFont& font = FFonts.Font(4);
        QImage expected = NewSignCanvas(80, 20);
        PutStringToCanvas(FFonts, "A", font.Name, 0, 0, expected);
        PutStringToCanvas(FFonts, QByteArray(1, '\x7F'), font.Name, font.ChWidth['A'] + 1, 0, expected);
        PutStringToCanvas(FFonts, "B", font.Name, font.ChWidth['A'] + 2, 0, expected);
        QCOMPARE(Draw(FFonts,
                      "A\x7F"
                      "B",
                      font.Name, 80, 20),
                 expected);
        QCOMPARE(PutStringToCanvas(FFonts,
                                   "A\x7F"
                                   "B",
                                   font.Name, 0, 0, expected),
                 font.ChWidth['A'] + 1 + 1 + font.ChWidth['B'] + 1);
    }

    void clippedAtEveryEdge() {
        const QString f = FFonts.Font(5).Name;
        QImage small = NewSignCanvas(10, 10);
        PutStringToCanvas(FFonts, "WWW\x1Fiii\x1F", f, -15, -10, small);
        PutStringToCanvas(FFonts, "WWW\x1Fiii\x1F", f, 5, 5, small);
        QVERIFY(LitCount(small) > 0);
    }

    // "AB", toggle, "CD", toggle, "E": "CD" is slanted (row j moves (Bottom - j - 1) div 4 to
    // the right, the top row (h - 1) div 4, the two bottom rows not at all) and "E" starts
    // (h div 4) - 1 further right than without italics.
    void slantedSpan_data() {
        QTest::addColumn<int>("fontIndex");
        QTest::newRow("16 pixels") << 0;
        QTest::newRow("20 pixels") << 4;
        QTest::newRow("32 pixels") << 5;
    }
    void slantedSpan() {
        QFETCH(int, fontIndex);
        const CustomFont& font = FFonts.Font(fontIndex);
        const int h = font.ChHeight;
        const int spanStart = font.ChWidth['A'] + font.ChWidth['B'] + 2;
        const int spanEnd = spanStart + font.ChWidth['C'] + font.ChWidth['D'] + 2;
        const QImage plain = Draw(FFonts, "ABCD", font.Name, 200, h);
        const QImage italic = Draw(FFonts,
                                   "AB\x1F"
                                   "CD\x1F"
                                   "E",
                                   font.Name, 200, h);
        for (int j = 0; j < h; ++j) {
            const int s = (h - j - 1) / 4;
            for (int x = 0; x < spanStart; ++x)
                QCOMPARE(IsLitPixel(italic, x, j), IsLitPixel(plain, x, j));
            for (int x = spanStart; x < spanStart + s; ++x)
                QVERIFY(!IsLitPixel(italic, x, j));
            for (int x = spanStart; x < spanEnd; ++x)
                QCOMPARE(IsLitPixel(italic, x + s, j), IsLitPixel(plain, x, j));
        }
        // "E" after the span, (h div 4) - 1 further right.
        const QImage e = Draw(FFonts, "E", font.Name, 200, h, spanEnd + h / 4 - 1);
        for (int j = 0; j < h; ++j)
            for (int x = spanEnd + (h - 1) / 4; x < 200; ++x)
                QCOMPARE(IsLitPixel(italic, x, j), IsLitPixel(e, x, j));
        // The span's growth is what the width counts.
        QCOMPARE(PutStringToCanvas(FFonts,
                                   "AB\x1F"
                                   "CD\x1F"
                                   "E",
                                   font.Name, 0, 0, Scratch()) -
                     1,
                 FFonts.GetStringWidth("AB\x1F"
                                       "CD\x1F"
                                       "E",
                                       font.Name));
    }

    // VT "F" "A", VT "G" "I", VT "L" "X", TAB, "Hello", CR: one line 352 wide and h + Above +
    // Below high, "Hello" at (0, Above).
    void oneLineMessage() {
        TSignRenderer renderer(FFonts);
        renderer.SetRenderDepth(1);
        renderer.RenderCOMStringLumivanta("\x0B"
                                          "FA\x0BGI\x0BLX\tHello\r",
                                          352, 64);
        const QImage& picture = renderer.RenderPicture();
        QCOMPARE(picture.size(), QSize(352, 24));
        QCOMPARE(picture, Draw(FFonts, "Hello", FFonts.Font(0).Name, 352, 24, 0, 8));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 352; ++x)
                QVERIFY(!IsLitPixel(picture, x, y));
        QVERIFY(LitCount(picture) > 40);
    }

    // A committed picture of a caption line in the 20-pixel font guards the glyph pixels.
    void referencePicture() {
        FFonts.SelectFont(4);
        SignCodes::TCaptionLineCodes codes;
        codes.FontIndex = 4;
        codes.LineHeight = 20;
        codes.LineGap = 2;
        codes.Justification = "Centre";
        codes.Text = "Act 1, \x1FScene\x1F 2 ^";
        TSignRenderer renderer(FFonts);
        renderer.RenderCOMStringLumivanta(
            SignCodes::CaptionLineMessage(FFonts, codes, FFonts.CurrentFontName()), 352, 64);
        const QString path =
            QStringLiteral(LUMIVANTA_SOURCE_DIR "/tests/render/reference/caption_20dot_centre.png");
        if (qEnvironmentVariableIsSet("LUMIVANTA_WRITE_REFERENCE")) renderer.RenderPicture().save(path);
        const QImage reference(path);
        QVERIFY2(!reference.isNull(), qPrintable(path));
        QCOMPARE(renderer.RenderPicture().size(), reference.size());
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x)
                QCOMPARE(IsLitPixel(renderer.RenderPicture(), x, y), IsLitPixel(reference, x, y));
        // The start of the line, worked out from the strip of "20 dot Arial"
        // (resources/signfonts/Arial20.png) rather than from the renderer: "A" is 11 pixels wide
        // (strip columns 231 to 241), "c" 7 (555 to 561), "t" 5 (671 to 675), the space 4, the
        // glyph gap 1. The caption measures 125 pixels (its closed italic span adds 4), so the
        // centring is 22 spaces of 5 pixels and 2 DEL bytes of 1 pixel: "A" starts at x = 112,
        // "c" at 124, "t" at 132. The line gap of 2 puts strip row 0 at y = 2. Columns 110 to 137:
        // clang-format off
        const char* const start[22] = {
            "............................", // y = 0
            "............................", // y = 1
            "............................", // y = 2
            "............................", // y = 3
            "............................", // y = 4
            "............................", // y = 5
            "......###...............#...", // y = 6
            "......#.#..............##...", // y = 7
            "......#.#.......####..#####.", // y = 8
            ".....##.##.....##..##..##...", // y = 9
            ".....#...#....##...##..##...", // y = 10
            "....##...##...##.......##...", // y = 11
            "....##...##...##.......##...", // y = 12
            "....#######...##.......##...", // y = 13
            "...##.....##..##.......##...", // y = 14
            "...##.....##..##...##..##...", // y = 15
            "...#.......#...##..##..##...", // y = 16
            "..##.......##...####....###.", // y = 17
            "............................", // y = 18
            "............................", // y = 19
            "............................", // y = 20
            "............................", // y = 21
        };
        // clang-format on
        for (const QImage* picture : {&renderer.RenderPicture(), &reference})
            for (int y = 0; y < 22; ++y) {
                QString row;
                for (int x = 110; x < 138; ++x)
                    row += IsLitPixel(*picture, x, y) ? QLatin1Char('#') : QLatin1Char('.');
                QVERIFY2(row == QLatin1String(start[y]),
                         qPrintable(QStringLiteral("y = %1: %2, expected %3").arg(y).arg(row, start[y])));
            }
    }

    // The renderer drops the (h div 4) - 1 DEL bytes the pipeline puts before italic-off, so an
    // italic caption renders exactly as the text drawing routine draws the toggles, in every
    // font height.
    void italicMessageMatchesDrawnToggles_data() {
        QTest::addColumn<int>("fontIndex");
        QTest::newRow("12 pixels") << 1;
        QTest::newRow("16 pixels") << 0;
        QTest::newRow("20 pixels") << 4;
        QTest::newRow("32 pixels") << 5;
    }
    void italicMessageMatchesDrawnToggles() {
        QFETCH(int, fontIndex);
        const StageFont& font = FFonts.SelectFont(fontIndex);
        const QByteArray text("Say \x1Fhello\x1F to \x1F" "all");
        const QByteArray message = SignCodes::LiveTextMessage(fontIndex, font.Height, font.Above,
                                                              std::nullopt, SignCodes::RollSpeed(35), text);
        TSignRenderer renderer(FFonts);
        renderer.RenderCOMStringLumivanta(message, 352, 64);
        QCOMPARE(renderer.RenderPicture(),
                 Draw(FFonts, text, font.Name, 352, font.Height + font.Above, 0, font.Above));
    }

    void blankPictures_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("ends in BEL") << QByteArray("\x0B"
                                                   "FA\tfirst\r\tsecond\r\x07");
        QTest::newRow("lone BEL") << QByteArray("\x07");
        QTest::newRow("clear display: roll code and BEL") << QByteArray("\x0BR^\x07");
        QTest::newRow("lone FF") << QByteArray("\x0C");
    }
    void blankPictures() {
        QFETCH(QByteArray, message);
        TSignRenderer renderer(FFonts);
        renderer.RenderCOMStringLumivanta("\tsomething\r", 352, 64);
        renderer.RenderCOMStringLumivanta(message, 320, 32);
        QCOMPARE(renderer.RenderPicture().size(), QSize(352, 64));
        QCOMPARE(LitCount(renderer.RenderPicture()), 0);
    }

    void lastLineIsRendered() {
        TSignRenderer renderer(FFonts);
        renderer.RenderCOMStringLumivanta("\tfirst\r\tsecond\r", 352, 64);
        QCOMPARE(renderer.RenderPicture(), Draw(FFonts, "second", FFonts.Font(0).Name, 352, 24, 0, 8));
        // A CR keeps the line: the text of a line without a TAB before the next CR adds on.
        renderer.RenderCOMStringLumivanta("\tab\rcd\r", 352, 64);
        QCOMPARE(renderer.RenderPicture(), Draw(FFonts, "abcd", FFonts.Font(0).Name, 352, 24, 0, 8));
        // The roll-speed code keeps the line; other codes start it afresh.
        renderer.RenderCOMStringLumivanta("\tab\x0BR^cd\x0B"
                                          "BAef\r",
                                          352, 64);
        QCOMPARE(renderer.RenderPicture(), Draw(FFonts, "ef", FFonts.Font(0).Name, 352, 24, 0, 8));
    }

    void messageWithoutLineKeepsRequestedSize() {
        TSignRenderer renderer(FFonts);
        renderer.SetRenderDepth(4);
        renderer.RenderCOMStringLumivanta("\x0B"
                                          "FA\tno end",
                                          384, 48);
        QCOMPARE(renderer.RenderPicture().size(), QSize(384, 48));
        QCOMPARE(LitCount(renderer.RenderPicture()), 0);
        QCOMPARE(renderer.RenderDepth(), 4);
        renderer.RenderCOMStringLumivanta("x", 0, 0);
        QVERIFY(renderer.RenderPicture().isNull());
        QCOMPARE(renderer.RenderPictureBmp().size(), 118);
        // A VT at the very end is consumed with whatever follows.
        renderer.RenderCOMStringLumivanta("\tab\r\x0B", 352, 64);
        QCOMPARE(renderer.RenderPicture().size(), QSize(352, 24));
    }

    void resizeKeepsOrReplaces() {
        TSignRenderer renderer(FFonts);
        renderer.ResizeLumivantaRender(10, 10);
        const qint64 key = renderer.RenderPicture().cacheKey();
        renderer.ResizeLumivantaRender(10, 10);
        QCOMPARE(renderer.RenderPicture().cacheKey(), key);
        renderer.ResizeLumivantaRender(12, 10);
        QCOMPARE(renderer.RenderPicture().size(), QSize(12, 10));
    }

    void rgbCanvasDrawsTheSamePixels() {
        const QString f = FFonts.Font(0).Name;
        QImage rgb(80, 16, QImage::Format_RGB32);
        rgb.fill(Qt::black);
        PutStringToCanvas(FFonts, "Hi \x1Fthere\x1F", f, 0, 0, rgb);
        const QImage indexed = Draw(FFonts, "Hi \x1Fthere\x1F", f, 80, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 80; ++x) {
                QCOMPARE(IsLitPixel(rgb, x, y), IsLitPixel(indexed, x, y));
                if (IsLitPixel(rgb, x, y)) QCOMPARE(rgb.pixel(x, y), qRgb(255, 255, 0));
            }
    }
};

QTEST_GUILESS_MAIN(TstSignPicture)
#include "tst_signpicture.moc"
