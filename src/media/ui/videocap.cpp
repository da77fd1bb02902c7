/*
 * Implements the video caption window: a media player that draws frames into a panel, a caption
 * overlay image, a player bar, and menus for media and caption timing files. Keys and mouse events
 * arrive through one application-wide event filter. Keys go to FormKeyDown, which may learn them
 * into the timing list before acting on them or passing them to the grid. Mouse events on the
 * panel and overlay drag, resize or open files. A 100 ms timer replays learned keys using
 * FTransport, which is the player unless SetMediaTransport substitutes another. Dialogs and grid
 * actions go through optional callbacks, with built-in dialogs as the fallback.
 */
#include "media/ui/videocap.h"

#include "cues/OscCodec.h"
#include "media/VideoZones.h"
#include "media/ui/CaptionTimingForm.h"
#include "support/ClockTimer.h"
#include "support/Log.h"
#include "support/ui/ShowMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QAudioOutput>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSlider>
#include <QUrl>

#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <limits>

namespace {
// Size of the overlay bitmap in pixels; the overlay widget is 640 x 105, so painting scales the
// bitmap.
constexpr int kSignWidth = 352;
constexpr int kSignHeight = 64;
// Height of the player bar along the bottom of the window, also subtracted when laying out the
// panel and overlay.
constexpr int kBarHeight = 34;
// A press within this many milliseconds after a double click does not start a drag.
constexpr int kDoubleClickGuardMs = 499;
} // namespace

// ---- the panel and the overlay --------------------------------------------------------------

TVideoPanel::TVideoPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VideoPanel"));
    setMouseTracking(true);
    // paintEvent covers every pixel, with a black fill and then the frame, so Qt need not clear
    // the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Each frame replaces the previous image and schedules a repaint; nothing is queued.
void TVideoPanel::SetFrame(const QImage& frame) {
    FFrame = frame;
    update();
}

void TVideoPanel::ClearFrame() {
    FFrame = QImage();
    update();
}

void TVideoPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (FFrame.isNull()) {
        p.setPen(Qt::gray);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Double click to load media file"));
        return;
    }
    // The whole frame in the client area, its shape kept.
    const QSize fitted = FFrame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, FFrame);
}

TCaptionImage::TCaptionImage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CaptionImage"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    ResetBitmap();
}

void TCaptionImage::ResetBitmap() {
    // A fresh black 352 x 64 bitmap, which also clears the white hover line drawn on Enter.
    FBitmap = QImage(kSignWidth, kSignHeight, QImage::Format_RGB32);
    FBitmap.fill(Qt::black);
    update();
}

void TCaptionImage::CopySignImage(const QImage& sign) {
    QPainter p(&FBitmap);
    // Source mode copies the sign's pixels as they are instead of blending them. A larger sign is
    // clipped, and a smaller one leaves the rest of the old picture.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, sign.convertToFormat(QImage::Format_RGB32));
    p.end();
    update();
}

void TCaptionImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The bitmap is stretched to the widget's size, so resizing the overlay scales the sign.
    p.drawImage(rect(), FBitmap);
}

// ---- the player as auto captioning sees it -------------------------------------------------

class TVideoCaption::TPlayerTransport final : public TMediaTransport {
public:
    explicit TPlayerTransport(const QMediaPlayer& player) : FPlayer(player) {}
    // Paused and stopped both count as not playing, so replay halts on pause.
    bool IsPlaying() const override { return FPlayer.playbackState() == QMediaPlayer::PlayingState; }
    qint64 PositionMs() const override { return FPlayer.position(); }

private:
    const QMediaPlayer& FPlayer;
};

// ---- the window ------------------------------------------------------------------------------

