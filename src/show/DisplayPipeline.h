#pragma once
// The display pipeline: turns one script line into an output message set (one sign message
// per language index) and hands it to the outgoing message queue, which feeds the mimic and
// every output at once.

#include "outputs/OutputMessageSet.h"

#include <QByteArray>
#include <QString>

#include <functional>

class CaptionScript;
class TSignFonts;
class TMessageQueue;
struct TSettings;

class TDisplayPipeline {
public:
    // Settings: "Overall Brightness" is read from it on every line. Queue may be null (then
    // DisplayCaption only builds and remembers the codes).
    TDisplayPipeline(const CaptionScript& script, const TSignFonts& fonts, const TSettings& settings,
                     TMessageQueue* queue);

    // Called first thing by DisplayCaption (caption timing closes the previous line there).
    void SetCommitCaptionTiming(std::function<void()> commit) { FCommitCaptionTiming = std::move(commit); }

    // The 26 messages of line Row. Updates the current brightness character and the last
    // roll-speed code, as displaying the line does.
    TOutputMessageSet BuildMessageSet(int row);

    // Sends the current line of the script: caption timing, the message set to the queue, and
    // an idle mimic started at once.
    void DisplayCaption();

    // The brightness value byte of the last line displayed ("A" before any).
    char CurrentBrightnessChar() const { return FCurrentBrightnessChar; }
    // VT "R" and the speed byte of the last line displayed (empty before any).
    const QByteArray& LastRollSpeedCode() const { return FLastRollSpeedCode; }

private:
    const CaptionScript& FScript;
    const TSignFonts& FFonts;
    const TSettings& FSettings;
    TMessageQueue* FQueue;
    std::function<void()> FCommitCaptionTiming;
    char FCurrentBrightnessChar = 'A';
    QByteArray FLastRollSpeedCode;
};
