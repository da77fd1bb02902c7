#pragma once
// What the video caption window does apart from showing things: learning at which media
// position each key was pressed on which caption grid row, replaying those key presses while
// the media plays (auto captioning), and how its keys are sorted (media keys act on the
// player, Escape leaves full screen, everything else goes to the caption grid).
//
// Keys are stored as Windows virtual-key codes (Right arrow 39), so timing files stay
// readable wherever they were learned.

#include "media/CaptionTimingList.h"

#include <QObject>

#include <functional>

// The media player as auto captioning sees it.
class TMediaTransport {
public:
    virtual ~TMediaTransport() = default;
    virtual bool IsPlaying() const = 0;
    virtual qint64 PositionMs() const = 0;
};

namespace VideoKeys {

// Virtual-key codes of the media keys.
constexpr int kMediaNextTrack = 0xB0;
constexpr int kMediaPrevTrack = 0xB1;
constexpr int kMediaStop = 0xB2;
constexpr int kMediaPlayPause = 0xB3;

// The virtual-key code of a key (0 when it has none).
int VirtualKeyFromKey(int qtKey, Qt::KeyboardModifiers modifiers);

enum class TKeyAction { LeaveFullScreen, NextTrack, PreviousTrack, Stop, PlayPause, ToGrid };
TKeyAction KeyAction(int qtKey);

} // namespace VideoKeys

class TVideoCaptioning : public QObject {
    Q_OBJECT
public:
    explicit TVideoCaptioning(QObject* parent = nullptr);

    TCaptionTimingList& List() { return FList; }
    const TCaptionTimingList& List() const { return FList; }

    // "Learn Caption timing" and "Enable Auto Captioning".
    bool LearnCaptionTiming = false;
    bool EnableAutoCaptioning = false;

    // A key pressed in the window: learned (when learning is on) at media position PositionMs
    // on caption grid row GridRow. Keys without a virtual-key code are not learned.
    void LearnKey(qint64 positionMs, int gridRow, int qtKey, Qt::KeyboardModifiers modifiers);

    // Playing starts: the replay starts again from the first learned entry.
    void MediaPlay() { FNextTimingRow = 1; }
    int NextTimingRow() const { return FNextTimingRow; }

    // The 100 ms auto-captioning tick: while playing with auto captioning on, replays every
    // entry whose position the media has reached, in order, through Replay (the grid row
    // to select and the virtual-key code to deliver).
    using TReplay = std::function<void(int gridRow, int virtualKey)>;
    void AutoCaptionTimerTimer(bool playing, qint64 positionMs, const TReplay& replay);

private:
    TCaptionTimingList FList;
    int FNextTimingRow = 1;
};
