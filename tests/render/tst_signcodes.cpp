// The sign message codes: values, whole messages byte by byte, italic conversion, padding and
// the readers.

#include "render/SignCodes.h"
#include "render/SignFonts.h"
#include "render/SignPicture.h"

#include <QTest>

using namespace SignCodes;

// Each slot calls the SignCodes functions directly and compares the bytes they build; only the
// padding checks also draw the message, through the renderer, and read back which columns are lit.
class TstSignCodes : public QObject {
    Q_OBJECT

private:
    // Fonts shared by every slot; they are loaded once in initTestCase, and
    // paddingJustifiesTheText changes which font is selected in them.
    TSignFonts FFonts;

    // Leftmost lit column of a picture, or -1.
    static int LeftmostLit(const QImage& image) {
        // Scans column by column from the left and returns at the first non-zero byte, so the
        // first hit is the smallest lit x in any row. Reading byte x of a scan line as pixel x
        // holds only for one-byte-per-pixel images.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.constScanLine(y)[x] != 0) return x;
        return -1;
    }
    // Mirror of LeftmostLit, scanning from the last column down; -1 again means nothing is lit.
    static int RightmostLit(const QImage& image) {
        for (int x = image.width() - 1; x >= 0; --x)
            for (int y = 0; y < image.height(); ++y)
                if (image.constScanLine(y)[x] != 0) return x;
        return -1;
    }

private slots:
    // Every later slot measures or draws text, so the whole run stops here if the fonts fail to
    // load.
    void initTestCase() { QVERIFY(FFonts.LoadSignFonts()); }

    // The expected bytes fit 129 minus the speed: 35 gives 94 ('^'), 64 gives 65 ('A') and 1 gives
    // 128. Speeds outside 1 to 64 fall back to the same byte as 35.
    void rollSpeedBytes_data() {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("value");
        QTest::newRow("default 35") << 35 << int('^');
        QTest::newRow("fastest 64") << 64 << int('A');
        QTest::newRow("slowest 1") << 1 << 0x80;
        QTest::newRow("0 is out of range") << 0 << int('^');
        QTest::newRow("65 is out of range") << 65 << int('^');
    }
    void rollSpeedBytes() {
        QFETCH(int, speed);
        QFETCH(int, value);
        QCOMPARE(RollSpeed(speed), QByteArray("\x0BR") + char(value));
    }

    // Level 0 is full brightness ('A') and 22 is off ('W'); the expected bytes fit 'A' plus the
    // level. Both percentages lower the level, so 50 of 100 and 100 of 50 each give 11 ('L'), and
    // values outside 0 to 100 are clamped.
    void brightnessBytes_data() {
        QTest::addColumn<int>("bright");
        QTest::addColumn<int>("overall");
        QTest::addColumn<char>("value");
        QTest::newRow("full") << 100 << 100 << 'A';
        QTest::newRow("off") << 0 << 100 << 'W';
        QTest::newRow("half: level 11") << 50 << 100 << 'L';
        QTest::newRow("overall half: level 11") << 100 << 50 << 'L';
        QTest::newRow("over 100 stays full") << 150 << 100 << 'A';
        QTest::newRow("negative stays dimmest") << -20 << 100 << 'W';
    }
    void brightnessBytes() {
        QFETCH(int, bright);
        QFETCH(int, overall);
        QFETCH(char, value);
        QCOMPARE(Brightness(BrightnessLevel(bright, overall)), QByteArray("\x0B"
                                                                          "B") +
                                                                   value);
    }

    // The pairs fit these patterns: the gap byte is 'A' plus the gap (8 gives 'I'), the pitch byte
    // is '@' plus height plus gap (16 + 8 = 24 gives 'X'), and the font byte is 'A' plus the
    // index.
    void gapAndPitchValues() {
        QCOMPARE(Gap(8), QByteArray("\x0BGI"));           // 0x49
        QCOMPARE(LinePitch(16, 8), QByteArray("\x0BLX")); // 0x58
        QCOMPARE(Gap(1), QByteArray("\x0BGB"));           // 0x42
        QCOMPARE(LinePitch(12, 1), QByteArray("\x0BLM")); // 0x4D
        QCOMPARE(Font(0), QByteArray("\x0B"
                                     "FA"));
        QCOMPARE(Font(6), QByteArray("\x0B"
                                     "FG"));
    }