TVideoCaption::TVideoCaption(const TClock& clock, bool realTimers, QWidget* parent)
    : QMainWindow(parent, Qt::Window), FClock(clock) {
    setObjectName(QStringLiteral("VideoCaption"));
    setWindowTitle(QStringLiteral("VideoCaption"));
    resize(800, 600);

    FBackground = new QWidget(this);
    FBackground->setObjectName(QStringLiteral("VideoBackground"));
    FBackground->setAutoFillBackground(true);
    FBackground->setMouseTracking(true);
    setCentralWidget(FBackground);
    {
        QPalette pal = FBackground->palette();
        // The colour comes from FBackgroundColour, which a double click on the background changes.
        pal.setColor(QPalette::Window, FBackgroundColour);
        FBackground->setPalette(pal);
    }

    VideoPanel = new TVideoPanel(FBackground);
    CaptionImage = new TCaptionImage(FBackground);
    CaptionImage->resize(640, 105);
    // raise() puts the overlay, and later the bar, above the panel, which was created first.
    CaptionImage->raise();

    PlayerBar = new QWidget(FBackground);
    PlayerBar->setObjectName(QStringLiteral("PlayerBar"));
    PlayerBar->setAutoFillBackground(true);
    PlayerBar->setMouseTracking(true);
    auto* bar = new QHBoxLayout(PlayerBar);
    bar->setContentsMargins(4, 2, 4, 2);
    PlayButton = new QPushButton(QStringLiteral("Play"), PlayerBar);
    PauseButton = new QPushButton(QStringLiteral("Pause"), PlayerBar);
    StopButton = new QPushButton(QStringLiteral("Stop"), PlayerBar);
    JvTrackBar1 = new QSlider(Qt::Horizontal, PlayerBar);
    JvTrackBar1->setObjectName(QStringLiteral("JvTrackBar1"));
    // The range stays empty until the player reports a duration.
    JvTrackBar1->setRange(0, 0);
    for (QWidget* w : {static_cast<QWidget*>(PlayButton), static_cast<QWidget*>(PauseButton),
                       static_cast<QWidget*>(StopButton), static_cast<QWidget*>(JvTrackBar1)}) {
        // The keyboard stays with the window: its keys go to the caption grid.
        w->setFocusPolicy(Qt::NoFocus);
        w->setMouseTracking(true);
        // Stretch 1 gives the slider all the spare width.
        bar->addWidget(w, w == JvTrackBar1 ? 1 : 0);
    }
    PlayerBar->raise();
    connect(PlayButton, &QPushButton::clicked, this, &TVideoCaption::PlayClick);
    connect(PauseButton, &QPushButton::clicked, this, &TVideoCaption::PauseClick);
    connect(StopButton, &QPushButton::clicked, this, &TVideoCaption::StopClick);

    MediaPlayer1 = new QMediaPlayer(this);
    // The recording's sound plays on the default output.
    MediaPlayer1->setAudioOutput(new QAudioOutput(MediaPlayer1));
    FSink = new QVideoSink(this);
    MediaPlayer1->setVideoSink(FSink);
    connect(FSink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        // Invalid frames are ignored, so the last picture stays until ClearFrame removes it.
        if (frame.isValid()) VideoPanel->SetFrame(frame.toImage());
    });
    connect(MediaPlayer1, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        // QSlider works in int, so longer durations are clamped; about 24.8 days of media fit.
        JvTrackBar1->setRange(0, int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    });
    connect(MediaPlayer1, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        // While the user holds the slider, position updates are skipped so they do not fight the
        // drag. The blocker keeps setValue from emitting the slider's own signals.
        if (JvTrackBar1->isSliderDown()) return;
        const QSignalBlocker block(JvTrackBar1);
        JvTrackBar1->setValue(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    });
    auto invalid = [this] {
        // errorOccurred and InvalidMedia can both report one bad file. The flag shows the message
        // once, until OpenMedia clears it.
        if (FMediaOpenFailed) return;
        FMediaOpenFailed = true;
        LogFileAdd(QStringLiteral("Openmediafile1Click"), MediaPlayer1->errorString());
        VideoPanel->ClearFrame();
        Message(QStringLiteral("Not a valid Media File"));
    };
    connect(MediaPlayer1, &QMediaPlayer::errorOccurred, this,
            [invalid](QMediaPlayer::Error error, const QString&) {
                if (error != QMediaPlayer::NoError) invalid();
            });
    connect(MediaPlayer1, &QMediaPlayer::mediaStatusChanged, this,
            [invalid](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::InvalidMedia) invalid();
            });

    FPlayerTransport = std::make_unique<TPlayerTransport>(*MediaPlayer1);
    // FTransport does not own its object. FPlayerTransport keeps the default transport alive, so
    // SetMediaTransport(nullptr) can return to it.
    FTransport = FPlayerTransport.get();

    FTimingForm = new TCaptionTimingForm(FCaptioning.List(), this);
    FTimingForm->hide();

    BuildMenus();
    // BuildMenus must run first, because it creates ShowCaptionTimingWindow1, the receiver of this
    // connection.
    connect(FTimingForm, &TCaptionTimingForm::visibilityChanged, ShowCaptionTimingWindow1,
            &QAction::setChecked);

    FAutoCaptionTimer = new TClockTimer(clock, realTimers, this);
    connect(FAutoCaptionTimer, &TClockTimer::timeout, this, &TVideoCaption::AutoCaptionTimerTimer);
    // The timer runs for the window's lifetime, and each tick does nothing unless the transport
    // reports playing and auto captioning is on.
    FAutoCaptionTimer->Start(100, false);

    // The window sees every key of its controls first, and the mouse of its panel, overlay and
    // player (one filter on the application, so each event is seen once).
    qApp->installEventFilter(this);
}

