/*
 * Turns one script row into a set of sign messages, one per language index, and sends it.
 * BuildMessageSet reads the row's Bright, Speed and Justification cells and combines them with the
 * overall brightness setting and the current sign font. It also remembers the brightness byte and
 * roll-speed code for later use. DisplayCaption runs the caption-timing hook first, builds the set
 * from the current row, queues it and starts the idle mimic.
 */
#include "show/DisplayPipeline.h"

#include "outputs/MessageQueue.h"
#include "render/SignCodes.h"
#include "render/SignFonts.h"
#include "script/CaptionScript.h"
#include "support/Cp1252.h"
#include "support/Log.h"
#include "support/Settings.h"

#include <algorithm>

namespace {
constexpr qint64 kBrightBound = 1000000;
}

TDisplayPipeline::TDisplayPipeline(const CaptionScript& script, const TSignFonts& fonts, const TSettings& settings,
                                   TMessageQueue* queue)
    : FScript(script), FFonts(fonts), FSettings(settings), FQueue(queue) {}

// Unreadable cells never abort the line: Bright falls back to 100 with a log entry, and Speed
// falls back to 1.
TOutputMessageSet TDisplayPipeline::BuildMessageSet(int row) {
    const QString& brightCell = FScript.Cell(CaptionScript::ColBright, row);
    bool ok = false;
    qint64 bright = brightCell.trimmed().toLongLong(&ok);
    if (!ok) {
        // A damaged Bright cell must not stop the show: the line goes out at full brightness.
        LogFileAdd(QStringLiteral("DisplayCaption"),
                   QStringLiteral("Bright \"%1\" in line %2 is not a whole number; 100 used").arg(brightCell).arg(row));
        bright = 100;
    }
    // Bounded before the brightness arithmetic: a cell of many digits would overflow it. Beyond
    // this bound every overall brightness of 0 to 100 gives full brightness or dark anyway.
    bright = std::clamp<qint64>(bright, -kBrightBound, kBrightBound);
    const QString& speedCell = FScript.Cell(CaptionScript::ColSpeed, row);
    // The flag from the Bright parse is reused here, so it reflects only this Speed parse.
    int speed = speedCell.trimmed().toInt(&ok);
    if (!ok) speed = 1;

    const StageFont& font = FFonts.CurrentSignFont();
    SignCodes::TCaptionLineCodes codes;
    codes.BrightnessLevel = SignCodes::BrightnessLevel(bright, FSettings.OverallBrightness);
    codes.FontIndex = FFonts.CurrentFontIndex();
    codes.LineHeight = font.Height;
    codes.LineGap = font.Above;
    codes.Justification = FScript.Cell(CaptionScript::ColJustification, row);
    codes.Speed = speed;

    // These are stored on every build, even when no queue is set and nothing is sent.
    FCurrentBrightnessChar = SignCodes::BrightnessByte(codes.BrightnessLevel);
    FLastRollSpeedCode = SignCodes::RollSpeed(speed);

    // A clear line puts the same clear message at every language index, whatever the language
    // cells hold.
    const bool clear = FScript.IsClearLine(row);
    const QString fontName = FFonts.CurrentFontName();
    TOutputMessageSet set;
    // Language index i reads column ColCaption + i. With only the Caption column and no language
    // columns, every index from 1 up gets the placeholder text "Undefined language".
    for (int i = 0; i < kLanguageCount; ++i) {
        if (clear) {
            set[size_t(i)] = SignCodes::ClearMessage();
            continue;
        }
        const int col = CaptionScript::ColCaption + i;
        codes.Text = Cp1252::Encode(col < FScript.ColCount() ? FScript.Cell(col, row)
                                                             : QStringLiteral("Undefined language"));
        set[size_t(i)] = SignCodes::CaptionLineMessage(FFonts, codes, fontName);
    }
    return set;
}

void TDisplayPipeline::DisplayCaption() {
    LogFileAdd(QStringLiteral("DisplayCaption"));
    if (FCommitCaptionTiming) FCommitCaptionTiming();
    const TOutputMessageSet set = BuildMessageSet(FScript.CurrentRow());
    if (!FQueue) return;
    FQueue->ComPortAddToBuffer(set);
    // The idle mimic starts only after the set is queued, so it follows the new line.
    FQueue->StartIdleMimic();
}
