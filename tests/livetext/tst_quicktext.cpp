/*
 * Checks the quick-text sender against the loaded sign fonts: text that grows too wide is split so
 * the words that fit go out as one message and the rest stays in the box, Enter sends a line only
 * in show mode, single-code buttons send their codes, and the line image mimics the sign. Each
 * test builds a TDisplayPipeline from a caption script, the fonts and the settings, then a
 * TQuickText over it, and reads back SentCount, LastSent and LineImage. Head rebuilds the header
 * every expected message starts with from the current sign font, so initTestCase must load fonts
 * and select font 0 first.
 */
#include "livetext/QuickText.h"
#include "render/SignFonts.h"
#include "script/CaptionScript.h"
#include "show/DisplayPipeline.h"
#include "support/Settings.h"

#include <QtTest>

class TestQuickText : public QObject {
    Q_OBJECT
    TSignFonts FFonts;
    TSettings FSettings;
    CaptionScript FScript;

    // The byte after G is 0x41 plus Above and the one after L is 0x40 plus Height plus Above, so
    // Above 1 and Height 16 give 'B' and 'Q'; the B pair is added only when brightness is asked
    // for.
    QByteArray Head(bool brightness, char brightnessByte = 'A') const {
        const StageFont& f = FFonts.CurrentSignFont();
        QByteArray h = "\x0b" "FA" "\x0b" "G";
        h += char(0x41 + f.Above);
        h += "\x0b" "L";
        h += char(0x40 + f.Height + f.Above);
        if (brightness) {
            h += "\x0b" "B";
            h += brightnessByte;
        }
        h += "\t\x0b" "R^";
        return h;
    }

private slots:
    void initTestCase() {
        QVERIFY(FFonts.LoadSignFonts());
        FFonts.SelectFont(0);
    }

    void overflowSendsTheWordsThatFit() {
        TDisplayPipeline pipeline(FScript, FFonts, FSettings, nullptr);
        TQuickText qt(FFonts, pipeline, nullptr, nullptr);
        // Grows fits by whole phrases until adding "the quick brown fox" would be too wide, so
        // typed is too wide by that last phrase.
        QString fits;
        while (!FFonts.IsStringTooWide((fits + "the quick brown fox").toLatin1())) fits += "the quick brown ";
        const QString typed = fits + "the quick brown fox";
        // The words that fit go out as one message and the returned remainder, fox, is what stays
        // in the box.
        QCOMPARE(qt.QuickTextChange(typed), QString("fox"));
        QCOMPARE(qt.SentCount(), 1);
        const QByteArray expected = Head(false) + "\x0bI0" + (fits + "the quick brown ").toLatin1() + "\r";
        for (const QByteArray& m : qt.LastSent()) QCOMPARE(m, expected);
        // Text that fits sends nothing.
        QCOMPARE(qt.QuickTextChange("fox j"), QString("fox j"));
        QCOMPARE(qt.SentCount(), 1);
    }

    void oneLongWordGoesWhole() {
        TDisplayPipeline pipeline(FScript, FFonts, FSettings, nullptr);
        TQuickText qt(FFonts, pipeline, nullptr, nullptr);
        const QString word(60, QLatin1Char('W'));
        QVERIFY(FFonts.IsStringTooWide(word.toLatin1()));
        // A single word too wide, with no space to break at, is sent whole and the box is left
        // empty.
        QCOMPARE(qt.QuickTextChange(word), QString());
        QCOMPARE(qt.LastSent()[0], Head(false) + "\x0bI0" + word.toLatin1() + "\r");
    }

    void enterSendsOnlyInShowMode() {
        bool show = true;
        TDisplayPipeline pipeline(FScript, FFonts, FSettings, nullptr);
        TQuickText qt(FFonts, pipeline, nullptr, nullptr);
        qt.SetIsShowMode([&] { return show; });
        qt.QuickTextEnterKey(QString());
        QCOMPARE(qt.SentCount(), 1);
        QCOMPARE(qt.LastSent()[25], Head(true) + "\x0bI0\r"); // an empty line: only italic-off
        show = false;
        // Outside show mode Enter sends nothing, whatever the text.
        qt.QuickTextEnterKey("not sent");
        QCOMPARE(qt.SentCount(), 1);
    }

