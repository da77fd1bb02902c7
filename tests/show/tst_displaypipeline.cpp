/*
 * Tests that TDisplayPipeline turns one caption-script row into a set of sign messages. Each
 * message is a run of control codes for brightness, font, justification and roll speed, then
 * padding and the caption. Each test fills rows with SetLine, builds a pipeline over the shared
 * fonts and settings, and compares BuildMessageSet(row) byte for byte against Head plus the
 * expected body. initTestCase must load the fonts and select font 0 first, since Head reads the
 * current font. Only brightnessAndSpeedCodes changes the shared OverallBrightness, and it sets it
 * back to 100 at its end.
 */
#include "render/SignFonts.h"
#include "script/CaptionScript.h"
#include "show/DisplayPipeline.h"
#include "support/Log.h"
#include "support/Settings.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// Fills the six fixed columns of one row; the Line cell is the row's own number, and the cue stays
// empty unless one is given.
void SetLine(CaptionScript& s, int row, const QString& just, const QString& bright, const QString& speed,
             const QString& caption, const QString& cue = QString()) {
    s.SetCell(CaptionScript::ColLine, row, QString::number(row));
    s.SetCell(CaptionScript::ColCue, row, cue);
    s.SetCell(CaptionScript::ColJustification, row, just);
    s.SetCell(CaptionScript::ColBright, row, bright);
    s.SetCell(CaptionScript::ColSpeed, row, speed);
    s.SetCell(CaptionScript::ColCaption, row, caption);
}
} // namespace

class TestDisplayPipeline : public QObject {
    Q_OBJECT
    TSignFonts FFonts;
    // Shared by every test and passed to each pipeline, so a change to OverallBrightness carries
    // over unless it is set back.
    TSettings FSettings;

    // The codes every message of the default font starts with: font 0 "16 dot Proportional".
    QByteArray Head(char brightness, char justification, char speed) const {
        const StageFont& f = FFonts.CurrentSignFont();
        QByteArray h;
        h += "\x0b" "B";
        h += brightness;
        h += "\x0b" "FA";
        h += "\x0b" "G";
        // The G and L bytes come from the current font's metrics: G is 'A' plus Above, and L is
        // '@' plus Height plus Above.
        h += char(0x41 + f.Above);
        h += "\x0b" "L";
        h += char(0x40 + f.Height + f.Above);
        h += '\x0b';
        h += justification;
        // A tab follows the justification byte, then the R code and the speed byte.
        h += "\t\x0b" "R";
        h += speed;
        return h;
    }

private slots:
    // QVERIFY stops the run here if the font strips cannot be loaded, since every expected message
    // is built from font 0.
    void initTestCase() {
        QVERIFY(FFonts.LoadSignFonts());
        FFonts.SelectFont(0);
    }

    void brightnessAndSpeedCodes_data() {
        QTest::addColumn<QString>("bright");
        QTest::addColumn<int>("overall");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<char>("brightnessByte");
        QTest::addColumn<char>("speedByte");
        // With the overall level at 100, Bright 100, 0 and 50 give 'A', 'W' and 'L', and an
        // overall of 50 gives 'L' as well. Speeds 0 and 65 give the same byte as 35, while 1, an
        // empty cell and text give 0x80.
        QTest::newRow("full") << "100" << 100 << "35" << 'A' << '^';
        QTest::newRow("dark") << "0" << 100 << "64" << 'W' << 'A';
        QTest::newRow("half") << "50" << 100 << "1" << 'L' << char(0x80);
        QTest::newRow("half overall") << "100" << 50 << "0" << 'L' << '^';
        QTest::newRow("speed above range") << "100" << 100 << "65" << 'A' << '^';
        QTest::newRow("speed empty") << "100" << 100 << "" << 'A' << char(0x80);
        QTest::newRow("speed text") << "100" << 100 << "fast" << 'A' << char(0x80);
        // Hostile Bright cells: many digits must not overflow the brightness arithmetic.
        QTest::newRow("1e17 in digits") << "100000000000000000" << 100 << "35" << 'A' << '^';
        QTest::newRow("-1e17 in digits") << "-100000000000000000" << 100 << "35" << 'W' << '^';
        QTest::newRow("int64 max") << "9223372036854775807" << 100 << "35" << 'A' << '^';
        QTest::newRow("int64 min") << "-9223372036854775808" << 100 << "35" << 'W' << '^';
        QTest::newRow("1e17 in digits, overall 1") << "100000000000000000" << 1 << "35" << 'A' << '^';
        // An overall of 0 darkens even a huge Bright value, giving 'W'.
        QTest::newRow("1e17 in digits, overall 0") << "100000000000000000" << 0 << "35" << 'W' << '^';
        QTest::newRow("exponent") << "1e17" << 100 << "35" << 'A' << '^';
        QTest::newRow("beyond int64") << "99999999999999999999" << 100 << "35" << 'A' << '^';
    }
    void brightnessAndSpeedCodes() {
        QFETCH(QString, bright);
        QFETCH(int, overall);
        QFETCH(QString, speed);
        QFETCH(char, brightnessByte);
        QFETCH(char, speedByte);
        CaptionScript s;
        SetLine(s, 1, "Left", bright, speed, "Hello");
        // Set before the pipeline is built, then set back to 100 at the end so later tests run at
        // full brightness.
        FSettings.OverallBrightness = overall;
        TDisplayPipeline p(s, FFonts, FSettings, nullptr);
        const TOutputMessageSet set = p.BuildMessageSet(1);
        // 'X' is the justification byte that "Left" produces.
        QVERIFY(set[0].startsWith(Head(brightnessByte, 'X', speedByte)));
        QCOMPARE(p.CurrentBrightnessChar(), brightnessByte);
        QCOMPARE(p.LastRollSpeedCode(), QByteArray("\x0bR") + speedByte);
        FSettings.OverallBrightness = 100;
    }

