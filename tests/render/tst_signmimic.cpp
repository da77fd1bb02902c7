// The sign mimic: the edit-mode preview, the interpreter of queued messages and its roll
// interval, the roll step and the show timer's roll-up, all on a manual clock. Also writes the
// mimic after a short message sequence to build/tests/render/mimic_sequence.png for a look.

#include "outputs/MessageQueue.h"
#include "render/ScriptSignView.h"
#include "render/ShowTimer.h"
#include "render/SignBitmap.h"
#include "render/SignCodes.h"
#include "render/SignFonts.h"
#include "render/SignMimic.h"
#include "render/SignPicture.h"
#include "script/CaptionScript.h"

#include <QTest>

#include <map>

namespace {

QImage Band(const TSignFonts& fonts, const QByteArray& text, int width, int height, int x, int y) {
    QImage canvas = NewSignCanvas(width, height);
    PutStringToCanvas(fonts, text, fonts.CurrentFontName(), x, y, canvas);
    return canvas;
}

bool IsBlack(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsLitPixel(image, x, y)) return false;
    return true;
}

TOutputMessageSet SameForAll(const QByteArray& message) {
    TOutputMessageSet set;
    set.fill(message);
    return set;
}

// A quick text line: font, gap, pitch, TAB, roll code "^", italic-converted text, CR.
QByteArray QuickText(const TSignFonts& fonts, const QByteArray& text) {
    const StageFont& f = fonts.CurrentSignFont();
    return SignCodes::LiveTextMessage(fonts.CurrentFontIndex(), f.Height, f.Above, std::nullopt,
                                      SignCodes::RollSpeed(35), text);
}

} // namespace

class TstSignMimic : public QObject {
    Q_OBJECT

private:
    TSignFonts FFonts;

private slots:
    void initTestCase() { QVERIFY(FFonts.LoadSignFonts()); }
    void init() { FFonts.SelectFont(0); } // 16 pixels, gap 8: pitch 24

    void previewSkipsCommentsAndHeader() {
        TManualClock clock;
        TSignMimic mimic(FFonts, clock);
        std::map<int, TSignPreviewLine> lines{{1, {true, "CO: note", "Left"}},
                                              {2, {true, "START AUTO", "Left"}},
                                              {3, {false, "Line three", "Left"}}};
        mimic.RenderSign(3, [&](int row) { return lines.at(row); });
        QCOMPARE(mimic.SignImage(), Band(FFonts, "Line three", 352, 64, 0, 48));
    }

    void previewOfARealScript() {
        CaptionScript script;
        script.SetCell(CaptionScript::ColCaption, 1, "First");
        script.SetCell(CaptionScript::ColJustification, 1, "Left");
        script.AddARow();
        script.SetCell(CaptionScript::ColCaption, 2, "Second");
        script.SetCell(CaptionScript::ColJustification, 2, "Centre");
        script.AddCommentMarker(2);                  // row 2 comment, "Second" on row 3
        script.AddMarkerToCaptions(3, "START AUTO"); // "Second" on row 4
        QVERIFY(script.IsComment(2));
        QVERIFY(script.IsAutoStart(3));
        TManualClock clock;
        TSignMimic mimic(FFonts, clock);
        mimic.RenderSign(4, ScriptPreviewSource(script));
        const QString f = FFonts.CurrentFontName();
        QImage expected = NewSignCanvas(352, 64);
        PutStringToCanvas(FFonts, "Second", f, (352 - FFonts.GetStringWidth("Second", f)) / 2, 48, expected);
        PutStringToCanvas(FFonts, "First", f, 0, 24, expected);
        QCOMPARE(mimic.SignImage(), expected);
        QCOMPARE(GetWidestCaption(FFonts, script, f), QByteArray("START AUTO"));
    }