    // Names are matched case-sensitively: "left" and the empty string both fall through to the 'C'
    // code.
    void justificationCodes() {
        QCOMPARE(Justification("Left"), QByteArray("\x0BX"));
        QCOMPARE(Justification("Centre"), QByteArray("\x0BY"));
        QCOMPARE(Justification("Right"), QByteArray("\x0BZ"));
        QCOMPARE(Justification("left"), QByteArray("\x0B"
                                                   "C"));
        QCOMPARE(Justification(""), QByteArray("\x0B"
                                               "C"));
    }

    // Fixes the order of a caption line: brightness, font, gap, pitch and justification come
    // before the tab, and roll speed and the italic reset come after it. Left text gets no
    // padding, so only the trailing space and carriage return follow it.
    void leftCaptionLine() {
        TCaptionLineCodes codes;
        codes.BrightnessLevel = 0;
        codes.FontIndex = 0;
        codes.LineHeight = 16;
        codes.LineGap = 8;
        codes.Justification = "Left";
        codes.Speed = 35;
        codes.Text = "Hello";
        const QByteArray expected("\x0B"
                                  "BA" // brightness: full
                                  "\x0B"
                                  "FA"     // font 0
                                  "\x0BGI" // gap 8
                                  "\x0BLX" // pitch 16 + 8
                                  "\x0BX"  // left
                                  "\t"     // start of line
                                  "\x0BR^" // roll speed 35
                                  "\x0BI0" // italic off
                                  "Hello"
                                  " \r");
        QCOMPARE(CaptionLineMessage(FFonts, codes, "16 dot Proportional"), expected);
    }

    // With an unmatched justification the message stops after the roll speed: no italic reset, no
    // text and no closing return. Speed 0 is out of range and still gives '^', and level 11 gives
    // 'L'.
    void unknownJustificationEndsAfterRollSpeed() {
        TCaptionLineCodes codes;
        codes.Justification = "left";
        codes.Speed = 0;
        codes.BrightnessLevel = 11;
        codes.Text = "Hello";
        QCOMPARE(CaptionLineMessage(FFonts, codes, "16 dot Proportional"), QByteArray("\x0B"
                                                                                      "BL\x0B"
                                                                                      "FA\x0BGI\x0BLX\x0B"
                                                                                      "C\t\x0BR^"));
    }

    // A single 0x1F switches italic on and the line ends without switching it off again: no DEL
    // bytes and no second reset.
    void openItalicStaysOpen() {
        TCaptionLineCodes codes;
        codes.Justification = "Left";
        codes.Text = "ab\x1F"
                     "cd";
        const QByteArray message = CaptionLineMessage(FFonts, codes, "16 dot Proportional");
        QVERIFY(message.endsWith("\x0BI0ab\x0BI1"
                                 "cd \r"));
        QCOMPARE(message.count("\x0BI0"), 1);
    }