    void aLeftLineOfFiveLetters() {
        CaptionScript s;
        SetLine(s, 1, "Left", "100", "35", "Hello");
        TDisplayPipeline p(s, FFonts, FSettings, nullptr);
        // The body is the I0 code, the caption, one space and a carriage return.
        QCOMPARE(p.BuildMessageSet(1)[0], Head('A', 'X', '^') + QByteArray("\x0bI0Hello \r"));
    }

    void everyLanguageGetsAMessage() {
        CaptionScript s;
        SetLine(s, 1, "Left", "100", "35", "Hello");
        s.AddLanguageColumn("French");
        // Column 7 is the first language column after the fixed ones, so French is message 1. Its
        // é arrives as the single byte 0xE9.
        s.SetCell(7, 1, QString::fromUtf8("Caf\u00e9"));
        TDisplayPipeline p(s, FFonts, FSettings, nullptr);
        const TOutputMessageSet set = p.BuildMessageSet(1);
        QCOMPARE(set[1], Head('A', 'X', '^') + QByteArray("\x0bI0" "Caf\xe9 \r"));
        // Language slots without a column still get a full message, with "Undefined language" as
        // the caption.
        for (int i = 2; i < kLanguageCount; ++i)
            QCOMPARE(set[size_t(i)], Head('A', 'X', '^') + QByteArray("\x0bI0Undefined language \r"));
    }

    void aClearLineIsALoneBel() {
        CaptionScript s;
        // A CLEAR cue turns every language's message into a lone 0x07 byte, whatever the caption
        // says.
        SetLine(s, 1, "Centre", "100", "35", "Whatever it says", "CLEAR");
        TDisplayPipeline p(s, FFonts, FSettings, nullptr);
        for (const QByteArray& m : p.BuildMessageSet(1)) QCOMPARE(m, QByteArray("\x07"));
    }

    void anOpenItalicToggleStaysOpen() {
        CaptionScript s;
        SetLine(s, 1, "Left", "100", "35", QString("\x1f") + "slanted");
        TDisplayPipeline p(s, FFonts, FSettings, nullptr);
        // A leading 0x1f becomes an I1 code after the opening I0, and no closing code is added.
        QCOMPARE(p.BuildMessageSet(1)[0], Head('A', 'X', '^') + QByteArray("\x0bI0\x0bI1slanted \r"));
    }

    void anUnknownJustificationEndsAfterTheSpeed() {
        CaptionScript s;
        // Matching is case-sensitive, so "left" falls through to justification byte 'C' and the
        // message stops after the speed byte.
        SetLine(s, 1, "left", "100", "35", "Hello");
        TDisplayPipeline p(s, FFonts, FSettings, nullptr);
        QCOMPARE(p.BuildMessageSet(1)[0], Head('A', 'C', '^'));
    }

    void centredAndRightPadding() {
        CaptionScript s;
        SetLine(s, 1, "Centre", "100", "35", "Hi");
        SetLine(s, 2, "Right", "100", "35", "Hi");
        SetLine(s, 3, "Centre", "100", "35", QString(80, QLatin1Char('W')));
        TDisplayPipeline p(s, FFonts, FSettings, nullptr);
        // Glyph widths of "16 dot Proportional", read off the marker row of its strip
        // (resources/signfonts/Prop16.png): space 3, "H" 8, "i" 1, DEL 1; the glyph gap is 1.
        // "Hi" measures 8 + 1 + 1 = 10 pixels, n spaces measure 4n - 1.
        const QString font = FFonts.CurrentFontName();
        QCOMPARE(FFonts.GetStringWidth("Hi", font), 10);
        QCOMPARE(FFonts.GetFontGap(font), 1);
        // Centre: room (352 - 10) / 2 = 171; 171 / 4 = 42 spaces (167 pixels);
        // then (171 - 167 + 1) / 2 = 2 DEL bytes.
        QCOMPARE(p.BuildMessageSet(1)[0],
                 Head('A', 'Y', '^') + QByteArray(42, ' ') + QByteArray(2, '\x7f') + "\x0bI0Hi \r");
        // Right: room 351 - 10 = 341; 341 / 4 = 85 spaces (339 pixels);
        // then (341 + 1 - 339) / (1 + 1) = 1 DEL byte.
        QCOMPARE(p.BuildMessageSet(2)[0],
                 Head('A', 'Z', '^') + QByteArray(85, ' ') + QByteArray(1, '\x7f') + "\x0bI0Hi \r");
        // Wider than the sign: no padding at all.
        QCOMPARE(p.BuildMessageSet(3)[0], Head('A', 'Y', '^') + "\x0bI0" + QByteArray(80, 'W') + " \r");
    }

    void aDamagedBrightCellStillSendsTheLine() {
        QTemporaryDir dir;
        // The log writes into a temporary directory, so the file read at the end holds only this
        // test's lines.
        TLog log(dir.path());
        log.LogFileInitialise();
        InstallLog(&log);
        CaptionScript s;
        SetLine(s, 1, "Left", "bright", "35", "Hello");
        TDisplayPipeline p(s, FFonts, FSettings, nullptr);
        QCOMPARE(p.BuildMessageSet(1)[0], Head('A', 'X', '^') + QByteArray("\x0bI0Hello \r"));
        // Detached before the local log goes out of scope, so no installed pointer is left to a
        // destroyed object.
        InstallLog(nullptr);
        QFile f(log.LogPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("Bright \"bright\" in line 1 is not a whole number; 100 used"));
    }
};

// Makes a main with a QCoreApplication and no GUI. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDisplayPipeline)
#include "tst_displaypipeline.moc"
