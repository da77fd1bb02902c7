#pragma once
// TVideoCaption: the video caption window. It plays a media file in its panel and lays a live
// copy of the sign mimic over it, so that a recorded performance can be captioned, rehearsed or
// shown with open captions. Keys typed here go to the main window's caption grid; media keys
// act on the player. The window can learn at which media position each key was pressed on
// which grid row and replay those keys while the media plays (TVideoCaptioning); the learned
// list shows in TCaptionTimingForm and is saved to and loaded from .ctf files.
//
// The panel and the overlay are dragged and resized with the mouse by the zone where the
// button went down (VideoZones). Maximising the window makes it full screen without border or
// menu; Escape brings it back. What the window asks of the rest of the program (the grid's
// row, delivering a key, file dialogs, messages) goes through the hooks below.

#include "media/VideoCaptioning.h"

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QMediaPlayer>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QPushButton;
class QSlider;
class QVideoSink;
class TClock;
class TClockTimer;
class TCaptionTimingForm;

// The panel the media is shown in: the newest video frame, scaled to fit its client area, or
// its caption while nothing is shown.
class TVideoPanel final : public QWidget {
    Q_OBJECT
public:
    explicit TVideoPanel(QWidget* parent = nullptr);
    void SetFrame(const QImage& frame);
    const QImage& Frame() const { return FFrame; }
    void ClearFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FFrame;
};

// The caption overlay: a 352 x 64 bitmap stretched to the control.
class TCaptionImage final : public QWidget {
    Q_OBJECT
public:
    explicit TCaptionImage(QWidget* parent = nullptr);
    // Copies Sign (352 x 64) into the bitmap at (0, 0).
    void CopySignImage(const QImage& sign);
    // A black 352 x 64 bitmap.
    void ResetBitmap();
    QImage& Bitmap() { return FBitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FBitmap;
};

class TVideoCaption final : public QMainWindow {
    Q_OBJECT
public:
    // Clock: the double-click time and the auto-captioning timer; RealTimers: the timer wakes
    // itself (false in tests that step a manual clock and call AutoCaptionTimer()->Poll()).
    TVideoCaption(const TClock& clock, bool realTimers, QWidget* parent = nullptr);
    ~TVideoCaption() override;

    // What the window needs from the main window.
    std::function<int()> SelectedGridRow;
    // Selects script row Row in the grid; false when the script has no such row.
    std::function<bool(int row)> SelectGridRow;
    // Replayed: the key comes from auto captioning, not from the operator.
    std::function<void(Qt::Key key, Qt::KeyboardModifiers modifiers, bool replayed)> DeliverKeyToGrid;
    std::function<void()> OpenScript;
    // Dialogs and messages (tests answer them); empty hooks use the real dialogs.
    std::function<QString(const QString& title, const QString& filter)> AskOpenFile;
    std::function<QString(const QString& title, const QString& filter, const QString& suffix)> AskSaveFile;
    std::function<void(const QString& text)> ShowMessage;
    std::function<std::optional<QColor>(const QColor& initial)> ChooseColour;

    TVideoCaptioning& Captioning() { return FCaptioning; }
    TCaptionTimingForm* CaptionTiming() { return FTimingForm; }
    QMediaPlayer* Player() { return MediaPlayer1; }
    TClockTimer* AutoCaptionTimer() { return FAutoCaptionTimer; }
    // Where auto captioning and learning read the media position (the player by default).
    void SetMediaTransport(TMediaTransport* transport);

    // Menu commands and buttons.
    void Openmediafile1Click();
    // Opens Path (false when it could not be opened; the message is shown).
    bool OpenMedia(const QString& path);
    void OpenCaptionTimingFile1Click();
    void SaveCaptionTimingFile1Click();
    bool LoadCaptionTimingFile(const QString& path);
    bool SaveCaptionTimingFile(const QString& path);
    void ShowCaptionTimingWindow1Click();
    void CloseMediaCaptionWindow1Click();
    void PlayClick();
    void PauseClick();
    void StopClick();
    void MediaPlay();
    void MediaStop();
    void JvTrackBar1MouseUp();
    void AutoCaptionTimerTimer();
    // The mimic's sign image after a roll step.
    void CopySignImage(const QImage& sign);
    // The keys of the window and its controls.
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool MediaLoaded() const;
    bool ControlsVisible() const;

    TVideoPanel* VideoPanel = nullptr;
    TCaptionImage* CaptionImage = nullptr;
    QMediaPlayer* MediaPlayer1 = nullptr;
    QWidget* PlayerBar = nullptr;
    QPushButton* PlayButton = nullptr;
    QPushButton* PauseButton = nullptr;
    QPushButton* StopButton = nullptr;
    QSlider* JvTrackBar1 = nullptr;
    QAction* Openmediafile1 = nullptr;
    QAction* OpenCaptionTimingFile1 = nullptr;
    QAction* SaveCaptionTimingFile1 = nullptr;
    QAction* CloseMediaCaptionWindow1 = nullptr;
    QAction* LearnCaptiontiming1 = nullptr;
    QAction* EnableAutoCaptioning1 = nullptr;
    QAction* ShowCaptionTimingWindow1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class TPlayerTransport;
    void BuildMenus();
    void LayOutPlayerBar();
    void FormShow();
    void FormResize();
    void FormMouseMove(QWidget* over);
    void FormDblClick();
    void SetControlsVisible(bool visible);
    void Message(const QString& text);
    QString OpenFileName(const QString& title, const QString& filter);
    QString SaveFileName(const QString& title, const QString& filter, const QString& suffix);
    bool ControlMouse(QWidget* control, QEvent* event);
    void StepPlayer(int direction);

    const TClock& FClock;
    TVideoCaptioning FCaptioning;
    TCaptionTimingForm* FTimingForm = nullptr;
    QVideoSink* FSink = nullptr;
    std::unique_ptr<TPlayerTransport> FPlayerTransport;
    TMediaTransport* FTransport = nullptr;
    TClockTimer* FAutoCaptionTimer = nullptr;
    QWidget* FBackground = nullptr;
    QColor FBackgroundColour = Qt::black;
    bool FLaidOut = false;
    bool FMediaOpenFailed = false;
    // Drag state: the grabbed control, the grab point in its coordinates, the last double click.
    QPointer<QWidget> FGrabbed;
    QPoint FGrab;
    qint64 FLastDblClickMs = -1000000;
};
