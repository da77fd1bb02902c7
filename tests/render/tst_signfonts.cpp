// The seven sign fonts as loaded from the compiled-in strips, the loader's marker rules, the
// text metrics and the font selector's line spacing.

#include "render/SignBitmap.h"
#include "render/SignFonts.h"
#include "render/SignPicture.h"

#include <QTest>

namespace {

// A strip of Widths.size() glyphs for the codes 32.., each lit in full, Height high plus the
// marker row.
QImage SyntheticStrip(const QList<int>& widths, int height) {
    // The whole strip is filled white and only the extra bottom row carries black dots, one at
    // each glyph's left edge, so the loader can find glyph boundaries from that row alone. For
    // example, widths {3, 2, 2} give markers at x = 0, 3 and 5 in a 7-pixel-wide strip.
    int total = 0;
    for (int w : widths)
        total += w;
    QImage strip(total, height + 1, QImage::Format_RGB32);
    strip.fill(Qt::white);
    int x = 0;
    for (int w : widths) {
        strip.setPixel(x, height, qRgb(0, 0, 0));
        x += w;
    }
    return strip;
}

} // namespace

class TstSignFonts : public QObject {
    Q_OBJECT

private:
    // This set is shared by every slot: it is loaded once in initTestCase, and slots that change
    // the selection put font 0 back.
    TSignFonts FFonts;

private slots:
    // Every slot that reads FFonts depends on this load succeeding.
    void initTestCase() { QVERIFY(FFonts.LoadSignFonts()); }

    void sevenFontsInTheirFixedOrder() {
        const QStringList names{"16 dot Proportional",    "12 dot Proportional", "16 dot Arial",
                                "16 dot Arial Black",     "20 dot Arial",        "32 dot Arial",
                                "16 dot large Arial font"};
        QCOMPARE(FFonts.FontNames(), names);
        const int heights[] = {16, 12, 16, 16, 20, 32, 20};
        for (int f = 0; f < kSignFontCount; ++f) {
            const CustomFont& font = FFonts.Font(f);
            QCOMPARE(font.ChHeight, heights[f]);
            QCOMPARE(font.ChGap, 1);
            // The strip image is one row taller than the glyphs because it keeps the marker row.
            QCOMPARE(font.Image.height(), heights[f] + 1);
            // Codes below 32 are not in the strip, so each of them gets a 1-pixel-wide placeholder
            // at x = 0.
            for (int c = 0; c < 32; ++c) {
                QCOMPARE(font.ChWidth[c], 1);
                QCOMPARE(font.StartPos[c], 0);
                QCOMPARE(font.Bitmap[c].size(), QSize(1, heights[f]));
            }
            // 224 glyphs side by side, the last one running to the right edge.
            int x = 0;
            for (int c = 32; c < 256; ++c) {
                QCOMPARE(font.StartPos[c], x);
                QVERIFY2(font.ChWidth[c] >= 1, qPrintable(QString::number(c)));
                QCOMPARE(font.Bitmap[c].size(), QSize(font.ChWidth[c], heights[f]));
                x += font.ChWidth[c];
            }
            // The glyph widths add up to the full image width, so no column is left between glyphs
            // or after the last one.
            QCOMPARE(x, font.Image.width());
            QCOMPARE(font.ChWidth[127], 1); // DEL is the 1-pixel fine space
        }
        // The glyphs are yellow on black and "^" is drawn (as the music note).
        const CustomFont& font = FFonts.Font(0);
        bool lit = false;
        for (int y = 0; y < font.ChHeight; ++y)
            for (int x = 0; x < font.ChWidth['^']; ++x)
                lit = lit || IsLitPixel(font.Bitmap['^'], x, y);
        QVERIFY(lit);
        // The glyph images use the sign canvas palette, so they can be copied onto a sign canvas
        // without converting colours.
        QCOMPARE(font.Image.colorTable(), SignCanvasColours());
    }

