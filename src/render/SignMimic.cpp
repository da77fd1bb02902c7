/*
 * Draws the sign mimic in two ways. RenderSign paints a still picture of the script lines that end
 * at a row. DisplayCOMString decodes a sign message into pixel bands, queued in a scroll-in buffer
 * that DoRollStep later rolls into the picture. The buffer is a flat array of kSignWidth-byte
 * rows: FScrollTop is the first pending row and FScrollRows counts the pending rows.
 * ShowTimerRollUp is the timer body: it runs the steps that are due and returns the wait until the
 * next call.
 */
#include "render/SignMimic.h"

#include "render/SignBitmap.h"
#include "render/SignCodes.h"
#include "render/SignPicture.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr qint64 kIdleIntervalMs = 100;
constexpr qint64 kCatchUpLimitMs = 5000;
constexpr int kDueWaitMs = 3;

} // namespace

TSignMimic::TSignMimic(const TSignFonts& fonts, const TClock& clock)
    : FFonts(fonts), FClock(clock), FSignImage(NewSignCanvas(kSignWidth, kSignHeight)),
      FNextRollTime(clock.NowMs()) {
}

QImage TSignMimic::ScrollInImage() const {
    QImage image = NewSignCanvas(kSignWidth, FScrollRows);
    for (int y = 0; y < FScrollRows; ++y)
        std::memcpy(image.scanLine(y), FScrollBytes.constData() + qsizetype(FScrollTop + y) * kSignWidth,
                    kSignWidth);
    return image;
}

void TSignMimic::ClearScrollIn() {
    FScrollBytes.clear();
    FScrollTop = 0;
    FScrollRows = 0;
}

void TSignMimic::AppendScrollRows(const QImage& band) {
    // Rows already rolled in are removed before appending, so the buffer does not keep consumed
    // rows and FScrollTop goes back to 0.
    if (FScrollTop > 0) {
        FScrollBytes.remove(0, qsizetype(FScrollTop) * kSignWidth);
        FScrollTop = 0;
    }
    const qsizetype at = FScrollBytes.size();
    FScrollBytes.resize(at + qsizetype(band.height()) * kSignWidth);
    for (int y = 0; y < band.height(); ++y)
        std::memcpy(FScrollBytes.data() + at + qsizetype(y) * kSignWidth, band.constScanLine(y), kSignWidth);
    FScrollRows += band.height();
}

int TSignMimic::ItalicRoomBytes() const {
    return std::max(0, FFonts.CurrentSignFont().Height / 4 - 1);
}

void TSignMimic::ShowSign(int row, const TSignPreviewSource& lines) {
    LogFileAdd(QStringLiteral("ShowSign"), QString::number(row));
    RenderSign(row, lines);
}

void TSignMimic::RenderSign(int row, const TSignPreviewSource& lines) {
    LogFileAdd(QStringLiteral("RenderSign"), QString::number(row));
    FSignImage.fill(kSignBlack);
    const StageFont& font = FFonts.CurrentSignFont();
    const QString fontName = FFonts.CurrentFontName();
    const int pitch = font.Pitch();
    // Starting at 64 + Above + Below puts the first line at y = 64 - Height, so its glyphs end on
    // the bottom row. Example: height 16, gap 8, pitch 24 puts lines at 48, 24 and 0, and three
    // lines are drawn.
    int y = kSignHeight + font.Above + font.Below;
    while (y > 0 && row > 0) {
        TSignPreviewLine line = lines(row);
        while (line.Skip && row > 0) {
            --row;
            if (row > 0) line = lines(row);
        }
        if (row <= 0) break;
        const QByteArray text = Cp1252::Encode(line.Caption);
        const int w = FFonts.GetStringWidth(text, fontName);
        int x = 0;
        if (line.Justification == QLatin1String("Centre"))
            x = (kSignWidth - w) / 2;
        else if (line.Justification == QLatin1String("Right"))
            x = kSignWidth - w;
        y -= pitch;
        PutStringToCanvas(FFonts, text, fontName, x, y, FSignImage);
        --row;
        if (pitch <= 0) break; // a pitch of nothing would never fill the sign
    }
    if (FChanged) FChanged();
}

void TSignMimic::RollUpMimic() {
    LogFileAdd(QStringLiteral("RollUpTimerTimer"));
    try {
        // With at most one row left, the feed callback gets the chance to queue more rows before
        // this step uses them.
        if (FScrollRows <= 1 && FFeed) FFeed();
        DoRollStep();
    } catch (const std::exception& e) {
        ClearScrollIn();
        ApplicationEvents1Exception(e);
    } catch (...) {
        ClearScrollIn();
        ApplicationEvents1Exception(QStringLiteral("RollUpMimic"));
    }
}

void TSignMimic::DoRollStep() {
    const int a = std::clamp(FRollStep, 1, kSignHeight);
    if (FScrollRows < 1) {
        FNextRollTime = FClock.NowMs() + kIdleIntervalMs;
    } else {
        // Adding the interval to the previous due time keeps steps on schedule when a timer call
        // is late, and ShowTimerRollUp then runs the missed steps.
        FNextRollTime += FRollInterval;
        uchar* bits = FSignImage.bits();
        const qsizetype stride = FSignImage.bytesPerLine();
        std::memmove(bits, bits + stride * a, size_t(stride * (kSignHeight - a)));
        std::memset(bits + stride * (kSignHeight - a), kSignBlack, size_t(stride * a));
        const int rows = std::min(a, FScrollRows);
        for (int r = 0; r < rows; ++r)
            std::memcpy(FSignImage.scanLine(kSignHeight - a + r),
                        FScrollBytes.constData() + qsizetype(FScrollTop + r) * kSignWidth, kSignWidth);
        FScrollTop += rows;
        FScrollRows -= rows;
        if (FRolled) FRolled(FSignImage);
        if (FChanged) FChanged();
    }
    if (FScrollRows <= 0) ClearScrollIn();
}

