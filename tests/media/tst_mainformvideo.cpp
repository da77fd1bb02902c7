// The video caption window inside the program: offered in the View menu, fed by the sign
// mimic after each roll step while visible, and driving the caption grid with typed and
// replayed keys. Media positions come from media that a manual clock moves.
#include "app/MainFormTestUtil.h"
#include "app/ScriptedPrompts.h"
#include "editor/ui/CaptionGrid.h"
#include "media/ui/videocap.h"
#include "support/ClockTimer.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

namespace {
class TClockMedia final : public TMediaTransport {
public:
    explicit TClockMedia(const TManualClock& clock) : FClock(clock) {}
    void Play(qint64 fromMs) {
        FStart = FClock.NowMs() - fromMs;
        FPlaying = true;
    }
    bool IsPlaying() const override { return FPlaying; }
    qint64 PositionMs() const override { return FClock.NowMs() - FStart; }

private:
    const TManualClock& FClock;
    qint64 FStart = 0;
    bool FPlaying = false;
};
} // namespace

class TstMainFormVideo : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    TScriptedPrompts::TShared FAnswers;
    TManualClock FClock{100000};
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;

    void Start() {
        const QString script = FDir->filePath("twenty.lvc");
        apptest::WriteNumberedScript(script, 20);
        TSessionOptions options = apptest::SessionOptions(*FDir);
        options.Clock = &FClock;
        apptest::StartWindow(FSession, FForm, options, std::make_unique<TScriptedPrompts>(FAnswers), script);
        QCOMPARE(FSession->Script().RowCount(), 21);
    }

    TVideoCaption* ShowVideo() {
        QAction* item = nullptr;
        for (QAction* a : FForm->View1->actions())
            if (a->text() == QStringLiteral("Show Video Caption")) item = a;
        if (!item || !item->isEnabled()) return nullptr;
        item->trigger();
        TVideoCaption* video = FForm->VideoCaption();
        if (!video->isVisible() || !QTest::qWaitForWindowActive(video)) return nullptr;
        return video;
    }

private slots:
    void initTestCase() { apptest::IsolateUserFolders(); }
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        FAnswers = {};
    }
    void cleanup() {
        FForm.reset();
        FSession.reset();
        FDir.reset();
    }

    void offeredInTheViewMenu() {
        Start();
        TVideoCaption* video = ShowVideo();
        QVERIFY(video);
        QCOMPARE(video->windowTitle(), QStringLiteral("VideoCaption"));
        QVERIFY(FForm->ShowVideoCaption1->toolTip() != TMainForm::NotAvailableYet());
        video->CloseMediaCaptionWindow1->trigger();
        QVERIFY(!video->isVisible());
    }

    // After every roll step the overlay holds the sign image, while the window is visible.
    void overlayCopiesTheMimic() {
        Start();
        TVideoCaption* video = FForm->VideoCaption();
        TSignMimic& mimic = FSession->Mimic();
        auto rollAll = [&] {
            mimic.DisplayCOMString("\x0b"
                                   "B9Hidden\r");
            for (int i = 0; i < 40 && mimic.ScrollInHeight() > 0; ++i)
                mimic.RollUpMimic();
        };
        rollAll(); // hidden: nothing is copied
        QVERIFY(!video->isVisible());
        QVERIFY(ShowVideo());
        const QImage black = video->CaptionImage->Bitmap();
        mimic.DisplayCOMString("\x0b"
                               "B9Shown\r");
        QVERIFY(mimic.ScrollInHeight() > 0);
        mimic.RollUpMimic();
        QCOMPARE(video->CaptionImage->Bitmap(), mimic.SignImage().convertToFormat(QImage::Format_RGB32));
        for (int i = 0; i < 40 && mimic.ScrollInHeight() > 0; ++i)
            mimic.RollUpMimic();
        const QImage shown = video->CaptionImage->Bitmap();
        QCOMPARE(shown, mimic.SignImage().convertToFormat(QImage::Format_RGB32));
        QVERIFY(shown != black);
        // Something yellow arrived.
        bool yellow = false;
        for (int y = 0; y < 64 && !yellow; ++y)
            for (int x = 0; x < 352 && !yellow; ++x)
                yellow = shown.pixel(x, y) == qRgb(255, 255, 0);
        QVERIFY(yellow);
        // Hidden again: the overlay keeps what it had.
        video->CloseMediaCaptionWindow1->trigger();
        rollAll();
        QVERIFY(mimic.SignImage().convertToFormat(QImage::Format_RGB32) != shown);
        QCOMPARE(video->CaptionImage->Bitmap(), shown);
    }

    // The Right arrow typed in the video window sends the next line in show mode, and learning
    // records the media position, the grid's row and the key.
    void typedKeysDriveTheGrid() {
        Start();
        TVideoCaption* video = ShowVideo();
        QVERIFY(video);
        TClockMedia media(FClock);
        video->SetMediaTransport(&media);
        video->LearnCaptiontiming1->trigger();
        FForm->Grid()->SelectScriptCell(6, 12);
        media.Play(65007);
        const int queued = FSession->MessageQueue().Count();
        QTest::keyClick(video, Qt::Key_Right);
        QCOMPARE(FSession->Script().CurrentRow(), 13);
        QVERIFY(FSession->MessageQueue().Count() > queued || FSession->Mimic().ScrollInHeight() > 0);
        QCOMPARE(video->Captioning().List().Rows()[1], (QStringList{"65.7", "12", "39"}));
        // Up goes back a line (the grid's own key), learned too.
        FClock.Advance(1500);
        QTest::keyClick(video, Qt::Key_Up);
        QCOMPARE(FSession->Script().CurrentRow(), 12);
        QCOMPARE(video->Captioning().List().Rows()[2], (QStringList{"66.507", "13", "38"}));
        video->SetMediaTransport(nullptr);
    }

    // A learned run replays at the same media positions: each entry selects its row and sends
    // the key when the media reaches it; an entry for a row the script lacks sends nothing.
    void learnedRunReplays() {
        Start();
        TVideoCaption* video = ShowVideo();
        QVERIFY(video);
        TClockMedia media(FClock);
        video->SetMediaTransport(&media);
        video->Captioning().List().Replace(
            {TCaptionTimingList::TitleRow(), {"2.0", "5", "39"}, {"2.300", "500", "39"}, {"3.0", "9", "39"}});
        video->EnableAutoCaptioning1->trigger();
        video->Captioning().MediaPlay();
        media.Play(1850);
        QList<int> rowsAfterTicks;
        for (int i = 0; i < 14; ++i) {
            FClock.Advance(100);
            video->AutoCaptionTimer()->Poll();
            rowsAfterTicks << FSession->Script().CurrentRow();
        }
        // Ticks at 1950, 2050 (row 5 sent, grid on 6), ..., 2950, 3050 (row 9 sent, grid on 10).
        QCOMPARE(rowsAfterTicks.value(0), 1);
        QCOMPARE(rowsAfterTicks.value(1), 6);
        QCOMPARE(rowsAfterTicks.value(10), 6);
        QCOMPARE(rowsAfterTicks.value(11), 10);
        QCOMPARE(video->Captioning().NextTimingRow(), 4);
        video->SetMediaTransport(nullptr);
    }
};

QTEST_MAIN(TstMainFormVideo)
#include "tst_mainformvideo.moc"