    void previewFillsTheSignUpward() {
        TManualClock clock;
        TSignMimic mimic(FFonts, clock);
        std::map<int, TSignPreviewLine> lines;
        for (int r = 1; r <= 5; ++r)
            lines[r] = {false, QStringLiteral("Line %1").arg(r), "Left"};
        mimic.RenderSign(5, [&](int row) { return lines.at(row); });
        QImage expected = NewSignCanvas(352, 64);
        const QString f = FFonts.CurrentFontName();
        PutStringToCanvas(FFonts, "Line 5", f, 0, 48, expected);
        PutStringToCanvas(FFonts, "Line 4", f, 0, 24, expected);
        PutStringToCanvas(FFonts, "Line 3", f, 0, 0, expected);
        QCOMPARE(mimic.SignImage(), expected);
    }

    void previewJustification() {
        TManualClock clock;
        TSignMimic mimic(FFonts, clock);
        const QString f = FFonts.CurrentFontName();
        // A centred 360-pixel caption starts at x = -4.
        QByteArray wide;
        // Some W, one letter that fixes the parity and TABs (2 pixels each) to make up 360.
        const CustomFont& font = FFonts.Font(0);
        for (int k = 0; k < 40 && wide.isEmpty(); ++k)
            for (int c = 33; c < 127 && wide.isEmpty(); ++c) {
                const int rest = 361 - k * (font.ChWidth['W'] + 1) - (font.ChWidth[c] + 1);
                if (rest >= 0 && rest % 2 == 0)
                    wide = QByteArray(k, 'W') + char(c) + QByteArray(rest / 2, '\t');
            }
        QCOMPARE(FFonts.GetStringWidth(wide, f), 360);
        mimic.RenderSign(1, [&](int) {
            return TSignPreviewLine{false, QString::fromLatin1(wide), "Centre"};
        });
        QCOMPARE(mimic.SignImage(), Band(FFonts, wide, 352, 64, -4, 48));
        const int w = FFonts.GetStringWidth("Right", f);
        mimic.RenderSign(1, [&](int) { return TSignPreviewLine{false, "Right", "Right"}; });
        QCOMPARE(mimic.SignImage(), Band(FFonts, "Right", 352, 64, 352 - w, 48));
    }

    // Quick text with roll code "^": v = 127 - 94 = 33, t = (64 - 33) * 10 / 8 = 38; a
    // 20-character line in a 24-pixel pitch gives m = 20 / 24 + 5 = 5; the interval is 38 ms.
    void quickTextRollInterval() {
        TManualClock clock(1000);
        TSignMimic mimic(FFonts, clock);
        mimic.DisplayCOMString(QuickText(FFonts, "Twenty characters!!!"));
        QCOMPARE(mimic.RollInterval(), 38);
        QCOMPARE(mimic.LastRollInterval(), 38);
        QCOMPARE(mimic.NextRollTime(), 1000);
        QCOMPARE(mimic.ScrollInHeight(), 24);
        QCOMPARE(mimic.SavedGap(), 8);
        QCOMPARE(mimic.RollStep(), 1);
        QCOMPARE(mimic.ScrollInImage(), Band(FFonts, "Twenty characters!!!", 352, 24, 0, 8));
    }