TVideoCaption::~TVideoCaption() {
    qApp->removeEventFilter(this);
}

void TVideoCaption::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    Openmediafile1 = file->addAction(QStringLiteral("Open media file"));
    OpenCaptionTimingFile1 = file->addAction(QStringLiteral("Open Caption Timing File"));
    SaveCaptionTimingFile1 = file->addAction(QStringLiteral("Save Caption Timing File"));
    file->addSeparator();
    CloseMediaCaptionWindow1 = file->addAction(QStringLiteral("Close Media Caption Window"));
    QMenu* captioning = menuBar()->addMenu(QStringLiteral("&Captioning"));
    LearnCaptiontiming1 = captioning->addAction(QStringLiteral("Learn Caption timing"));
    LearnCaptiontiming1->setCheckable(true);
    EnableAutoCaptioning1 = captioning->addAction(QStringLiteral("Enable Auto Captioning"));
    EnableAutoCaptioning1->setCheckable(true);
    ShowCaptionTimingWindow1 = captioning->addAction(QStringLiteral("Show Caption Timing Window"));
    ShowCaptionTimingWindow1->setCheckable(true);

    connect(Openmediafile1, &QAction::triggered, this, &TVideoCaption::Openmediafile1Click);
    connect(OpenCaptionTimingFile1, &QAction::triggered, this, &TVideoCaption::OpenCaptionTimingFile1Click);
    connect(SaveCaptionTimingFile1, &QAction::triggered, this, &TVideoCaption::SaveCaptionTimingFile1Click);
    connect(CloseMediaCaptionWindow1, &QAction::triggered, this,
            &TVideoCaption::CloseMediaCaptionWindow1Click);
    // Learning and auto captioning are independent flags on FCaptioning and can both be on at
    // once.
    connect(LearnCaptiontiming1, &QAction::toggled, this,
            [this](bool on) { FCaptioning.LearnCaptionTiming = on; });
    connect(EnableAutoCaptioning1, &QAction::toggled, this,
            [this](bool on) { FCaptioning.EnableAutoCaptioning = on; });
    // The check mark follows the window (set by its visibility), not the click.
    connect(ShowCaptionTimingWindow1, &QAction::triggered, this,
            &TVideoCaption::ShowCaptionTimingWindow1Click);
}

