// The video caption window on its own, offscreen: a generated video opened and played in its
// panel with the caption overlay over it, media that cannot be opened, the player buttons and
// media keys, dragging and resizing the panel and the overlay with real mouse events, full
// screen, the keys it hands to the caption grid, the timing list window and .ctf files.
#include "MediaFixtures.h"
#include "media/VideoZones.h"
#include "media/ui/CaptionTimingForm.h"
#include "media/ui/videocap.h"
#include "support/Clock.h"
#include "support/ClockTimer.h"

#include <QAction>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {
class TFixedMedia final : public TMediaTransport {
public:
    bool IsPlaying() const override { return Playing; }
    qint64 PositionMs() const override { return Position; }
    bool Playing = false;
    qint64 Position = 0;
};

struct TKeySent {
    int Key;
    bool Replayed;
    bool operator==(const TKeySent& o) const { return Key == o.Key && Replayed == o.Replayed; }
};

void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
// A key without a character (the media keys), as the window system delivers it.
void PressKey(QWidget* w, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}
} // namespace

class TstVideoCap : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString FVideo;
    TManualClock FClock{10000};
    std::unique_ptr<TVideoCaption> FWindow;
    QStringList FMessages;
    QStringList FOpenAsked;
    QStringList FOpenAnswers;
    QList<TKeySent> FKeys;
    int FGridRow = 7;
    int FScriptOpened = 0;

    void Build() {
        FWindow = std::make_unique<TVideoCaption>(FClock, false);
        FWindow->ShowMessage = [this](const QString& t) { FMessages << t; };
        FWindow->AskOpenFile = [this](const QString& title, const QString&) {
            FOpenAsked << title;
            return FOpenAnswers.isEmpty() ? QString() : FOpenAnswers.takeFirst();
        };
        FWindow->SelectedGridRow = [this] { return FGridRow; };
        FWindow->SelectGridRow = [this](int row) {
            FGridRow = row;
            return row < 100;
        };
        FWindow->DeliverKeyToGrid = [this](Qt::Key k, Qt::KeyboardModifiers, bool replayed) {
            FKeys << TKeySent{k, replayed};
        };
        FWindow->OpenScript = [this] { ++FScriptOpened; };
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    }

