// Learning key timings and replaying them while the media plays, driven by a media position
// that a manual clock moves (the real player is tried in tst_videocap), and how the window's
// keys are sorted.
#include "media/VideoCaptioning.h"
#include "support/Clock.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
// Media that plays from Start on the manual clock.
class TClockMedia final : public TMediaTransport {
public:
    explicit TClockMedia(const TManualClock& clock) : FClock(clock) {}
    void Play(qint64 fromMs) {
        FStart = FClock.NowMs() - fromMs;
        FPlaying = true;
    }
    void Pause() {
        FPaused = PositionMs();
        FPlaying = false;
    }
    bool IsPlaying() const override { return FPlaying; }
    qint64 PositionMs() const override { return FPlaying ? FClock.NowMs() - FStart : FPaused; }

private:
    const TManualClock& FClock;
    qint64 FStart = 0;
    qint64 FPaused = 0;
    bool FPlaying = false;
};

struct TReplayed {
    int Row;
    int Key;
    qint64 At;
    bool operator==(const TReplayed& o) const { return Row == o.Row && Key == o.Key && At == o.At; }
};
} // namespace

class TstVideoCaptioning : public QObject {
    Q_OBJECT
private slots:
    void virtualKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("vk");
        QTest::newRow("Right") << int(Qt::Key_Right) << 0 << 39;
        QTest::newRow("Left") << int(Qt::Key_Left) << 0 << 37;
        QTest::newRow("Space") << int(Qt::Key_Space) << 0 << 32;
        QTest::newRow("A") << int(Qt::Key_A) << 0 << 65;
        QTest::newRow("5") << int(Qt::Key_5) << 0 << 53;
        QTest::newRow("F1") << int(Qt::Key_F1) << 0 << 0x70;
        QTest::newRow("keypad minus") << int(Qt::Key_Minus) << int(Qt::KeypadModifier) << 0x6D;
        QTest::newRow("minus") << int(Qt::Key_Minus) << 0 << 0xBD;
        QTest::newRow("keypad Right") << int(Qt::Key_Right) << int(Qt::KeypadModifier) << 39;
        QTest::newRow("next track") << int(Qt::Key_MediaNext) << 0 << 0xB0;
        QTest::newRow("previous track") << int(Qt::Key_MediaPrevious) << 0 << 0xB1;
        QTest::newRow("stop") << int(Qt::Key_MediaStop) << 0 << 0xB2;
        QTest::newRow("play/pause") << int(Qt::Key_MediaTogglePlayPause) << 0 << 0xB3;
        QTest::newRow("no code") << int(Qt::Key_Launch0) << 0 << 0;
    }
    void virtualKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, vk);
        QCOMPARE(VideoKeys::VirtualKeyFromKey(key, Qt::KeyboardModifiers(modifiers)), vk);
    }

    void keyActions() {
        using VideoKeys::TKeyAction;
        QCOMPARE(VideoKeys::KeyAction(Qt::Key_Escape), TKeyAction::LeaveFullScreen);
        QCOMPARE(VideoKeys::KeyAction(Qt::Key_MediaNext), TKeyAction::NextTrack);
        QCOMPARE(VideoKeys::KeyAction(Qt::Key_MediaPrevious), TKeyAction::PreviousTrack);
        QCOMPARE(VideoKeys::KeyAction(Qt::Key_MediaStop), TKeyAction::Stop);
        QCOMPARE(VideoKeys::KeyAction(Qt::Key_MediaPlay), TKeyAction::PlayPause);
        QCOMPARE(VideoKeys::KeyAction(Qt::Key_MediaTogglePlayPause), TKeyAction::PlayPause);
        QCOMPARE(VideoKeys::KeyAction(Qt::Key_Right), TKeyAction::ToGrid);
        QCOMPARE(VideoKeys::KeyAction(Qt::Key_Space), TKeyAction::ToGrid);
    }

    // Learning a key press at media position 65 007 ms on script row 12 with the Right arrow
    // writes 65.7, 12 and 39; nothing is learned while learning is off.
    void learning() {
        TManualClock clock(1000);
        TClockMedia media(clock);
        TVideoCaptioning c;
        media.Play(65007);
        c.LearnKey(media.PositionMs(), 12, Qt::Key_Right, Qt::NoModifier);
        QCOMPARE(c.List().RowCount(), 2);
        c.LearnCaptionTiming = true;
        c.LearnKey(media.PositionMs(), 12, Qt::Key_Right, Qt::NoModifier);
        clock.Advance(2500);
        c.LearnKey(media.PositionMs(), 13, Qt::Key_Space, Qt::NoModifier);
        // A key without a code is not learned.
        c.LearnKey(media.PositionMs(), 13, Qt::Key_Launch0, Qt::NoModifier);
        QCOMPARE(c.List().RowCount(), 4);
        QCOMPARE(c.List().Rows()[1], (QStringList{"65.7", "12", "39"}));
        QCOMPARE(c.List().Rows()[2], (QStringList{"67.507", "13", "32"}));
        QCOMPARE(c.List().Rows()[3], (QStringList{"", "", ""}));
    }

    // Replaying that entry selects row 12 and delivers Right at the first 100 ms tick at or
    // after 65 007 ms; several entries due in one tick go out in order in that tick.
    void replay() {
        TManualClock clock;
        TClockMedia media(clock);
        TVideoCaptioning c;
        c.List().Replace({TCaptionTimingList::TitleRow(),
                          {"65.7", "12", "39"},
                          {"65.100", "13", "39"},
                          {"65.107", "14", "32"},
                          {"70.0", "15", "39"}});
        QList<TReplayed> got;
        auto tick = [&] {
            c.AutoCaptionTimerTimer(media.IsPlaying(), media.PositionMs(), [&](int row, int key) {
                got << TReplayed{row, key, media.PositionMs()};
            });
        };
        // Nothing while auto captioning is off or the media is not playing.
        media.Play(65100);
        tick();
        QVERIFY(got.isEmpty());
        c.EnableAutoCaptioning = true;
        media.Pause();
        tick();
        QVERIFY(got.isEmpty());

        c.MediaPlay();
        media.Play(64907);
        for (int i = 0; i < 12; ++i) {
            tick();
            clock.Advance(100);
        }
        const QList<TReplayed> expected{{12, 39, 65007}, {13, 39, 65107}, {14, 32, 65107}};
        QCOMPARE(got, expected);
        QCOMPARE(c.NextTimingRow(), 4);

        // Playing again starts from the first entry.
        got.clear();
        c.MediaPlay();
        media.Play(80000);
        tick();
        QCOMPARE(got.size(), 4);
        QCOMPARE(c.NextTimingRow(), 5); // the empty last row ends the replay
        tick();
        QCOMPARE(got.size(), 4);
    }

    // A row whose position cannot be read ends the replay there.
    void unreadablePositionStops() {
        TVideoCaptioning c;
        c.EnableAutoCaptioning = true;
        c.List().Replace(
            {TCaptionTimingList::TitleRow(), {"1.0", "1", "39"}, {"x", "2", "39"}, {"2.0", "3", "39"}});
        QList<int> rows;
        c.AutoCaptionTimerTimer(true, 100000, [&](int row, int) { rows << row; });
        QCOMPARE(rows, QList<int>{1});
    }

    // Random lists and random tick positions against a plain model: after the ticks, the
    // replayed entries are exactly those up to the last position reached, in list order, each
    // once, and none before the media reached it.
    void replayRandom() {
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        for (int round = 0; round < 200; ++round) {
            const QString why = QStringLiteral("seed %1 round %2").arg(seed).arg(round);
            TVideoCaptioning c;
            c.EnableAutoCaptioning = true;
            CaptionTimingFile::TRows rows{TCaptionTimingList::TitleRow()};
            QList<qint64> positions;
            qint64 p = 0;
            const int n = rng.bounded(0, 30);
            for (int i = 0; i < n; ++i) {
                p += rng.bounded(0, 3000);
                positions << p;
                rows << QStringList{TCaptionTimingList::PositionText(p), QString::number(i + 1), "39"};
            }
            c.List().Replace(rows);
            c.MediaPlay();
            QList<int> replayed;
            qint64 position = 0;
            qint64 reached = -1;
            for (int t = 0; t < 40; ++t) {
                position += rng.bounded(0, 2500);
                c.AutoCaptionTimerTimer(true, position, [&](int row, int) {
                    QVERIFY2(positions[row - 1] <= position, qPrintable(why));
                    replayed << row;
                });
                reached = position;
            }
            QList<int> model;
            for (int i = 0; i < n; ++i)
                if (positions[i] <= reached) model << i + 1;
            QVERIFY2(replayed == model, qPrintable(why));
        }
    }
};

QTEST_GUILESS_MAIN(TstVideoCaptioning)
#include "tst_videocaptioning.moc"