void TVideoCaption::SetMediaTransport(TMediaTransport* transport) {
    // A null transport restores the player's own transport.
    FTransport = transport ? transport : FPlayerTransport.get();
}

// ---- dialogs and messages ----------------------------------------------------------------------

void TVideoCaption::Message(const QString& text) {
    LogFileAdd(QStringLiteral("VideoCaption message"), text);
    // When ShowMessage is set it replaces the non-blocking box; the text is logged either way.
    if (ShowMessage)
        ShowMessage(text);
    else
        ShowNonBlockingMessage(this, text);
}

QString TVideoCaption::OpenFileName(const QString& title, const QString& filter) {
    // When AskOpenFile is set it replaces the dialog, and an empty result means cancel for both.
    if (AskOpenFile) return AskOpenFile(title, filter);
    return QFileDialog::getOpenFileName(this, title, QString(), filter);
}

QString TVideoCaption::SaveFileName(const QString& title, const QString& filter, const QString& suffix) {
    if (AskSaveFile) return AskSaveFile(title, filter, suffix);
    QFileDialog dialog(this, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    // A rejected dialog gives an empty name, which the callers treat as cancel.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

// ---- media -------------------------------------------------------------------------------------

void TVideoCaption::Openmediafile1Click() {
    LogFileAdd(QStringLiteral("Openmediafile1Click"));
    const QString path = OpenFileName(QStringLiteral("Open media file"),
                                      QStringLiteral("Audio Video Files (*.avi);;All Files (*)"));
    if (!path.isEmpty()) OpenMedia(path);
}

bool TVideoCaption::OpenMedia(const QString& path) {
    LogFileAdd(QStringLiteral("OpenMedia"), path);
    // The current media is closed first.
    MediaPlayer1->stop();
    MediaPlayer1->setSource(QUrl());
    VideoPanel->ClearFrame();
    JvTrackBar1->setRange(0, 0);
    // The flag is reset before the check, so errors from the new source can show their message
    // again.
    FMediaOpenFailed = false;
    const QFileInfo info(path);
    // Only a missing or unreadable file is caught here. A file that is not valid media is reported
    // later, through the player's signals and invalid.
    if (!info.isFile() || !info.isReadable()) {
        FMediaOpenFailed = true;
        Message(QStringLiteral("Not a valid Media File"));
        return false;
    }
    MediaPlayer1->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    MediaPlayer1->setPosition(0);
    // The bar's range follows the media length once the player knows it.
    JvTrackBar1->setRange(
        0, int(std::clamp<qint64>(MediaPlayer1->duration(), 0, std::numeric_limits<int>::max())));
    JvTrackBar1->setValue(0);
    return true;
}

bool TVideoCaption::MediaLoaded() const {
    if (MediaPlayer1->source().isEmpty() || FMediaOpenFailed) return false;
    const QMediaPlayer::MediaStatus s = MediaPlayer1->mediaStatus();
    // Every status except NoMedia and InvalidMedia counts, including LoadingMedia and EndOfMedia.
    return s != QMediaPlayer::NoMedia && s != QMediaPlayer::InvalidMedia;
}

void TVideoCaption::MediaPlay() {
    LogFileAdd(QStringLiteral("MediaPlay"));
    // The replay goes back to row 1 before playing. If playback starts past some entries, the
    // first tick replays all of them at once.
    FCaptioning.MediaPlay();
    MediaPlayer1->play();
}

void TVideoCaption::MediaStop() {
    LogFileAdd(QStringLiteral("MediaStop"));
    MediaPlayer1->stop();
    // Rewinding to 0 after stopping makes the next MediaPlay start at the beginning.
    MediaPlayer1->setPosition(0);
}

void TVideoCaption::PlayClick() {
    if (!MediaLoaded()) {
        // With nothing loaded, Play first opens the file dialog and then plays only if the new
        // media counts as loaded straight away.
        Openmediafile1Click();
        if (!MediaLoaded()) return;
    }
    MediaPlay();
}

void TVideoCaption::PauseClick() {
    if (!MediaLoaded()) return;
    // Stopped media is left alone; only Play starts it.
    if (MediaPlayer1->playbackState() == QMediaPlayer::PlayingState)
        MediaPlayer1->pause();
    else if (MediaPlayer1->playbackState() == QMediaPlayer::PausedState)
        MediaPlayer1->play();
}

void TVideoCaption::StopClick() {
    MediaStop();
}

void TVideoCaption::StepPlayer(int direction) {
    // Next and previous track step a tenth of the media forward or back.
    if (!MediaLoaded()) return;
    const qint64 length = MediaPlayer1->duration();
    // For example, in a 60 s file at 55 s, next goes to min(61 s, 60 s) = 60 s, and at 3 s,
    // previous goes to 0.
    const qint64 to = std::clamp<qint64>(MediaPlayer1->position() + direction * (length / 10), 0, length);
    MediaPlayer1->setPosition(to);
}

void TVideoCaption::JvTrackBar1MouseUp() {
    if (!MediaLoaded()) return;
    LogFileAdd(QStringLiteral("JvTrackBar1MouseUp"), QString::number(JvTrackBar1->value()));
    // Releasing the slider always resumes playing, even from pause or stop, and unlike MediaPlay
    // it leaves the replay row where it was.
    MediaPlayer1->setPosition(JvTrackBar1->value());
    MediaPlayer1->play();
}

// ---- caption timing ---------------------------------------------------------------------------

void TVideoCaption::AutoCaptionTimerTimer() {
    // State and position come from FTransport, so a substituted transport drives the replay while
    // keys still reach the grid through these callbacks.
    FCaptioning.AutoCaptionTimerTimer(
        FTransport->IsPlaying(), FTransport->PositionMs(), [this](int row, int vk) {
            // A row the script does not have is skipped: its key would send whatever line is current.
            if (!SelectGridRow || !SelectGridRow(row)) {
                LogFileAdd(QStringLiteral("AutoCaptionTimerTimer"), QStringLiteral("no row %1").arg(row));
                return;
            }
            // A stored code outside one byte cannot be mapped back. It is dropped after its row
            // has already been selected.
            if (vk < 1 || vk > 0xFF) return;
            const Osc::TKeyPress k = Osc::KeyFromVirtualKey(quint8(vk));
            if (k.Key == Qt::Key_unknown || !DeliverKeyToGrid) return;
            // The third argument is true here and false for live keys in FormKeyDown, so the
            // receiver can tell replayed keys apart.
            DeliverKeyToGrid(k.Key, k.Modifiers, true);
        });
}

void TVideoCaption::OpenCaptionTimingFile1Click() {
    const QString path = OpenFileName(QStringLiteral("Open Caption Timing File"),
                                      QStringLiteral("Caption Timing Files (*.ctf)"));
    if (!path.isEmpty()) LoadCaptionTimingFile(path);
}

void TVideoCaption::SaveCaptionTimingFile1Click() {
    const QString path = SaveFileName(QStringLiteral("Save Caption Timing File"),
                                      QStringLiteral("Caption Timing Files (*.ctf)"), QStringLiteral("ctf"));
    if (!path.isEmpty()) SaveCaptionTimingFile(path);
}

bool TVideoCaption::LoadCaptionTimingFile(const QString& path) {
    LogFileAdd(QStringLiteral("OpenCaptionTimingFile1Click"), path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ApplicationEvents1Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
        return false;
    }
    // The size is checked before reading, and the read is still capped one byte past the limit, so
    // Read refuses a file that has grown in the meantime.
    if (f.size() > CaptionTimingFile::kMaxFileBytes) {
        ApplicationEvents1Exception(QStringLiteral("Caption timing file \"%1\" is too large").arg(path));
        return false;
    }
    const QByteArray bytes = f.read(CaptionTimingFile::kMaxFileBytes + 1);
    CaptionTimingFile::TReadResult r = CaptionTimingFile::Read(bytes);
    if (!r.Rows) {
        ApplicationEvents1Exception(QStringLiteral("Caption timing file \"%1\": %2").arg(path, r.Error));
        return false;
    }
    // Replace emits reset, which the timing window's model follows.
    FCaptioning.List().Replace(std::move(*r.Rows));
    return true;
}

bool TVideoCaption::SaveCaptionTimingFile(const QString& path) {
    LogFileAdd(QStringLiteral("SaveCaptionTimingFile1Click"), path);
    QSaveFile f(path);
    // QSaveFile replaces the target only on commit, so a failed save keeps the old file. Because
    // of short-circuit evaluation, commit is attempted only after a successful write.
    if (!f.open(QIODevice::WriteOnly) || f.write(CaptionTimingFile::Write(FCaptioning.List().Rows())) < 0 ||
        !f.commit()) {
        ApplicationEvents1Exception(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path, f.errorString()));
        return false;
    }
    return true;
}

void TVideoCaption::ShowCaptionTimingWindow1Click() {
    FTimingForm->setVisible(!FTimingForm->isVisible());
    // The check mark is set from the result, and visibilityChanged also sets it.
    ShowCaptionTimingWindow1->setChecked(FTimingForm->isVisible());
}

void TVideoCaption::CloseMediaCaptionWindow1Click() {
    // hide() sends no close event, so unlike closing the window this does not stop the media.
    hide();
}

void TVideoCaption::CopySignImage(const QImage& sign) {
    CaptionImage->CopySignImage(sign);
}

// ---- keys ---------------------------------------------------------------------------------------

void TVideoCaption::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Any key hides the player bar and the cursor, and the next mouse move shows them again.
    SetControlsVisible(false);
    // Without a SelectedGridRow callback, the key is learned against grid row 0.
    const int gridRow = SelectedGridRow ? SelectedGridRow() : 0;
    // Learning comes before the action, so media keys and Escape are learned too.
    FCaptioning.LearnKey(FTransport->PositionMs(), gridRow, key, modifiers);
    switch (VideoKeys::KeyAction(key)) {
    case VideoKeys::TKeyAction::LeaveFullScreen:
        // Escape only leaves maximised or full-screen state; otherwise it does nothing.
        if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) showNormal();
        return;
    case VideoKeys::TKeyAction::NextTrack:
        StepPlayer(1);
        return;
    case VideoKeys::TKeyAction::PreviousTrack:
        StepPlayer(-1);
        return;
    case VideoKeys::TKeyAction::Stop:
        MediaStop();
        return;
    case VideoKeys::TKeyAction::PlayPause:
        if (!MediaLoaded()) {
            Message(QStringLiteral("Media player not ready"));
        } else if (MediaPlayer1->playbackState() == QMediaPlayer::PlayingState) {
            MediaPlayer1->pause();
        } else if (MediaPlayer1->playbackState() == QMediaPlayer::PausedState) {
            MediaPlayer1->play();
        } else {
            // A stopped player goes through MediaPlay, which restarts the replay from the first
            // entry; pausing and resuming do not.
            MediaPlay();
        }
        return;
    case VideoKeys::TKeyAction::ToGrid:
        if (DeliverKeyToGrid) DeliverKeyToGrid(Qt::Key(key), modifiers, false);
        return;
    }
}