    void loaderFollowsTheMarkers() {
        TSignFonts fonts;
        // Index i of this list is code 32 + i, so index 0 is the space and index 33 is "A" (65).
        QList<int> widths(224, 2);
        widths[0] = 3;  // space
        widths[33] = 5; // "A"
        const QImage strip = SyntheticStrip(widths, 8);
        QVERIFY(fonts.LoadFontStrip(0, strip, QStringLiteral("Test")));
        const CustomFont& font = fonts.Font(0);
        QCOMPARE(font.ChHeight, 8);
        QCOMPARE(font.ChWidth[' '], 3);
        QCOMPARE(font.ChWidth['A'], 5);
        QCOMPARE(font.StartPos['!'], 3);
        // "A" comes after the 3-pixel space and the 32 two-pixel glyphs "!" to "@": 3 + 64 = 67.
        QCOMPARE(font.StartPos['A'], 3 + 32 * 2);
        // The strip is 3 + 5 + 222 * 2 = 452 wide, so code 255 starts at 450 and runs the last 2
        // pixels to the edge.
        QCOMPARE(font.ChWidth[255], 2);
    }

    void loaderMarkerEdgeCases() {
        TSignFonts fonts;
        // Glyphs before the first marker are skipped; the last glyph runs to the edge.
        QImage strip = SyntheticStrip(QList<int>(10, 2), 6);
        QImage shifted(strip.width() + 4, strip.height(), QImage::Format_RGB32);
        shifted.fill(Qt::white);
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x)
                shifted.setPixel(x + 4, y, strip.pixel(x, y));
        QVERIFY(fonts.LoadFontStrip(0, shifted, QStringLiteral("Short")));
        QCOMPARE(fonts.Font(0).StartPos[0], 4);
        QCOMPARE(fonts.Font(0).StartPos[32], 4);
        // Code 41 is the tenth and last glyph: it starts at 22 and its width of 2 runs to the
        // 24-pixel edge.
        QCOMPARE(fonts.Font(0).ChWidth[41], 2);
        // After the last marker, the glyph runs to the edge and later codes are empty.
        QCOMPARE(fonts.Font(0).StartPos[42], shifted.width());
        QCOMPARE(fonts.Font(0).ChWidth[42], 0);

