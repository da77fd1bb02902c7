// TMainForm: start-up, window layout, settings and shutdown.
#include "app/MainForm.h"

#include "app/ModePicture.h"
#include "editor/ScriptCommands.h"
#include "editor/SpellChecker.h"
#include "editor/ui/CaptionEditors.h"
#include "editor/ui/CaptionGrid.h"
#include "media/ui/videocap.h"
#include "outputs/ui/OutputPortForm.h"
#include "render/ScriptSignView.h"
#include "show/Session.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

TMainForm::TMainForm(TSession& session, QString commandLineScript, std::unique_ptr<TUserPrompts> prompts,
                     QWidget* parent)
    : QMainWindow(parent), FSession(session),
      FPrompts(
          std::make_unique<TCueSafePrompts>(prompts ? std::move(prompts) : std::make_unique<TQtUserPrompts>(),
                                            [this] { return FCueDepth > 0; })),
      FCommandLineScript(std::move(commandLineScript)) {
    setObjectName(QStringLiteral("MainForm"));
    LogFileAdd(QStringLiteral("FormCreate"));
    // The window limits; the program is in show mode from the start (the session's flag).
    setMinimumWidth(801);
    LogFileAdd(QStringLiteral("FormCreate"), QStringLiteral("started"));

    BuildWindow();
    BuildShowControls();
    BuildMenus();
    BuildGridPopupMenu();
    BuildCommands();

    // The seven sign fonts, the first one selected and applied as a font change does.
    if (!FSession.LoadSignFonts())
        LogFileAdd(QStringLiteral("FormCreate"), QStringLiteral("sign fonts incomplete"));
    {
        const QSignalBlocker block(FontComboBox);
        FontComboBox->addItems(FSession.SignFonts().FontNames());
        FontComboBox->setCurrentIndex(0);
    }
    connect(FontComboBox, &QComboBox::currentIndexChanged, this, &TMainForm::FontComboBoxChange);
    CaptionGrid->SetIsStringTooWide(
        [this](const QString& caption) { return FSession.IsStringTooWide(caption); });
    // The cell editors. The sign preview follows the script's own change signals below, so the
    // editors need no preview hooks of their own.
    CaptionEditors = new TCaptionEditors(*CaptionGrid, *FCommands);
    CaptionEditors->Prompts = FPrompts.get();
    CaptionEditors->PromptParent = this;
    CaptionEditors->IsStringTooWide = [this](const QString& caption) { return FSession.IsStringTooWide(caption); };
    CaptionEditors->ShowGridPopup = [this](const QPoint& globalPos) {
        GridPopupMenuPopup(true);
        GridPopupMenu->popup(globalPos);
    };
    ConnectCommandsToEditors();
    ConnectSearch();
    FSession.Mimic().SetSignImageChanged([this] { SignImage->SetImage(FSession.Mimic().SignImage()); });
    SignImage->SetImage(FSession.Mimic().SignImage());
    // The edit-mode preview follows the current line and its caption.
    connect(&FSession.Script(), &CaptionScript::currentCellChanged, this, [this](int, int row) {
        if (!ShowMode()) ShowSign(row);
    });
    connect(&FSession.Script(), &CaptionScript::cellChanged, this, [this](int col, int row) {
        // The preview shows the current line and the lines above it (at most 64 on the sign).
        const int current = FSession.Script().CurrentRow();
        if (!ShowMode() && (col == CaptionScript::ColCaption || col == CaptionScript::ColJustification) &&
            row <= current && row > current - 64)
            ShowSign(current);
    });

    // Key preview: the window sees every key before the focused control.
    qApp->installEventFilter(this);

    // Settings, then a clean changed flag (loading them changes nothing in the script).
    FSession.LoadFromRegistry();
    ApplySettingsToWindow();
    FSession.Script().SetChanged(false);

    // The timed save and backup, every 15 minutes from start-up.
    Timer1.setInterval(900000);
    connect(&Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    Timer1.start();
    StartTimer.setInterval(100);
    StartTimer.setSingleShot(true);
    connect(&StartTimer, &QTimer::timeout, this, &TMainForm::StartTimerTimer);
    // The show timer: automatic run (with the show engine) and the mimic's roll-up.
    FSession.ShowTimer().Start(100);

    connect(&FSession.Document(), &TScriptDocument::currentScriptNameChanged, this,
            &TMainForm::UpdateCaption);
    connect(&FSession.Document(), &TScriptDocument::noticeRaised, this,
            [this](const QString& text) { FPrompts->ShowNonBlockingMessage(this, text); });

    // The output port dialog, made once and shown on demand.
    FOutputPorts = new TOutputPorts(FSession.Outputs(), FSession.Clock(), this);
    FOutputPorts->IsShowMode = [this] { return ShowMode(); };
    FOutputPorts->OpenScript = [this] { Open1Click(); };
    FOutputPorts->WidestCaption = [this] {
        return GetWidestCaption(FSession.SignFonts(), FSession.Script(),
                                FSession.SignFonts().CurrentFontName());
    };
    FOutputPorts->ScriptRowCount = [this] { return FSession.Script().RowCount(); };
    // What the outputs say on their own is shown without taking the keyboard.
    connect(&FSession.Outputs(), &TOutputs::Message, this,
            [this](const QString& text) { FPrompts->ShowNonBlockingMessage(this, text); });
    ConnectShowEngine();
    ConnectSubtitles();
    ConnectPrint();
    ConnectImport();
    ConnectViewer();
    ConnectRelays();
    ConnectSignCommands();
    ConnectVideoCaption();
    UpdateCaption();
}

TMainForm::~TMainForm() {
    // Closing the window moves the keyboard while its widgets go; by then this object's own
    // members are gone, so the focus watch must not run.
    disconnect(FFocusWatch);
    qApp->removeEventFilter(this);
    delete FVideoCaption;
}

void TMainForm::BuildWindow() {
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);

    auto* top = new QHBoxLayout();
    top->setSpacing(8);

    // Quick text: the live line, the sign font selector and the New Line / Clear Display
    // buttons. The quick text itself comes with live text; until then the box is inert.
    QuickTextBox = new QGroupBox(QStringLiteral("Quick Text Box"), central);
    QuickTextBox->setObjectName(QStringLiteral("QuickTextBox"));
    auto* qt = new QGridLayout(QuickTextBox);
    QuickText = new QLineEdit(QuickTextBox);
    QuickText->setObjectName(QStringLiteral("QuickText"));
    QuickText->setMinimumWidth(260);
    FontComboBox = new QComboBox(QuickTextBox);
    FontComboBox->setObjectName(QStringLiteral("FontComboBox"));
    FontComboBox->setMinimumWidth(140);
    NewLineButton = new QPushButton(QStringLiteral("New Line"), QuickTextBox);
    ClearDisplayButton = new QPushButton(QStringLiteral("Clear Display"), QuickTextBox);
    // The one-line preview of the sign (drawn by the display pipeline and quick text).
    LineImage = new TSignImageView(QuickTextBox);
    LineImage->setObjectName(QStringLiteral("LineImage"));
    LineImage->SetImage(QImage(352, 16, QImage::Format_RGB32));
    LineImage->setFixedSize(352, 16);
    {
        QImage black(352, 16, QImage::Format_RGB32);
        black.fill(Qt::black);
        LineImage->SetImage(black);
    }
    // The small button beside the box moves the box into its floating window.
    SpeedButton1 = new QToolButton(QuickTextBox);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("\u2197"));
    SpeedButton1->setToolTip(QStringLiteral("QuickText In Window"));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setFixedSize(21, 21);
    qt->addWidget(QuickText, 0, 0, 1, 2);
    qt->addWidget(SpeedButton1, 0, 2);
    qt->addWidget(FontComboBox, 1, 0);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(NewLineButton);
    buttons->addWidget(ClearDisplayButton);
    qt->addLayout(buttons, 1, 1);
    qt->addWidget(LineImage, 2, 0, 1, 2);

    auto* brightnessColumn = new QVBoxLayout();
    brightnessColumn->addWidget(QuickTextBox);
    auto* brightnessRow = new QHBoxLayout();
    brightnessRow->addWidget(new QLabel(QStringLiteral("Overall Brightness"), central));
    OverallBrightness = new QSpinBox(central);
    OverallBrightness->setObjectName(QStringLiteral("OverallBrightness"));
    OverallBrightness->setRange(0, 100);
    OverallBrightness->setValue(100);
    connect(OverallBrightness, &QSpinBox::valueChanged, this,
            [this](int v) { FSession.Settings().OverallBrightness = v; });
    brightnessRow->addWidget(OverallBrightness);
    brightnessRow->addStretch();
    brightnessColumn->addLayout(brightnessRow);
    top->addLayout(brightnessColumn);

    // The sign mimic: what the signs show.
    DisplayBox = new QGroupBox(central);
    DisplayBox->setObjectName(QStringLiteral("DisplayBox"));
    auto* db = new QVBoxLayout(DisplayBox);
    db->setContentsMargins(4, 4, 4, 4);
    SignImage = new TSignImageView(DisplayBox);
    db->addWidget(SignImage);
    top->addWidget(DisplayBox, 0, Qt::AlignTop);

    TimingBox = new QGroupBox(QStringLiteral("Caption Timing"), central);
    TimingBox->setObjectName(QStringLiteral("TimingBox"));
    TimingBox->hide();
    top->addWidget(TimingBox);

    SyncLabel = new QLabel(central);
    SyncLabel->setObjectName(QStringLiteral("SyncLabel"));
    top->addWidget(SyncLabel);
    top->addStretch();

    ModePicture = new TModePicture(central);
    connect(ModePicture, &TModePicture::clicked, this, [this] {
        LogFileAdd(QStringLiteral("ModePictureClick"));
        if (ShowMode())
            EnterEditMode();
        else
            EnterShowMode();
    });
    top->addWidget(ModePicture, 0, Qt::AlignTop | Qt::AlignRight);
    outer->addLayout(top);

    LoadProgressPanel = new QFrame(central);
    LoadProgressPanel->setObjectName(QStringLiteral("LoadProgressPanel"));
    LoadProgressPanel->setFrameShape(QFrame::StyledPanel);
    auto* lp = new QHBoxLayout(LoadProgressPanel);
    lp->addWidget(new QLabel(QStringLiteral("Load Progress"), LoadProgressPanel));
    LoadProgressBar = new QProgressBar(LoadProgressPanel);
    LoadProgressBar->setObjectName(QStringLiteral("LoadProgressBar"));
    lp->addWidget(LoadProgressBar, 1);
    LoadProgressPanel->hide();
    outer->addWidget(LoadProgressPanel);

    CaptionGrid = new TCaptionGrid(FSession.Script(), central);
    outer->addWidget(CaptionGrid, 1);
    // A double click in edit mode sizes the columns to their content.
    connect(CaptionGrid, &QAbstractItemView::doubleClicked, this, [this] {
        LogFileAdd(QStringLiteral("CaptionGridDblClick"));
        if (!ShowMode()) CaptionGrid->SetColumnWidthsFromContent();
    });
    setCentralWidget(central);
    CaptionGrid->setFocus();
}