// ---- mouse, showing and sizing --------------------------------------------------------------

bool TVideoCaption::ControlsVisible() const {
    // isVisibleTo(this) tells whether the bar would show, whether or not the window itself is
    // shown.
    return PlayerBar->isVisibleTo(const_cast<TVideoCaption*>(this));
}

void TVideoCaption::SetControlsVisible(bool visible) {
    PlayerBar->setVisible(visible);
    const Qt::CursorShape hand = visible ? Qt::PointingHandCursor : Qt::BlankCursor;
    VideoPanel->setCursor(hand);
    CaptionImage->setCursor(hand);
    PlayerBar->setCursor(hand);
    // While the controls are shown, the background gets the arrow cursor rather than the hand.
    FBackground->setCursor(visible ? Qt::ArrowCursor : Qt::BlankCursor);
}

void TVideoCaption::FormMouseMove(QWidget*) {
    // This also restores the cursor when the bar is visible but the cursor is still blank.
    if (!ControlsVisible() || FBackground->cursor().shape() == Qt::BlankCursor) SetControlsVisible(true);
}

void TVideoCaption::FormDblClick() {
    LogFileAdd(QStringLiteral("FormDblClick"));
    std::optional<QColor> colour;
    if (ChooseColour) {
        // The callback gives no value for a cancel, while the dialog gives an invalid colour.
        colour = ChooseColour(FBackgroundColour);
    } else {
        const QColor c = QColorDialog::getColor(FBackgroundColour, this);
        if (c.isValid()) colour = c;
    }
    if (!colour) return;
    FBackgroundColour = *colour;
    QPalette pal = FBackground->palette();
    pal.setColor(QPalette::Window, FBackgroundColour);
    FBackground->setPalette(pal);
}