private slots:
    void initTestCase() {
        QString why;
        FVideo = mediatest::MakeTestVideo(FDir.filePath("bars.avi"), 3, &why);
        QVERIFY2(!FVideo.isEmpty(), qPrintable(why));
    }

    void init() {
        FMessages.clear();
        FOpenAsked.clear();
        FOpenAnswers.clear();
        FKeys.clear();
        FGridRow = 7;
        FScriptOpened = 0;
        Build();
    }
    void cleanup() { FWindow.reset(); }

    // The generated video plays in the panel; the overlay shows the sign image over it.
    void openAndPlay() {
        QCOMPARE(FWindow->windowTitle(), QStringLiteral("VideoCaption"));
        QVERIFY(FWindow->OpenMedia(FVideo));
        QTRY_VERIFY_WITH_TIMEOUT(FWindow->Player()->mediaStatus() == QMediaPlayer::LoadedMedia ||
                                     FWindow->Player()->mediaStatus() == QMediaPlayer::BufferedMedia,
                                 10000);
        QTRY_COMPARE_WITH_TIMEOUT(FWindow->JvTrackBar1->maximum(), int(FWindow->Player()->duration()), 5000);
        QVERIFY(FWindow->Player()->duration() >= 2900);
        QVERIFY(FWindow->MediaLoaded());

        FWindow->PlayButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(FWindow->Player()->position() > 300, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!FWindow->VideoPanel->Frame().isNull(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(FWindow->JvTrackBar1->value() > 0, 5000);

        // A sign image with a yellow block, as the mimic copies it after a roll step.
        QImage sign(352, 64, QImage::Format_RGB32);
        sign.fill(Qt::black);
        sign.copy();
        for (int y = 40; y < 64; ++y)
            for (int x = 0; x < 176; ++x)
                sign.setPixel(x, y, qRgb(255, 255, 0));
        FWindow->CopySignImage(sign);
        const QImage shot = FWindow->grab().toImage();
        const QRect overlay = FWindow->CaptionImage->geometry().translated(
            FWindow->CaptionImage->parentWidget()->mapTo(FWindow.get(), QPoint(0, 0)));
        // Bottom-left quarter of the overlay: yellow; its top right: black.
        QCOMPARE(shot.pixelColor(overlay.left() + overlay.width() / 8, overlay.bottom() - 3),
                 QColor(255, 255, 0));
        QCOMPARE(shot.pixelColor(overlay.right() - 3, overlay.top() + 3), QColor(Qt::black));
        // Beside the overlay, the panel shows the video (the colour bars are not black).
        const QRect panel = FWindow->VideoPanel->geometry().translated(
            FWindow->VideoPanel->parentWidget()->mapTo(FWindow.get(), QPoint(0, 0)));
        const QColor above = shot.pixelColor(panel.center().x(), panel.top() + panel.height() / 4);
        QVERIFY2(above != QColor(Qt::black), qPrintable(above.name()));
        shot.save(FDir.filePath("playing.png"));

        FWindow->PauseButton->click();
        QTRY_COMPARE(FWindow->Player()->playbackState(), QMediaPlayer::PausedState);
        FWindow->PauseButton->click();
        QTRY_COMPARE(FWindow->Player()->playbackState(), QMediaPlayer::PlayingState);
        FWindow->StopButton->click();
        QTRY_COMPARE(FWindow->Player()->playbackState(), QMediaPlayer::StoppedState);
        QTRY_COMPARE(FWindow->Player()->position(), qint64(0));
        QVERIFY(FMessages.isEmpty());
    }

    void mediaThatCannotBeOpened() {
        QVERIFY(!FWindow->OpenMedia(FDir.filePath("missing.avi")));
        QCOMPARE(FMessages, QStringList{"Not a valid Media File"});
        QFile junk(FDir.filePath("junk.avi"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(50000, '\x5a'));
        junk.close();
        FMessages.clear();
        FWindow->OpenMedia(junk.fileName());
        QTRY_COMPARE_WITH_TIMEOUT(FMessages, QStringList{"Not a valid Media File"}, 10000);
        QVERIFY(!FWindow->MediaLoaded());
    }

    // Play with nothing loaded asks for a file first; the play/pause key says the player is
    // not ready; the media dialog offers the .avi filter.
    void playerWithoutMedia() {
        FWindow->PlayButton->click();
        QCOMPARE(FOpenAsked, QStringList{"Open media file"});
        QCOMPARE(FWindow->Player()->playbackState(), QMediaPlayer::StoppedState);
        PressKey(FWindow.get(), Qt::Key_MediaTogglePlayPause);
        QCOMPARE(FMessages, QStringList{"Media player not ready"});
        QVERIFY(FKeys.isEmpty());
    }

    // Media keys act on the player, Escape stays in the window, every other key goes to the
    // grid, down and up; keys hide the controls and a mouse move shows them again.
    void keys() {
        QTest::keyClick(FWindow.get(), Qt::Key_Right);
        QTest::keyClick(FWindow.get(), Qt::Key_Space);
        QTest::keyClick(FWindow.get(), Qt::Key_Escape);
        QTest::keyClick(FWindow.get(), Qt::Key_A);
        const QList<TKeySent> expected{{Qt::Key_Right, false}, {Qt::Key_Space, false}, {Qt::Key_A, false}};
        QCOMPARE(FKeys, expected);
        QVERIFY(!FWindow->ControlsVisible());
        Mouse(FWindow->VideoPanel, QEvent::MouseMove, QPoint(100, 100));
        QVERIFY(FWindow->ControlsVisible());
        QCOMPARE(FWindow->VideoPanel->cursor().shape(), Qt::PointingHandCursor);
    }

    // Learning writes the media position, the grid's row and the key code; Escape and media
    // keys are learned too (their codes), keys without a code are not.
    void learning() {
        TFixedMedia media;
        FWindow->SetMediaTransport(&media);
        FWindow->LearnCaptiontiming1->trigger();
        QVERIFY(FWindow->Captioning().LearnCaptionTiming);
        media.Position = 65007;
        FGridRow = 12;
        QTest::keyClick(FWindow.get(), Qt::Key_Right);
        media.Position = 70000;
        PressKey(FWindow.get(), Qt::Key_MediaStop);
        const TCaptionTimingList& list = FWindow->Captioning().List();
        QCOMPARE(list.RowCount(), 4);
        QCOMPARE(list.Rows()[1], (QStringList{"65.7", "12", "39"}));
        QCOMPARE(list.Rows()[2], (QStringList{"70.0", "12", "178"}));
        // The timing window shows the list and follows it.
        FWindow->ShowCaptionTimingWindow1->trigger();
        QVERIFY(FWindow->CaptionTiming()->isVisible());
        QVERIFY(FWindow->ShowCaptionTimingWindow1->isChecked());
        QTableView* grid = FWindow->CaptionTiming()->CaptionTimingStringGrid;
        QCOMPARE(grid->model()->rowCount(), 4);
        QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("65.7"));
        QCOMPARE(grid->columnWidth(0), 64);
        QCOMPARE(grid->columnWidth(1), 149);
        QCOMPARE(grid->columnWidth(2), 289);
        QCOMPARE(grid->rowHeight(1), 24);
        media.Position = 71000;
        QTest::keyClick(FWindow.get(), Qt::Key_Left);
        QCOMPARE(grid->model()->rowCount(), 5);
        QCOMPARE(grid->model()->index(3, 2).data().toString(), QStringLiteral("37"));
        FWindow->ShowCaptionTimingWindow1->trigger();
        QVERIFY(!FWindow->CaptionTiming()->isVisible());
        QVERIFY(!FWindow->ShowCaptionTimingWindow1->isChecked());
        FWindow->SetMediaTransport(nullptr);
    }

    // Auto captioning replays through the window's timer on the manual clock: the row is
    // selected and the key delivered as a replayed key; a row the script lacks is skipped.
    void autoCaptioning() {
        TFixedMedia media;
        FWindow->SetMediaTransport(&media);
        FWindow->Captioning().List().Replace(
            {TCaptionTimingList::TitleRow(), {"1.0", "3", "39"}, {"1.500", "200", "39"}, {"2.0", "4", "32"}});
        FWindow->EnableAutoCaptioning1->trigger();
        media.Playing = true;
        media.Position = 999;
        FClock.Advance(100);
        FWindow->AutoCaptionTimer()->Poll();
        QVERIFY(FKeys.isEmpty());
        media.Position = 2000;
        FClock.Advance(100);
        FWindow->AutoCaptionTimer()->Poll();
        const QList<TKeySent> expected{{Qt::Key_Right, true}, {Qt::Key_Space, true}};
        QCOMPARE(FKeys, expected);
        QCOMPARE(FGridRow, 4);
        FWindow->SetMediaTransport(nullptr);
    }

    // The overlay dragged by its bottom edge to 30 pixels high stays 50 high; dragged from its
    // middle it moves; the panel resizes from its top right corner.
    void dragAndResize() {
        TCaptionImage* overlay = FWindow->CaptionImage;
        overlay->setGeometry(50, 300, 640, 105);
        FClock.Advance(1000);
        Mouse(overlay, QEvent::MouseButtonPress, QPoint(320, 100));
        Mouse(overlay, QEvent::MouseMove, QPoint(320, 60));
        QCOMPARE(overlay->geometry(), QRect(50, 300, 640, 65));
        Mouse(overlay, QEvent::MouseMove, QPoint(320, 30));
        QCOMPARE(overlay->geometry(), QRect(50, 300, 640, 50));
        Mouse(overlay, QEvent::MouseButtonRelease, QPoint(320, 30));
        // After the release moves do nothing.
        Mouse(overlay, QEvent::MouseMove, QPoint(320, 10));
        QCOMPARE(overlay->geometry(), QRect(50, 300, 640, 50));
        // From the middle: a move.
        Mouse(overlay, QEvent::MouseButtonPress, QPoint(300, 25));
        Mouse(overlay, QEvent::MouseMove, QPoint(310, 5));
        QCOMPARE(overlay->geometry(), QRect(60, 280, 640, 50));
        Mouse(overlay, QEvent::MouseButtonRelease, QPoint(310, 5));

        TVideoPanel* panel = FWindow->VideoPanel;
        panel->setGeometry(10, 20, 400, 300);
        const QPoint grab(395, 5);
        Mouse(panel, QEvent::MouseButtonPress, grab);
        Mouse(panel, QEvent::MouseMove, grab + QPoint(20, -10));
        QCOMPARE(panel->geometry(), QRect(10, 10, 420, 310));
        // Leaving the control ends the grab.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(panel, &leave);
        Mouse(panel, QEvent::MouseMove, QPoint(300, 5));
        QCOMPARE(panel->geometry(), QRect(10, 10, 420, 310));
    }

    // A double click on the panel opens the media dialog and does not start a drag: a press
    // within 499 ms of it grabs nothing; a later one does. On the overlay it opens a script.
    void doubleClick() {
        TVideoPanel* panel = FWindow->VideoPanel;
        panel->setGeometry(10, 20, 400, 300);
        Mouse(panel, QEvent::MouseButtonDblClick, QPoint(200, 150));
        QCOMPARE(FOpenAsked, QStringList{"Open media file"});
        FClock.Advance(499);
        Mouse(panel, QEvent::MouseButtonPress, QPoint(200, 150));
        Mouse(panel, QEvent::MouseMove, QPoint(230, 150));
        QCOMPARE(panel->geometry(), QRect(10, 20, 400, 300));
        Mouse(panel, QEvent::MouseButtonRelease, QPoint(230, 150));
        FClock.Advance(1);
        Mouse(panel, QEvent::MouseButtonPress, QPoint(200, 150));
        Mouse(panel, QEvent::MouseMove, QPoint(230, 150));
        QCOMPARE(panel->geometry(), QRect(40, 20, 400, 300));
        Mouse(panel, QEvent::MouseButtonRelease, QPoint(230, 150));

        Mouse(FWindow->CaptionImage, QEvent::MouseButtonDblClick, QPoint(10, 10));
        QCOMPARE(FScriptOpened, 1);
    }

    // Hovering over the overlay marks its left edge white.
    void hoverMark() {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(FWindow->CaptionImage, &enter);
        const QImage& b = FWindow->CaptionImage->Bitmap();
        QCOMPARE(b.size(), QSize(352, 64));
        QCOMPARE(b.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(b.pixelColor(0, 63), QColor(Qt::white));
        QCOMPARE(b.pixelColor(1, 30), QColor(Qt::black));
    }

    // Maximised means full screen without the menu; Escape brings the window back with it.
    void fullScreen() {
        QVERIFY(FWindow->menuBar()->isVisible());
        FWindow->setWindowState(Qt::WindowMaximized);
        QTRY_VERIFY(FWindow->windowState() & Qt::WindowFullScreen);
        QVERIFY(!FWindow->menuBar()->isVisible());
        QTest::keyClick(FWindow.get(), Qt::Key_Escape);
        QTRY_VERIFY(!(FWindow->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized)));
        QVERIFY(FWindow->menuBar()->isVisible());
        QVERIFY(FKeys.isEmpty());
    }

    // Save and load through the window; a file that cannot be read leaves the list as it was.
    void timingFiles() {
        TCaptionTimingList& list = FWindow->Captioning().List();
        list.AddEntry(65007, 12, 39);
        list.AddEntry(70500, 13, 39);
        const QString path = FDir.filePath("run.ctf");
        QVERIFY(FWindow->SaveCaptionTimingFile(path));
        const CaptionTimingFile::TRows saved = list.Rows();
        list.Replace({});
        QVERIFY(FWindow->LoadCaptionTimingFile(path));
        QCOMPARE(list.Rows(), saved);

        QFile hostile(FDir.filePath("hostile.ctf"));
        QVERIFY(hostile.open(QIODevice::WriteOnly));
        hostile.write(QByteArray(CaptionTimingFile::kMaxRows + 1, '\x01'));
        hostile.close();
        QVERIFY(!FWindow->LoadCaptionTimingFile(hostile.fileName()));
        QVERIFY(!FWindow->LoadCaptionTimingFile(FDir.filePath("missing.ctf")));
        QVERIFY(!FWindow->SaveCaptionTimingFile(FDir.filePath("no/such/folder/x.ctf")));
        QCOMPARE(list.Rows(), saved);
    }

    // Showing the window again clears the overlay to black 352 x 64; hiding keeps the media.
    void showAgain() {
        QImage sign(352, 64, QImage::Format_RGB32);
        sign.fill(qRgb(255, 255, 0));
        FWindow->CopySignImage(sign);
        FWindow->CloseMediaCaptionWindow1->trigger();
        QVERIFY(!FWindow->isVisible());
        FWindow->show();
        QCOMPARE(FWindow->CaptionImage->Bitmap().pixelColor(100, 30), QColor(Qt::black));
    }
};

QTEST_MAIN(TstVideoCap)
#include "tst_videocap.moc"