void TMainForm::ApplySettingsToWindow() {
    const TSettings& s = FSession.Settings();
    CaptionGrid->ApplySettings(s);
    CaptionGrid->SetCellFont(s.CaptionGridFontName, s.CaptionGridFontSize);
    OverallBrightness->setValue(std::clamp(s.OverallBrightness, 0, 100));
    DisableEndKey1->setChecked(s.DisableEndKeyInShowMode);
    // The stored values are the window's client area, as StoreWindowInSettings takes them;
    // restoring them the same way keeps the window where it was (a frame position here would
    // move it by the title bar on every start).
    const QSize size = s.MainWidth > 0 && s.MainHeight > 0 ? QSize(std::max(s.MainWidth, 801), s.MainHeight)
                                                           : QSize(1085, 706);
    if (s.MainLeft >= 0 && s.MainTop >= 0)
        setGeometry(QRect(QPoint(s.MainLeft, s.MainTop), size));
    else
        resize(size);
}

void TMainForm::StoreWindowInSettings() {
    TSettings& s = FSession.Settings();
    const QRect g = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    s.MainTop = g.top();
    s.MainLeft = g.left();
    s.MainHeight = g.height();
    s.MainWidth = g.width();
    s.OverallBrightness = OverallBrightness->value();
    s.DisableEndKeyInShowMode = DisableEndKey1->isChecked();
}