bool TVideoCaption::ControlMouse(QWidget* control, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // Presses within kDoubleClickGuardMs after this time do not grab, and any grab in progress
        // is dropped.
        FLastDblClickMs = FClock.NowMs();
        FGrabbed = nullptr;
        if (control == VideoPanel) {
            LogFileAdd(QStringLiteral("VideoPanelDblClick"));
            Openmediafile1Click();
        } else {
            LogFileAdd(QStringLiteral("CaptionImageDblClick"));
            if (OpenScript) OpenScript();
        }
        // Returning true consumes the event, so the panel and overlay never get their clicks,
        // presses, moves and releases themselves.
        return true;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && FClock.NowMs() - FLastDblClickMs > kDoubleClickGuardMs) {
            FGrabbed = control;
            // The grab point is in the control's own coordinates, as VideoZones expects.
            FGrab = e->position().toPoint();
        }
        return true;
    }
    case QEvent::MouseMove: {
        FormMouseMove(control);
        // A move without a grab on this control only shows the controls.
        if (FGrabbed != control) return true;
        auto* e = static_cast<QMouseEvent*>(event);
        const VideoZones::TDragStep step =
            VideoZones::DragMove(control->geometry(), FGrab, e->position().toPoint());
        control->setGeometry(step.Geometry);
        FGrab = step.Grab;
        return true;
    }
    case QEvent::MouseButtonRelease:
        FGrabbed = nullptr;
        return true;
    case QEvent::Leave:
        if (FGrabbed == control) FGrabbed = nullptr;
        // Leave and Enter return false, so the control still receives them.
        return false;
    case QEvent::Enter:
        if (control == CaptionImage) {
            // A hover mark: a white line down the overlay's left edge.
            QImage& bitmap = CaptionImage->Bitmap();
            // The mark is drawn into the bitmap itself, so it stays until ResetBitmap runs or a
            // copied sign covers column 0.
            for (int y = 0; y < bitmap.height(); ++y)
                bitmap.setPixel(0, y, qRgb(255, 255, 255));
            CaptionImage->update();
        }
        return false;
    default:
        return false;
    }
}