    // 0x1F toggles italic. Closing a span adds DEL bytes before the italic-off code, and their
    // number depends on the line height in the rows below: 12 gives 2, 16 gives 3, 20 gives 4 and
    // 32 gives 7. Opening a span adds none.
    void italicConversion_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << 16 << QByteArray("abc")
                               << QByteArray("\x0BI0"
                                             "abc");
        QTest::newRow("16 pixels: 3 DEL") << 16
                                          << QByteArray("ab\x1F"
                                                        "cd\x1F"
                                                        "e")
                                          << QByteArray("\x0BI0"
                                                        "ab\x0BI1"
                                                        "cd\x7F\x7F\x7F\x0BI0"
                                                        "e");
        QTest::newRow("20 pixels: 4 DEL") << 20
                                          << QByteArray("\x1F"
                                                        "cd\x1F")
                                          << QByteArray("\x0BI0\x0BI1"
                                                        "cd\x7F\x7F\x7F\x7F\x0BI0");
        QTest::newRow("32 pixels: 7 DEL") << 32
                                          << QByteArray("\x1F"
                                                        "c\x1F")
                                          << QByteArray("\x0BI0\x0BI1"
                                                        "c\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x0BI0");
        QTest::newRow("12 pixels: 2 DEL") << 12
                                          << QByteArray("\x1F"
                                                        "c\x1F")
                                          << QByteArray("\x0BI0\x0BI1"
                                                        "c\x7F\x7F\x0BI0");
        // Three toggles make one closed span and then an open one, so only the first gets DEL
        // bytes.
        QTest::newRow("two spans") << 16
                                   << QByteArray("\x1F"
                                                 "a\x1F"
                                                 "b\x1F"
                                                 "c")
                                   << QByteArray("\x0BI0\x0BI1"
                                                 "a\x7F\x7F\x7F\x0BI0"
                                                 "b\x0BI1"
                                                 "c");
    }
    void italicConversion() {
        QFETCH(int, height);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(ReplaceItalicCode(text, height), expected);
    }

    // Text just wider than the 352-pixel sign has no room to shift, so Centre and Right add
    // nothing; Left never pads.
    void wideCentredCaptionHasNoPadding() {
        const QString font("16 dot Proportional");
        QByteArray text;
        // Adds 'W' until the measured width first passes 352, which gives the shortest text that
        // cannot fit.
        while (FFonts.GetStringWidth(text, font) <= 352)
            text += 'W';
        QCOMPARE(JustifyPadding(FFonts, text, "Centre", font), QByteArray());
        QCOMPARE(JustifyPadding(FFonts, text, "Right", font), QByteArray());
        QCOMPARE(JustifyPadding(FFonts, "Hello", "Left", font), QByteArray());
    }

    // The padding places the text where the sign should show it: drawn as the sign draws the
    // message (the renderer), centred text sits in the middle and right-justified text ends at
    // the right edge, to within a pixel or two. The drawing routine advances a DEL by the glyph
    // gap only, so each fine space draws its glyph width short of where the sign puts it.
    void paddingJustifiesTheText_data() {
        QTest::addColumn<int>("fontIndex");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("16 dot Proportional") << 0 << QByteArray("Hello world");
        QTest::newRow("12 dot Proportional") << 1 << QByteArray("The quick brown fox");
        QTest::newRow("20 dot Arial") << 4 << QByteArray("Act One");
        QTest::newRow("32 dot Arial") << 5 << QByteArray("Fin");
    }
    // Checks that the padding from CaptionLineMessage puts Centre and Right text where the sign
    // would show it, on a 352-pixel render, for four fonts of different heights.
    void paddingJustifiesTheText() {
        QFETCH(int, fontIndex);
        QFETCH(QByteArray, text);
        const StageFont& font = FFonts.SelectFont(fontIndex);
        TSignRenderer renderer(FFonts);
        const int w = FFonts.GetStringWidth(text, font.Name);
        // The text drawn alone at x = 0 gives ink0, the blank columns before its first lit pixel.
        // Subtracting ink0 from the rendered leftmost column gives where the text itself starts.
        const int ink0 = LeftmostLit([&] {
            QImage c = NewSignCanvasForTest(w + 4, font.Height);
            PutStringToCanvas(FFonts, text, font.Name, 0, 0, c);
            return c;
        }());
        TCaptionLineCodes codes;
        codes.FontIndex = fontIndex;
        codes.LineHeight = font.Height;
        codes.LineGap = font.Above;
        codes.Text = text;

        codes.Justification = "Centre";
        renderer.RenderCOMStringLumivanta(CaptionLineMessage(FFonts, codes, font.Name), 352, 64);
        const int centreLeft = LeftmostLit(renderer.RenderPicture()) - ink0;
        // Centre expects the start at (352 - w) / 2; for w = 100 that is column 126, give or take
        // 2.
        QVERIFY2(qAbs(centreLeft - (352 - w) / 2) <= 2, qPrintable(QString::number(centreLeft)));

        codes.Justification = "Right";
        // Only the DEL bytes are counted, because each one draws short of where the sign places
        // it.
        const int fine = int(JustifyPadding(FFonts, text, "Right", font.Name).count(DEL));
        renderer.RenderCOMStringLumivanta(CaptionLineMessage(FFonts, codes, font.Name), 352, 64);
        const int rightLeft = LeftmostLit(renderer.RenderPicture()) - ink0;
        // Adding the DEL count back gives where the sign would start the text; it must be 351 - w,
        // so the text ends on the last column. For w = 100 and 3 DELs the drawn start is about
        // 248.
        QVERIFY2(qAbs(rightLeft + fine - (351 - w)) <= 2, qPrintable(QString::number(rightLeft)));
        QVERIFY(RightmostLit(renderer.RenderPicture()) <= 351);
        // Selects font 0 again so the shared fonts are left as initTestCase loaded them.
        FFonts.SelectFont(0);
    }

    void otherMessages() {
        QCOMPARE(ClearMessage(), QByteArray("\x07"));
        QCOMPARE(BlankMessage(), QByteArray("\x0C"));
        QCOMPARE(NewLineMessage(), QByteArray("\r"));
        QCOMPARE(ClearDisplayMessage("\x0BR^"), QByteArray("\x0BR^\x07"));
        QCOMPARE(ClearDisplayMessage({}), QByteArray("\x07"));
        // With no brightness given, LiveTextMessage writes no brightness code, and unlike a
        // caption line it ends with a bare return, with no trailing space.
        QCOMPARE(LiveTextMessage(0, 16, 8, std::nullopt, "\x0BR^",
                                 "Hi\x1F"
                                 "there\x1F"),
                 QByteArray("\x0B"
                            "FA\x0BGI\x0BLX\t\x0BR^\x0BI0Hi\x0BI1there\x7F\x7F\x7F\x0BI0\r"));
        // A given brightness goes after the pitch and before the tab. Font 4 gives 'E', gap 2
        // gives 'C' and pitch 20 + 2 gives 'V'.
        QCOMPARE(LiveTextMessage(4, 20, 2, 'L', "\x0BRA", "Hi"), QByteArray("\x0B"
                                                                            "FE\x0BGC\x0BLV\x0B"
                                                                            "BL\t\x0BRA\x0BI0Hi\r"));
    }

    void readers() {
        const QByteArray m("\x0B"
                           "BL\x0B"
                           "FA\x0BX\t\x0BR^\x0BI0Hello \r");
        QCOMPARE(FindRollSpeedValue(m), std::optional<unsigned char>('^'));
        QCOMPARE(FindBrightnessValue(m), std::optional<unsigned char>('L'));
        QCOMPARE(FindRollSpeedValue("Hello\r"), std::nullopt);
        // A roll-speed code with no value byte after it reads as absent.
        QCOMPARE(FindRollSpeedValue("\x0BR"), std::nullopt);
        QVERIFY(IsClearMessage("\x07"));
        // Only a message that is nothing but the clear byte counts; a clear with a speed code in
        // front of it does not.
        QVERIFY(!IsClearMessage("\x0BR^\x07"));
        QVERIFY(IsBlankMessage("\x0C"));
        // StripCodes removes the control codes with their arguments, and the tab and return,
        // keeping only the text, including its trailing space.
        QCOMPARE(StripCodes("\x0B"
                            "FA\tHello\r"),
                 QByteArray("Hello"));
        QCOMPARE(StripCodes(m), QByteArray("Hello "));
        // Bare clear, blank and DEL bytes are dropped too, and so is a code byte left at the very
        // end.
        QCOMPARE(StripCodes("\x07\x0C"
                            "A\x7F"
                            "B\x0B"),
                 QByteArray("AB"));
    }

private:
    static QImage NewSignCanvasForTest(int w, int h);
};

#include "render/SignBitmap.h"
// A thin wrapper around NewSignCanvas from SignBitmap.h, which is included only here, just above
// it.
QImage TstSignCodes::NewSignCanvasForTest(int w, int h) {
    return NewSignCanvas(w, h);
}

QTEST_GUILESS_MAIN(TstSignCodes)
#include "tst_signcodes.moc"