void TMainForm::UpdateCaption() {
    const QString name = FSession.Document().CurrentScriptName();
    setWindowTitle(name.isEmpty() ? ProgramCaption() : ProgramCaption() + QStringLiteral(" - ") + name);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FShownOnce) return;
    FShownOnce = true;
    LogFileAdd(QStringLiteral("FormShow"));
    StartTimer.start();
    // The deferred step after the window is first shown.
    QMetaObject::invokeMethod(this, &TMainForm::WmAfterShow, Qt::QueuedConnection);
}

void TMainForm::WmAfterShow() {
    LogFileAdd(QStringLiteral("WmAfterShow"), FCommandLineScript);
    FSession.LoadDmxFromRegistry();
    FSession.CueInputs().Dmx().LoadFromSettings(FSession.Settings());
    // The script first: the outputs find their languages among its column headers.
    bool loaded = false;
    if (!FCommandLineScript.isEmpty()) {
        if (QFileInfo(FCommandLineScript).isFile()) {
            const QString path = QFileInfo(FCommandLineScript).absoluteFilePath();
            if (LoadFromFile(path)) {
                FSession.Document().SetSaveFileName(path);
                FSession.Document().SetCurrentScriptName(path);
            }
            loaded = true;
        } else {
            // A script that is not there: the program starts with the empty script.
            LogFileAdd(QStringLiteral("WmAfterShow"), QStringLiteral("no such file: ") + FCommandLineScript);
        }
    }
    if (!FStartupOutputsFile.isEmpty()) {
        QString error;
        if (!FSession.Outputs().LoadConfigAndBuild(FStartupOutputsFile, &error))
            FPrompts->ShowNonBlockingMessage(this, error);
    }
    if (loaded) EnterShowMode();
    StartupUpdateCheck();
}