bool TVideoCaption::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Keys for other windows, such as the timing window or dialogs, are left alone.
        if (!widget || widget->window() != this) return false;
        // Each key once, when it reaches the widget it is meant for.
        QWidget* focus = QApplication::focusWidget();
        // An ignored key is passed on to parent widgets, and the filter sees it again each time.
        // Taking it only at the focus widget, or at the window when nothing has focus, handles
        // each key once.
        if (focus ? widget != focus : widget != this) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        FormKeyDown(key->key(), key->modifiers());
        // The key is consumed, so the focused control never sees it.
        return true;
    }
    if (watched == VideoPanel || watched == CaptionImage)
        return ControlMouse(static_cast<QWidget*>(watched), event);
    if (event->type() == QEvent::MouseMove &&
        (watched == FBackground || watched == PlayerBar ||
         (qobject_cast<QWidget*>(watched) && static_cast<QWidget*>(watched)->parentWidget() == PlayerBar)))
        FormMouseMove(static_cast<QWidget*>(watched));
    if (watched == FBackground && event->type() == QEvent::MouseButtonDblClick) {
        FormDblClick();
        return true;
    }
    // Each resize repositions the bar. The panel and overlay are placed only at the first layout,
    // so later drags by the user are kept.
    if (watched == FBackground && event->type() == QEvent::Resize) LayOutPlayerBar();
    if (watched == JvTrackBar1 && event->type() == QEvent::MouseButtonRelease) {
        // After the bar has taken the release: seek to where it now stands and play.
        QMetaObject::invokeMethod(this, &TVideoCaption::JvTrackBar1MouseUp, Qt::QueuedConnection);
    }
    return false;
}

