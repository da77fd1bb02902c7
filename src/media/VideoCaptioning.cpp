#include "media/VideoCaptioning.h"

#include "cues/OscCodec.h"
#include "support/Log.h"

namespace VideoKeys {

int VirtualKeyFromKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    switch (qtKey) {
    case Qt::Key_MediaNext:
        return kMediaNextTrack;
    case Qt::Key_MediaPrevious:
        return kMediaPrevTrack;
    case Qt::Key_MediaStop:
        return kMediaStop;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause:
        return kMediaPlayPause;
    default:
        break;
    }
    // The codes are those the remote "/key" understands; a key typed on the keypad prefers the
    // keypad's own code and falls back to the main keyboard's.
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    int plain = 0;
    for (int vk = 1; vk <= 0xFF; ++vk) {
        const Osc::TKeyPress k = Osc::KeyFromVirtualKey(quint8(vk));
        if (k.Key == Qt::Key_unknown || int(k.Key) != qtKey) continue;
        if (k.Modifiers.testFlag(Qt::KeypadModifier) == keypad) return vk;
        if (!plain) plain = vk;
    }
    return plain;
}

TKeyAction KeyAction(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Escape:
        return TKeyAction::LeaveFullScreen;
    case Qt::Key_MediaNext:
        return TKeyAction::NextTrack;
    case Qt::Key_MediaPrevious:
        return TKeyAction::PreviousTrack;
    case Qt::Key_MediaStop:
        return TKeyAction::Stop;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause:
        return TKeyAction::PlayPause;
    default:
        return TKeyAction::ToGrid;
    }
}

} // namespace VideoKeys

TVideoCaptioning::TVideoCaptioning(QObject* parent) : QObject(parent) {
}

void TVideoCaptioning::LearnKey(qint64 positionMs, int gridRow, int qtKey, Qt::KeyboardModifiers modifiers) {
    if (!LearnCaptionTiming) return;
    const int vk = VideoKeys::VirtualKeyFromKey(qtKey, modifiers);
    if (vk == 0) {
        LogFileAdd(QStringLiteral("VideoCaption learn"), QStringLiteral("no key code for %1").arg(qtKey));
        return;
    }
    FList.AddEntry(positionMs, gridRow, vk);
}

void TVideoCaptioning::AutoCaptionTimerTimer(bool playing, qint64 positionMs, const TReplay& replay) {
    if (!playing || !EnableAutoCaptioning) return;
    // An entry is due once the media has reached its position, so a replayed key goes out at
    // the first tick at or after the position it was learned at. The empty last row (and any
    // row whose position cannot be read) ends the loop.
    while (FNextTimingRow >= 1 && FNextTimingRow < FList.RowCount() &&
           TCaptionTimingList::MillisecondsFromString(FList.Cell(0, FNextTimingRow)) <= positionMs) {
        const int row = FNextTimingRow++;
        bool rowOk = false;
        bool keyOk = false;
        const int gridRow = FList.Cell(1, row).toInt(&rowOk);
        const int vk = FList.Cell(2, row).toInt(&keyOk);
        LogFileAdd(QStringLiteral("AutoCaptionTimerTimer"), FList.Cell(0, row));
        if (rowOk && keyOk && replay) replay(gridRow, vk);
    }
}