void TMainForm::StartTimerTimer() {
    StartTimer.stop();
    LogFileAdd(QStringLiteral("StartTimerTimer"));
    EnterShowMode();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::FormResize() {
    if (!CaptionGrid) return;
    QHeaderView* header = CaptionGrid->horizontalHeader();
    const int cols = header->count();
    int last = -1;
    for (int i = cols - 1; i >= 0; --i)
        if (!header->isSectionHidden(i)) {
            last = i;
            break;
        }
    if (last < 0) return;
    int others = 0;
    for (int i = 0; i < cols; ++i)
        if (i != last && !header->isSectionHidden(i)) others += header->sectionSize(i);
    // The last column takes what remains, but never less than a default column.
    const int remaining = CaptionGrid->width() - others - 32;
    CaptionGrid->setColumnWidth(last, std::max(remaining, TCaptionGrid::kDefaultColumnWidth));
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TMainForm::FormCloseQuery() {
    LogFileAdd(QStringLiteral("FormCloseQuery"));
    return AskSaveChanges();
}

bool TMainForm::AskSaveChanges() {
    if (!FSession.Script().Changed()) return true;
    const auto answer =
        FPrompts->Ask(this, QStringLiteral("Save Changes?"),
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question);
    if (answer == QMessageBox::Yes) return Save1Click(); // a failed save keeps the program open
    return answer == QMessageBox::No;
}

void TMainForm::EditOutputPortsClick() {
    LogFileAdd(QStringLiteral("EditOutputPortsClick"));
    EnterEditMode();
    FOutputPorts->exec();
}

void TMainForm::FontComboBoxChange(int index) {
    if (index < 0) return;
    FSession.FontComboBoxChange(index);
    SignImage->SetImage(FSession.Mimic().SignImage());
    CaptionGrid->viewport()->update();
}

void TMainForm::ShowSign(int row) {
    FSession.ShowSign(row);
    SignImage->SetImage(FSession.Mimic().SignImage());
}

void TMainForm::FormClose() {
    LogFileAdd(QStringLiteral("FormClose"));
    FSession.SetClosing(true);
    Timer1.stop();
    StartTimer.stop();
    FSession.ShowTimer().Stop();
    StoreWindowInSettings();
    FSession.CueInputs().Dmx().StoreToSettings(FSession.Settings());
    FSession.SaveToRegistry();
}