void TVideoCaption::LayOutPlayerBar() {
    const int w = FBackground->width();
    const int h = FBackground->height();
    // For example, an 800 x 577 background puts the bar at y 543, full width.
    PlayerBar->setGeometry(0, std::max(0, h - kBarHeight), w, kBarHeight);
    // Before the first real resize the size can be 0, so the first layout waits for a positive
    // width and height.
    if (!FLaidOut && w > 0 && h > 0) {
        // The first layout: the panel fills the window above the player, the overlay sits
        // near its bottom, centred.
        FLaidOut = true;
        VideoPanel->setGeometry(0, 0, w, std::max(VideoZones::kMinSize, h - kBarHeight));
        // For example, in an 800 x 577 background the overlay goes to x 80, y 577 - 34 - 105 - 8 =
        // 430.
        CaptionImage->setGeometry(std::max(0, (w - 640) / 2), std::max(0, h - kBarHeight - 105 - 8), 640,
                                  105);
    }
}

void TVideoCaption::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
}

void TVideoCaption::FormShow() {
    LogFileAdd(QStringLiteral("VideoCaption FormShow"));
    FGrabbed = nullptr;
    FGrab = QPoint();
    // Set one second in the past, beyond the 499 ms guard, so the first press after showing can
    // start a drag.
    FLastDblClickMs = FClock.NowMs() - 1000;
    // Each showing starts with a black overlay.
    CaptionImage->ResetBitmap();
    LayOutPlayerBar();
}

void TVideoCaption::closeEvent(QCloseEvent* event) {
    // The window is kept for the next showing; closing stops the media.
    LogFileAdd(QStringLiteral("VideoCaption FormClose"));
    MediaPlayer1->stop();
    QMainWindow::closeEvent(event);
}

void TVideoCaption::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Every window state change comes back here, including the one FormResize makes itself.
    if (event->type() == QEvent::WindowStateChange) FormResize();
}

void TVideoCaption::FormResize() {
    // Maximised means full screen: no border, no menu.
    const Qt::WindowStates s = windowState();
    if (s & Qt::WindowMaximized && !(s & Qt::WindowFullScreen)) {
        // Setting the state sends another WindowStateChange. In that call the state is full screen
        // without maximised, so the menu is hidden.
        setWindowState((s & ~Qt::WindowMaximized) | Qt::WindowFullScreen);
        return;
    }
    // Leaving full screen for normal or minimised state shows the menu again.
    menuBar()->setVisible(!(s & (Qt::WindowFullScreen | Qt::WindowMaximized)));
}
