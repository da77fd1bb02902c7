#pragma once
// The on-screen sign mimic: what the signs show, drawn with the signs' own fonts.
//
// In edit mode RenderSign draws the selected script line with the lines before it. In show
// mode the sent messages roll up into the sign image line by line at the sign's pace:
// DisplayCOMString interprets one queued message into the hidden scroll-in image and sets the
// roll state, and each roll step (RollUpMimic) moves the sign image up one pixel row and takes
// the next row from the top of the scroll-in image. ShowTimerRollUp is the roll-up half of the
// show timer: it catches up every due step and says when the timer should fire next.
//
// The queue that feeds the mimic is outside (TMessageQueue); it plugs itself in through
// SetMessageFeed. All time comes from the TClock given at construction.

#include "render/SignFonts.h"
#include "support/Clock.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

// One script line as the edit-mode preview sees it.
struct TSignPreviewLine {
    bool Skip = false;     // a comment line or an automatic-run marker line: never drawn
    QString Caption;       // the Caption cell
    QString Justification; // the Justification cell ("Left", "Centre", "Right", ...)
};
// Gives the preview line of script row Row (1 .. RowCount - 1).
using TSignPreviewSource = std::function<TSignPreviewLine(int row)>;

class TSignMimic {
public:
    TSignMimic(const TSignFonts& fonts, const TClock& clock);

    // The sign image the operator sees: 352 x 64, a sign canvas.
    const QImage& SignImage() const { return FSignImage; }
    // Height of the text still waiting to roll in (0 when nothing waits).
    int ScrollInHeight() const { return FScrollRows; }
    // The waiting text as a picture 352 x ScrollInHeight() (null when empty); made on demand.
    QImage ScrollInImage() const;
    // The mimic is idle (ready for the next message) while at most 1 row is waiting.
    bool IsIdle() const { return FScrollRows <= 1; }

    // Edit-mode preview: the sign as it would look with script row Row as the newest line.
    void RenderSign(int row, const TSignPreviewSource& lines);
    // Logs "ShowSign" and calls RenderSign.
    void ShowSign(int row, const TSignPreviewSource& lines);

    // One roll step. When at most 1 row waits, first asks the feed for the next message. With
    // nothing waiting the next roll time becomes now + 100; otherwise it advances by the roll
    // interval and the sign image moves up RollStep rows, taking them from the scroll-in image.
    void RollUpMimic();

    // The roll-up half of the show timer: does every step that is due (a late timer catches up
    // in a burst of at most 5 seconds) and returns the interval in ms to re-arm the timer with:
    // the time to the next step, 3 when it is already due, at most 100 and 100 when nothing
    // waits. Returns -1 while the program is closing (the timer is not re-armed).
    int ShowTimerRollUp();

    // Interprets one sign message into the scroll-in image and sets the roll state.
    void DisplayCOMString(const QByteArray& comString);

    // Called by a roll step when the mimic is ready for the next message (the queue's
    // DisplayNewString).
    void SetMessageFeed(std::function<void()> feed) { FFeed = std::move(feed); }
    // Called after each roll step that moved the sign image (the video caption window copies
    // it while it is visible).
    void SetRolledHook(std::function<void(const QImage&)> rolled) { FRolled = std::move(rolled); }
    // Called whenever the sign image changed (preview, roll step, blanking): the widget repaints.
    void SetSignImageChanged(std::function<void()> changed) { FChanged = std::move(changed); }
    // While closing, the show timer's roll-up ends without re-arming.
    void SetClosing(bool closing) { FClosing = closing; }

    // "New Line": the next roll steps move one pixel row again.
    void ResetRollStep() { FRollStep = 1; }
    // Entering show mode: the roll-up clock starts again from now, so time spent in edit mode
    // is not caught up in a burst.
    void RestartRollClock() { FNextRollTime = FClock.NowMs(); }

    // Roll state.
    int RollInterval() const { return FRollInterval; }
    qint64 NextRollTime() const { return FNextRollTime; }
    int RollStep() const { return FRollStep; }
    int LastRollInterval() const { return FLastRollInterval; }
    int SavedGap() const { return FSavedGap; }
    int SavedExtraGap() const { return FSavedExtraGap; }

private:
    void ClearScrollIn();
    void AppendScrollRows(const QImage& band);
    void DoRollStep();
    int ItalicRoomBytes() const;

    const TSignFonts& FFonts;
    const TClock& FClock;
    QImage FSignImage;
    // The scroll-in image as rows of 352 bytes; rows before FScrollTop are already consumed.
    QByteArray FScrollBytes;
    int FScrollTop = 0;
    int FScrollRows = 0;

    int FRollInterval = 1;
    qint64 FNextRollTime = 0;
    int FRollStep = 1;
    int FLastRollInterval = 35;
    int FSavedGap = 0;
    int FSavedExtraGap = 0;
    bool FClosing = false;

    std::function<void()> FFeed;
    std::function<void(const QImage&)> FRolled;
    std::function<void()> FChanged;
};