        // No marker at all: the font stays empty.
        QImage blank(20, 7, QImage::Format_RGB32);
        blank.fill(Qt::white);
        // A bottom row with no black pixel gives no glyph, so the load reports failure and font 1
        // keeps zero gap and widths.
        QVERIFY(!fonts.LoadFontStrip(1, blank, QStringLiteral("Blank")));
        QCOMPARE(fonts.Font(1).ChGap, 0);
        QCOMPARE(fonts.Font(1).ChWidth['A'], 0);
    }

    void stringWidths_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("font");
        // The expected value is added to the width of "A", or to 0 for empty text.
        QTest::addColumn<int>("expected"); // relative to the formula below
        const QString f16 = QStringLiteral("16 dot Arial");
        const QString f20 = QStringLiteral("20 dot Arial");
        const QString f32 = QStringLiteral("32 dot Arial");
        // The measure subtracts one trailing gap, so empty text comes to -1.
        QTest::newRow("empty text measures minus the gap") << QByteArray() << f16 << -1;
        QTest::newRow("unclosed toggle adds nothing") << QByteArray("A\x1F") << f16 << 0;
        // A closed italic span adds a width that grows with the font height: 3, 4 and 7 for 16, 20
        // and 32 pixels.
        QTest::newRow("closed span, 16 pixels: 3") << QByteArray("A\x1F\x1F") << f16 << 3;
        QTest::newRow("closed span, 20 pixels: 4") << QByteArray("A\x1F\x1F") << f20 << 4;
        QTest::newRow("closed span, 32 pixels: 7") << QByteArray("A\x1F\x1F") << f32 << 7;
        // TAB counts as a 1-pixel glyph plus the 1-pixel gap.
        QTest::newRow("TAB adds width 1 plus gap") << QByteArray("A\t") << f16 << 2;
        // Each of the two control codes adds 1 + 1, which makes 4.
        QTest::newRow("other control codes as well") << QByteArray("A\x0B\x0D") << f16 << 4;
    }
    void stringWidths() {
        QFETCH(QByteArray, text);
        QFETCH(QString, font);
        QFETCH(int, expected);
        const int a = FFonts.FontByName(font).ChWidth['A'];
        const int base = text.isEmpty() ? 0 : a;
        QCOMPARE(FFonts.GetStringWidth(text, font), base + expected);
    }

    void widthsAddGlyphsAndGaps() {
        const CustomFont& f = FFonts.Font(4);
        // Five characters give four gaps between them, hence the + 4 below.
        const QByteArray text("Hi \x7F!");
        const int expected =
            f.ChWidth['H'] + f.ChWidth['i'] + f.ChWidth[' '] + f.ChWidth[127] + f.ChWidth['!'] + 4;
        QCOMPARE(FFonts.GetStringWidth(text, f.Name), expected);
        // DEL keeps its normal width here (the drawing routine gives it none).
        QCOMPARE(FFonts.GetStringWidth(QByteArray(1, '\x7F'), f.Name), f.ChWidth[127]);
    }

    void unknownFontMeasuresWithFontZero() {
        const QByteArray text("Unknown font");
        QCOMPARE(FFonts.GetStringWidth(text, QStringLiteral("Times")),
                 FFonts.GetStringWidth(text, QStringLiteral("16 dot Proportional")));
        // Height and gap report -1 for an unknown name, even though widths fall back to font 0.
        QCOMPARE(FFonts.GetFontHeight(QStringLiteral("Times")), -1);
        QCOMPARE(FFonts.GetFontGap(QStringLiteral("Times")), -1);
        QCOMPARE(FFonts.GetFontHeight(QStringLiteral("32 dot Arial")), 32);
        QCOMPARE(FFonts.GetFontGap(QStringLiteral("32 dot Arial")), 1);
    }

    void tooWideAbove352() {
        TSignFonts fonts;
        QList<int> widths(224, 1);
        // Every glyph is 1 wide except "a", which is 2. With a gap of 1, "a" + 175 * "b" is 3 +
        // 350 - 1 = 352 and 177 * "b" is 354 - 1 = 353.
        widths['a' - 32] = 2;
        QVERIFY(fonts.LoadFontStrip(0, SyntheticStrip(widths, 8), QStringLiteral("Narrow")));
        // IsStringTooWide measures with the selected font, so "Narrow" must be the current one.
        fonts.SelectFont(0);
        // "a" adds 3, "b" adds 2, minus the final gap.
        const QByteArray exactly352 = QByteArray("a") + QByteArray(175, 'b');
        const QByteArray is353 = QByteArray(177, 'b');
        QCOMPARE(fonts.GetStringWidth(exactly352, QStringLiteral("Narrow")), 352);
        QCOMPARE(fonts.GetStringWidth(is353, QStringLiteral("Narrow")), 353);
        // 352 pixels still fits; one pixel more is too wide.
        QVERIFY(!fonts.IsStringTooWide(exactly352));
        QVERIFY(fonts.IsStringTooWide(is353));
    }

    void widestCaption() {
        const QString font = QStringLiteral("16 dot Arial");
        // An empty list and a list of empty strings both give an empty array.
        QCOMPARE(FFonts.GetWidestCaption({}, font), QByteArray());
        QCOMPARE(FFonts.GetWidestCaption({QString(), QString()}, font), QByteArray());
        QCOMPARE(FFonts.GetWidestCaption({"ab", "WWW", "MMM", "x"}, font),
                 FFonts.GetStringWidth("MMM", font) > FFonts.GetStringWidth("WWW", font) ? QByteArray("MMM")
                                                                                         : QByteArray("WWW"));
        // Ties keep the earlier line; captions are measured in Windows-1252.
        QCOMPARE(FFonts.GetWidestCaption({"abc", "abc", "ab"}, font), QByteArray("abc"));
        // The caption is encoded before it is measured, so the result holds the single byte 0xE9
        // rather than UTF-8.
        QCOMPARE(FFonts.GetWidestCaption({QString::fromUtf8("café")}, font), QByteArray("caf\xE9"));
    }

    void fontSelectorGaps_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("listIndex");
        QTest::addColumn<int>("expectedHeight");
        QTest::addColumn<int>("expectedGap");
        // Columns are the font name, its height, its position in the font list, and then the
        // expected height and the expected gap above.
        QTest::newRow("16 pixels: 4 lines, gap 8") << "16 dot Proportional" << 16 << 0 << 16 << 8;
        QTest::newRow("12 pixels: 5 lines, gap 1") << "12 dot Proportional" << 12 << 1 << 12 << 1;
        QTest::newRow("20 pixels: 3 lines, gap 2") << "20 dot Arial" << 20 << 4 << 20 << 2;
        QTest::newRow("32 dot Arial: gap 0") << "32 dot Arial" << 32 << 5 << 32 << 0;
        QTest::newRow("other 32-pixel font: gap 0, no division by zero") << "Other" << 32 << 0 << 32 << 0;
        // Above 32 pixels the gap is 64 minus the height: 64 - 40 = 24.
        QTest::newRow("taller than 32: 64 - h") << "Tall" << 40 << 0 << 40 << 24;
        QTest::newRow("position 2 forced to 16 / 0") << "16 dot Arial" << 16 << 2 << 16 << 0;
        // List positions 2 and 3 force height 16 and gap 0, whatever height is passed in.
        QTest::newRow("position 3 forced whatever the height") << "Tall" << 40 << 3 << 16 << 0;
        QTest::newRow("no height: no gap") << "Empty" << 0 << 0 << 0 << 0;
        // A zero or negative height keeps the height as passed and gives no gap.
        QTest::newRow("unknown font height -1: no gap") << "Times" << -1 << 0 << -1 << 0;
    }
    void fontSelectorGaps() {
        QFETCH(QString, name);
        QFETCH(int, height);
        QFETCH(int, listIndex);
        QFETCH(int, expectedHeight);
        QFETCH(int, expectedGap);
        const StageFont font = ComputeStageFont(name, height, listIndex);
        QCOMPARE(font.Name, name);
        QCOMPARE(font.Height, expectedHeight);
        QCOMPARE(font.Above, expectedGap);
        // The gap always goes above the line; Below stays 0 in every case.
        QCOMPARE(font.Below, 0);
    }

    void selectingEachLoadedFont() {
        const int heights[] = {16, 12, 16, 16, 20, 32, 20};
        // Fonts 2 and 3 get gap 0 from their list positions, not from their heights.
        const int gaps[] = {8, 1, 0, 0, 2, 0, 2};
        for (int f = 0; f < kSignFontCount; ++f) {
            // SelectFont returns the computed line spacing and also updates the current index and
            // name checked below.
            const StageFont& font = FFonts.SelectFont(f);
            QCOMPARE(font.Name, FFonts.Font(f).Name);
            QCOMPARE(font.Height, heights[f]);
            QCOMPARE(font.Above, gaps[f]);
            QCOMPARE(FFonts.CurrentFontIndex(), f);
            QCOMPARE(FFonts.CurrentFontName(), FFonts.Font(f).Name);
        }
        // Later slots measure with the current font, so font 0 is selected again.
        FFonts.SelectFont(0);
    }

    // Every font with a sample line, written to build/tests/render/sign_fonts_sheet.png for a
    // look at the glyphs.
    void writesFontSheet() {
        // The canvas has one 36-pixel band for each of the 7 fonts.
        QImage sheet = NewSignCanvas(720, 7 * 36);
        for (int f = 0; f < kSignFontCount; ++f) {
            const QString name = FFonts.Font(f).Name;
            // The sample covers "^", an italic span, bytes from the upper half of the code page
            // and the digits.
            PutStringToCanvas(FFonts,
                              name.toLatin1() + ": Ag^ \x1Fitalic\x1F \xC0\xE9\xFC\x80\xA3 0123456789", name,
                              2, f * 36 + 2, sheet);
        }
        // The sheet is saved at double scale for viewing; the test checks only that the file was
        // written.
        QVERIFY(sheet.scaled(sheet.width() * 2, sheet.height() * 2)
                    .save(QStringLiteral(LUMIVANTA_BINARY_DIR "/tests/render/sign_fonts_sheet.png")));
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TstSignFonts)
#include "tst_signfonts.moc"