    void enterUsesTheLastLinesBrightness() {
        CaptionScript s;
        s.SetCell(CaptionScript::ColBright, 1, "50");
        TDisplayPipeline pipeline(s, FFonts, FSettings, nullptr);
        pipeline.BuildMessageSet(1);
        TQuickText qt(FFonts, pipeline, nullptr, nullptr);
        qt.SetIsShowMode([] { return true; });
        qt.QuickTextEnterKey(QString("a\x1f" "b"));
        // A brightness cell of 50 on the built line puts 'L' in the header, and the 0x1F between a
        // and b is replaced by the I1 code.
        QCOMPARE(qt.LastSent()[0], Head(true, 'L') + "\x0bI0" "a\x0bI1" "b\r");
    }

    void theOneCodeCommands() {
        CaptionScript s;
        s.SetCell(CaptionScript::ColSpeed, 1, "64");
        TDisplayPipeline pipeline(s, FFonts, FSettings, nullptr);
        TQuickText qt(FFonts, pipeline, nullptr, nullptr);
        qt.ClearDisplayClick(); // before any line: no roll-speed code
        QCOMPARE(qt.LastSent()[0], QByteArray("\x07"));
        pipeline.BuildMessageSet(1);
        qt.ClearDisplayClick();
        QCOMPARE(qt.LastSent()[7], QByteArray("\x0bR" "A\x07"));
        qt.QuickClearDisplayClick();
        QCOMPARE(qt.LastSent()[3], QByteArray("\x0c"));
        qt.NewLineButtonClick();
        QCOMPARE(qt.LastSent()[0], QByteArray("\r"));
    }

    void showCaptionPlacesTheLineByItsJustification() {
        TDisplayPipeline pipeline(FScript, FFonts, FSettings, nullptr);
        TQuickText qt(FFonts, pipeline, nullptr, nullptr);
        const QString font = FFonts.CurrentFontName();
        const int w = FFonts.GetStringWidth("Hi", font);
        auto firstLitColumn = [](const QImage& image) {
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (image.pixel(x, y) != qRgb(0, 0, 0)) return x;
            return -1;
        };
        auto lastLitColumn = [](const QImage& image) {
            for (int x = image.width() - 1; x >= 0; --x)
                for (int y = 0; y < image.height(); ++y)
                    if (image.pixel(x, y) != qRgb(0, 0, 0)) return x;
            return -1;
        };
        qt.ShowCaption("Hi", "Left", font, 16);
        QCOMPARE(qt.LineImage().height(), 16);
        QCOMPARE(firstLitColumn(qt.LineImage()), 0);
        qt.ShowCaption("Hi", "Centre", font, 16);
        // Centre puts the text's left edge at (352 - w) / 2, so a width of 12 gives column 170.
        QCOMPARE(firstLitColumn(qt.LineImage()), (352 - w) / 2);
        qt.ShowCaption("Hi", "Right", font, 20);
        QCOMPARE(qt.LineImage().height(), 20);
        // Right puts the last lit pixel in column 351, the last of the 352-pixel line.
        QCOMPARE(lastLitColumn(qt.LineImage()), 351);
        qt.ShowCaption("Hi", "left", font, 16);
        // Justification is matched case by case: "left" matches none of the three and the line
        // stays dark.
        QCOMPARE(firstLitColumn(qt.LineImage()), -1);
    }

    void theLineMimicShowsTheText() {
        TDisplayPipeline pipeline(FScript, FFonts, FSettings, nullptr);
        TQuickText qt(FFonts, pipeline, nullptr, nullptr);
        qt.QuickTextChange("Hi");
        const QImage& line = qt.LineImage();
        // The line image is as tall as the current sign font, and Hi must light something in its
        // first 20 columns.
        QCOMPARE(line.height(), FFonts.CurrentSignFont().Height);
        bool lit = false;
        for (int y = 0; y < line.height() && !lit; ++y)
            for (int x = 0; x < 20 && !lit; ++x) lit = line.pixel(x, y) != qRgb(0, 0, 0);
        QVERIFY(lit);
        qt.ResetLineImage();
        QCOMPARE(qt.LineImage().pixel(2, 2), qRgb(0, 0, 0));
    }
};

QTEST_GUILESS_MAIN(TestQuickText)
#include "tst_quicktext.moc"