    void rollIntervals_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("expected");
        QTest::newRow("fastest roll code: long lines set the pace")
            << QByteArray("\t\x0BRA") + QByteArray(600, 'x') + "\r" << 31; // t = 2, m = 625/24 + 5
        QTest::newRow("speed 2: slowest by the formula") << QByteArray("\t\x0BR\x7Fx\r") << 80;
        QTest::newRow("speed 1 rolls slower still, not at once") << QByteArray("\t\x0BR\x80x\r") << 81;
        QTest::newRow("new line: no roll code") << QByteArray("\r") << 1;
        QTest::newRow("clear after a roll code keeps the last pace") << QByteArray("\x0BRA\x07") << 35;
    }
    void rollIntervals() {
        QFETCH(QByteArray, message);
        QFETCH(int, expected);
        TManualClock clock;
        TSignMimic mimic(FFonts, clock);
        mimic.DisplayCOMString(message);
        QCOMPARE(mimic.RollInterval(), expected);
    }

    void clearRollsAtThePreviousPace() {
        TManualClock clock;
        TSignMimic mimic(FFonts, clock);
        mimic.DisplayCOMString(QuickText(FFonts, "Hello"));
        QCOMPARE(mimic.RollInterval(), 38);
        mimic.DisplayCOMString(SignCodes::ClearDisplayMessage(SignCodes::RollSpeed(64)));
        QCOMPARE(mimic.RollInterval(), 38);
        QCOMPARE(mimic.ScrollInHeight(), 24 + 64);
        mimic.DisplayCOMString("\r"); // new line: interval 1, one blank band of the pitch
        QCOMPARE(mimic.RollInterval(), 1);
        QCOMPARE(mimic.ScrollInHeight(), 24 + 64 + 24);
    }

    void messageWithoutLineKeepsRollState() {
        TManualClock clock;
        TSignMimic mimic(FFonts, clock);
        mimic.DisplayCOMString(QuickText(FFonts, "Hello"));
        clock.Advance(500);
        mimic.DisplayCOMString("\x0B"
                               "FA\tno line\x0BRA");
        QCOMPARE(mimic.RollInterval(), 38);
        QCOMPARE(mimic.NextRollTime(), 0);
        QCOMPARE(mimic.ScrollInHeight(), 24);
    }

    void formFeedBlanksAtOnce() {
        TManualClock clock;
        TSignMimic mimic(FFonts, clock);
        mimic.DisplayCOMString(QuickText(FFonts, "Hello"));
        for (int i = 0; i < 20; ++i)
            mimic.RollUpMimic();
        QVERIFY(!IsBlack(mimic.SignImage()));
        mimic.DisplayCOMString(SignCodes::BlankMessage());
        QVERIFY(IsBlack(mimic.SignImage()));
        QCOMPARE(mimic.ScrollInHeight(), 0);
        QCOMPARE(mimic.RollInterval(), 38);
    }

    // A 24-row scroll-in image and a roll step of 1: 24 steps move it wholly into the bottom of
    // the sign image, and the step that empties it leaves a new empty image.
    void rollInTakes24Steps() {
        TManualClock clock(5000);
        TSignMimic mimic(FFonts, clock);
        mimic.DisplayCOMString(QuickText(FFonts, "Rolls in"));
        const QImage band = mimic.ScrollInImage();
        QCOMPARE(band.height(), 24);
        for (int step = 1; step <= 24; ++step) {
            mimic.RollUpMimic();
            QCOMPARE(mimic.ScrollInHeight(), 24 - step);
            QCOMPARE(mimic.NextRollTime(), 5000 + 38 * step);
            // The rows rolled in so far sit at the bottom of the sign.
            for (int r = 0; r < step; ++r)
                QCOMPARE(
                    QByteArray(reinterpret_cast<const char*>(mimic.SignImage().constScanLine(64 - step + r)),
                               352),
                    QByteArray(reinterpret_cast<const char*>(band.constScanLine(r)), 352));
        }
        QVERIFY(mimic.ScrollInImage().isNull());
        QImage expected = NewSignCanvas(352, 64);
        CopySignRect(band, expected, 0, 40);
        QCOMPARE(mimic.SignImage(), expected);
        // With nothing waiting, a step only sets the next roll time 100 ms on.
        clock.Advance(7);
        mimic.RollUpMimic();
        QCOMPARE(mimic.NextRollTime(), 5007 + 100);
        QCOMPARE(mimic.SignImage(), expected);
    }

    void italicsInTheMimic_data() {
        QTest::addColumn<int>("fontIndex");
        QTest::newRow("16 pixels") << 0;
        QTest::newRow("20 pixels") << 4;
        QTest::newRow("32 pixels") << 5;
    }
    void italicsInTheMimic() {
        QFETCH(int, fontIndex);
        const StageFont& f = FFonts.SelectFont(fontIndex);
        TManualClock clock;
        TSignMimic mimic(FFonts, clock);
        const QByteArray text("An \x1Fitalic\x1F word");
        mimic.DisplayCOMString(QuickText(FFonts, text));
        QCOMPARE(mimic.ScrollInImage(), Band(FFonts, text, 352, f.Pitch(), 0, f.Above));
    }

    void showTimerSettlesAt100WhenIdle() {
        TManualClock clock(0);
        TSignMimic mimic(FFonts, clock);
        TMessageQueue queue(mimic);
        for (int i = 0; i < 5; ++i) {
            clock.Advance(100);
            QCOMPARE(mimic.ShowTimerRollUp(), 100);
        }
        QCOMPARE(mimic.NextRollTime(), 600);
        QVERIFY(IsBlack(mimic.SignImage()));
    }

    // Three message sets queued before the mimic plays: they play in order, each when the one
    // before has rolled in; late steps are caught up in one burst; the timer wakes just in time.
    void queuedSetsPlayInOrder() {
        TManualClock clock(0);
        TSignMimic mimic(FFonts, clock);
        TMessageQueue queue(mimic);
        int sent = 0;
        queue.SetDispatcher([&](const TOutputMessageSet&) { ++sent; });
        const QByteArray lines[3] = {"First line", "Second line", "Third line"};
        for (const QByteArray& line : lines)
            queue.ComPortAddToBuffer(SameForAll(QuickText(FFonts, line)));
        QCOMPARE(sent, 3);
        QCOMPARE(queue.Count(), 3);

        clock.Advance(100);
        QCOMPARE(mimic.ShowTimerRollUp(), 38); // first message taken, first step done
        QCOMPARE(queue.Count(), 2);
        QCOMPARE(mimic.ScrollInHeight(), 23);
        clock.Advance(38 * 5);
        QCOMPARE(mimic.ShowTimerRollUp(), 38); // five steps caught up in one burst
        QCOMPARE(mimic.ScrollInHeight(), 18);
        clock.Advance(38 * 18 - 10);
        QCOMPARE(mimic.ShowTimerRollUp(), 10); // wakes just in time for the next step
        QCOMPARE(mimic.ScrollInHeight(), 1);
        clock.Advance(10);
        mimic.ShowTimerRollUp(); // the last row goes, the second message is taken
        QCOMPARE(queue.Count(), 1);
        clock.Advance(38 * 100);
        mimic.ShowTimerRollUp();
        QCOMPARE(queue.Count(), 0);
        clock.Advance(38 * 100);
        QCOMPARE(mimic.ShowTimerRollUp(), 100);

        QImage expected = NewSignCanvas(352, 64);
        const QString f = FFonts.CurrentFontName();
        PutStringToCanvas(FFonts, "First line", f, 0, 8 - 8, expected);
        PutStringToCanvas(FFonts, "Second line", f, 0, 24 + 8 - 8, expected);
        PutStringToCanvas(FFonts, "Third line", f, 0, 48 + 8 - 8, expected);
        // Three 24-row bands rolled in: the first one's top 8 (blank) rows have left the sign.
        QCOMPARE(mimic.SignImage(), expected);
    }

    // A short show: a clear, then three caption lines (centred, left with an italic span, right)
    // played through the queue and the show timer. The picture is written for a look; the test
    // checks that every line landed in its band.
    void writesSequencePicture() {
        TManualClock clock(0);
        TSignMimic mimic(FFonts, clock);
        TMessageQueue queue(mimic);
        const StageFont& f = FFonts.CurrentSignFont();
        auto caption = [&](const QString& justification, const QByteArray& text) {
            SignCodes::TCaptionLineCodes codes;
            codes.FontIndex = FFonts.CurrentFontIndex();
            codes.LineHeight = f.Height;
            codes.LineGap = f.Above;
            codes.Justification = justification;
            codes.Text = text;
            return SignCodes::CaptionLineMessage(FFonts, codes, f.Name);
        };
        queue.ComPortAddToBuffer(SameForAll(caption("Left", "Overture")));
        queue.ComPortAddToBuffer(SameForAll(SignCodes::ClearMessage()));
        queue.ComPortAddToBuffer(SameForAll(caption("Centre", "Act 1, Scene 2 ^")));
        queue.ComPortAddToBuffer(SameForAll(caption("Left", "\x1FHAMLET:\x1F To be, or not to be,")));
        queue.ComPortAddToBuffer(SameForAll(caption("Right", "that is the question.")));
        for (int i = 0; i < 200 && (queue.Count() > 0 || !mimic.IsIdle()); ++i) {
            clock.Advance(100);
            mimic.ShowTimerRollUp();
        }
        QCOMPARE(queue.Count(), 0);
        const QImage& sign = mimic.SignImage();
        // The lines sit in the bands 0..15 (its gap rolled off the top), 24..39 and 48..63.
        for (int band = 0; band < 3; ++band) {
            bool lit = false;
            for (int y = band * 24; y < band * 24 + 16; ++y)
                for (int x = 0; x < 352; ++x)
                    lit = lit || IsLitPixel(sign, x, y);
            QVERIFY(lit);
        }
        auto litColumns = [&](int top) {
            int left = 352, right = -1;
            for (int y = top; y < top + 16; ++y)
                for (int x = 0; x < 352; ++x)
                    if (IsLitPixel(sign, x, y)) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return std::pair(left, right);
        };
        const auto centred = litColumns(0);
        QVERIFY(qAbs((centred.first + centred.second) / 2 - 176) <= 4); // centred
        QVERIFY(litColumns(24).first <= 2);                             // left
        QVERIFY(litColumns(48).second >= 340);                          // right
        WriteSequencePicture(sign);
    }

    void closingStopsTheTimer() {
        TManualClock clock(0);
        TSignMimic mimic(FFonts, clock);
        clock.Advance(100);
        mimic.SetClosing(true);
        QCOMPARE(mimic.ShowTimerRollUp(), -1);
    }

    void catchUpStopsAfterFiveSeconds() {
        // A real clock that jumps forward while the burst runs: the deadline ends the burst.
        struct TJumpingClock final : TClock {
            mutable qint64 Now = 0;
            qint64 NowMs() const override { return Now += 1000; }
        } clock;
        TSignMimic mimic(FFonts, clock);
        mimic.DisplayCOMString(QByteArray(60, '\r')); // a lot to roll, 1 ms apart
        const int before = mimic.ScrollInHeight();
        QCOMPARE(mimic.ShowTimerRollUp(), 3);
        QVERIFY(mimic.ScrollInHeight() > before - 10);
    }

    void showTimerIsPreciseAndRearms() {
        TManualClock clock(0);
        TSignMimic mimic(FFonts, clock);
        TShowTimer timer(mimic);
        int autoRuns = 0;
        timer.SetAutoRunStep([&] {
            ++autoRuns;
            throw std::runtime_error("automatic run failed");
        });
        mimic.DisplayCOMString(QuickText(FFonts, "Hello"));
        timer.ShowTimerTimer();
        QCOMPARE(autoRuns, 1);
        QVERIFY(timer.IsActive());
        QCOMPARE(timer.Interval(), 38);
        clock.Advance(1000);
        timer.ShowTimerTimer();
        QCOMPARE(timer.Interval(), 100);
        mimic.SetClosing(true);
        timer.Stop();
        timer.ShowTimerTimer();
        QVERIFY(!timer.IsActive());
    }

    void imageHooks() {
        TManualClock clock;
        TSignMimic mimic(FFonts, clock);
        int copies = 0;
        int repaints = 0;
        mimic.SetRolledHook([&](const QImage& image) {
            ++copies;
            QCOMPARE(image.size(), QSize(352, 64));
        });
        mimic.SetSignImageChanged([&] { ++repaints; });
        mimic.RollUpMimic(); // nothing waiting: nothing moves
        QCOMPARE(copies, 0);
        QCOMPARE(repaints, 0);
        mimic.DisplayCOMString("\r");
        mimic.RollUpMimic();
        QCOMPARE(copies, 1);
        QCOMPARE(repaints, 1);
        mimic.DisplayCOMString("\x0C"); // blanking repaints, it does not roll
        QCOMPARE(copies, 1);
        QCOMPARE(repaints, 2);
        mimic.RenderSign(1, [](int) { return TSignPreviewLine{false, "Preview", "Left"}; });
        QCOMPARE(copies, 1);
        QCOMPARE(repaints, 3);
    }

private:
    static void WriteSequencePicture(const QImage& sign) {
        const QString path = QStringLiteral(LUMIVANTA_BINARY_DIR "/tests/render/mimic_sequence.png");
        QVERIFY(sign.scaled(sign.width() * 3, sign.height() * 3).save(path));
    }
};

QTEST_GUILESS_MAIN(TstSignMimic)
#include "tst_signmimic.moc"