int TSignMimic::ShowTimerRollUp() {
    if (FClosing) return -1;
    const qint64 deadline = FClock.NowMs() + kCatchUpLimitMs;
    try {
        for (;;) {
            const qint64 now = FClock.NowMs();
            if (FNextRollTime > now || now > deadline) break;
            if (FClosing) return -1;
            const qint64 before = FNextRollTime;
            RollUpMimic();
            // A step that did not move the due time would repeat forever, so the loop stops. This
            // happens, for instance, when the feed callback threw before the roll.
            if (FNextRollTime == before) break;
        }
    } catch (const std::exception& e) {
        LogFileAdd(QStringLiteral("ShowTimerTimer exception"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        LogFileAdd(QStringLiteral("ShowTimerTimer exception"));
    }
    // Example: a step due in 40 ms with rows pending gives 40, one due in 250 ms gives 100, and
    // one already due gives 3. With nothing pending the wait is always 100.
    qint64 wait = FNextRollTime - FClock.NowMs();
    if (wait <= 0) wait = kDueWaitMs;
    if (wait > kIdleIntervalMs || FScrollRows == 0) wait = kIdleIntervalMs;
    return int(wait);
}

void TSignMimic::DisplayCOMString(const QByteArray& comString) {
    LogFileAdd(QStringLiteral("DisplayCOMString"), Cp1252::Decode(comString));
    const StageFont& font = FFonts.CurrentSignFont();
    const QString fontName = FFonts.CurrentFontName();
    const int h = font.Height;
    const int g = font.Above;
    const int e = font.Below;
    const int italicRoom = ItalicRoomBytes();

    QByteArray line;
    bool italic = false;
    bool drawn = false;
    bool rollCode = false; // a roll-speed code was seen after any BEL
    int v = -1;
    for (qsizetype i = 0; i < comString.size(); ++i) {
        const char c = comString[i];
        switch (c) {
        case SignCodes::BEL: {
            // A blank band of full sign height rolls the current text off. v = -FLastRollInterval
            // reuses the previous interval unless a roll code follows.
            QImage blank = NewSignCanvas(kSignWidth, kSignHeight);
            AppendScrollRows(blank);
            line.clear();
            drawn = true;
            v = -FLastRollInterval;
            rollCode = false;
            break;
        }
        case SignCodes::TAB:
            line.clear();
            break;
        case SignCodes::VT: {
            const char letter = i + 1 < comString.size() ? comString[i + 1] : '\0';
            const char value = i + 2 < comString.size() ? comString[i + 2] : '\0';
            // Every VT takes the two bytes after it, and a missing byte reads as 0. The two-byte
            // justification code therefore also takes the byte after its letter, which in a
            // caption line is the TAB; the else branch clears the line either way.
            i += 2;
            if (letter == 'I') {
                if (value == '1' && !italic) {
                    italic = true;
                    line += kItalicToggle;
                } else if (value == '0' && italic) {
                    italic = false;
                    // Italic-off removes the DEL bytes the builder puts before it for the slant.
                    // The width of a closed span already includes that room.
                    line.chop(std::min<qsizetype>(italicRoom, line.size()));
                    line += kItalicToggle;
                }
            } else if (letter == 'R') {
                // The value byte is 129 - speed, so v is speed - 2. The default speed 35 gives
                // byte 94 and v 33.
                v = 127 - int(static_cast<unsigned char>(value));
                rollCode = true;
            } else {
                line.clear();
            }
            break;
        }
        case SignCodes::FF:
            ClearScrollIn();
            FSignImage.fill(kSignBlack);
            if (FChanged) FChanged();
            line.clear();
            break;
        case SignCodes::CR: {
            QImage band = NewSignCanvas(kSignWidth, h + g + e);
            if (!band.isNull()) {
                PutStringToCanvas(FFonts, line, fontName, 0, g, band);
                AppendScrollRows(band);
            }
            drawn = true;
            break;
        }
        default:
            line += c;
            break;
        }
    }
    if (!drawn) return;
    if (rollCode) {
        // Worked example: v 33 gives t = 31 * 10 / 8 = 38. A 48-byte last line at pitch 24 gives m
        // = 50 / 24 + 5 = 7, so the interval is 38. Value bytes up to 63 make t 0 or less; it
        // falls back to 64 and becomes 80.
        int t = 64 - v;
        if (t <= 0) t = 64;
        t = t * 10 / 8;
        const int pitch = std::max(1, g + e + h);
        const int m = int((line.size() * 1000 / 960) / pitch) + 5;
        v = std::max(t, m);
    }
    // Without a roll code, v is minus the last interval after a BEL, or -1 with no BEL. Either way
    // its size becomes the interval, and 0 becomes 1.
    v = std::abs(v);
    FRollInterval = v == 0 ? 1 : v;
    FNextRollTime = FClock.NowMs();
    FSavedGap = g;
    FSavedExtraGap = e;
    FRollStep = 1;
    FLastRollInterval = v;
}
