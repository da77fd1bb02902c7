// TMainForm: the controls of the show engine. The quick-text box and its buttons, the caption
// timing panel, AutoSend, show sync, the cue inputs with the DMX setup, and the hooks through
// which cues from outside reach the window. The rules themselves live in the show engine.
#include "app/MainForm.h"

#include "app/ModePicture.h"
#include "cues/ui/DMXForm.h"
#include "editor/ui/CaptionGrid.h"
#include "livetext/ui/QTWindow.h"
#include "show/Session.h"
#include "support/SerialPorts.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

void TMainForm::BuildShowControls() {
    StyleQuickTextBox(QuickText, 11);
    // A hidden button in the original layout; here the quick clear is reached by its key (B).
    auto* timing = new QVBoxLayout(TimingBox);
    timing->setContentsMargins(6, 6, 6, 6);
    StartTiming = new QPushButton(QStringLiteral("Start Timing"), TimingBox);
    StartTiming->setObjectName(QStringLiteral("StartTiming"));
    StopTiming = new QPushButton(QStringLiteral("Stop Timing"), TimingBox);
    StopTiming->setObjectName(QStringLiteral("StopTiming"));
    StopTiming->setEnabled(false);
    TimingLabel = new QLabel(QStringLiteral("   0.000"), TimingBox);
    TimingLabel->setObjectName(QStringLiteral("TimingLabel"));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(16);
    TimingLabel->setFont(mono);
    timing->addWidget(StartTiming);
    timing->addWidget(StopTiming);
    timing->addWidget(TimingLabel);
    TimingTimer.setInterval(100);
    connect(&TimingTimer, &QTimer::timeout, this, &TMainForm::TimingTimerTimer);
    connect(StartTiming, &QPushButton::clicked, this, &TMainForm::StartTimingClick);
    connect(StopTiming, &QPushButton::clicked, this, &TMainForm::StopTimingClick);
    connect(NewLineButton, &QPushButton::clicked, this, &TMainForm::NewLineButtonClick);
    connect(ClearDisplayButton, &QPushButton::clicked, this, &TMainForm::ClearDisplayClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TMainForm::QuickTextInWindow1Click);
    NewLineButton->setFocusPolicy(Qt::NoFocus);
    ClearDisplayButton->setFocusPolicy(Qt::NoFocus);
    connect(QuickText, &QLineEdit::textChanged, this, &TMainForm::QuickTextChange);
}

void TMainForm::ConnectShowEngine() {
    TShowEngine& engine = FSession.ShowEngine();
    TCueNavigation& navigation = engine.Navigation();

    connect(&navigation, &TCueNavigation::centreRowRequested, this, &TMainForm::CentreRow);
    connect(&navigation, &TCueNavigation::autoSendChanged, this, [this](bool on) { AutoSend1->setChecked(on); });
    connect(&engine, &TShowEngine::message, this,
            [this](const QString& text) { FPrompts->ShowNonBlockingMessage(this, text); });
    connect(&engine, &TShowEngine::syncLabelChanged, SyncLabel, &QLabel::setText);
    connect(&engine.QuickText(), &TQuickText::lineImageChanged, this, [this](const QImage& image) {
        // The line mimic is one sign line of the current font: as high as its image.
        LineImage->setFixedSize(image.width(), image.height());
        LineImage->SetImage(image);
    });

    // The cues' rules need to know where the keyboard is: while the quick-text box has it,
    // nothing goes out, and it owns the Right arrow.
    FFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool inBox = now == QuickText;
        FSession.ShowEngine().Navigation().SetQuickTextFocused(inBox);
        if (inBox) FSession.ShowEngine().QuickText().ResetLineImage();
    });

    // What cues from outside do to the window.
    TSessionCueTarget& target = FSession.CueTarget();
    target.OnMainWindowKeyPress = [this](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        ++FCueDepth;
        const auto done = qScopeGuard([this] { --FCueDepth; });
        QWidget* focus = QApplication::focusWidget();
        QWidget* receiver =
            focus && (focus->window() == this || focus == QuickText) ? focus : static_cast<QWidget*>(this);
        if (!FormKeyDown(receiver, key, modifiers)) {
            // The window has seen this key already: the control gets it without a second look.
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            FKeySeen = true;
            QCoreApplication::sendEvent(receiver, &press);
            FKeySeen = false;
        }
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(receiver, &release);
    };
    target.OnQuickTextSend = [this](const QString& text) {
        // As if typed: the words that fit the sign go out as the box overflows, Enter sends
        // the rest. Then the keyboard goes back where it was, so later cues are not held by
        // the quick-text box.
        QWidget* appFocus = QApplication::focusWidget();
        QWidget* windowFocus = QuickText->window()->focusWidget();
        QuickText->setFocus();
        {
            const QSignalBlocker block(QuickText);
            QuickText->setText(FSession.ShowEngine().QuickText().TypeText(QString(), text));
        }
        QuickTextEnter();
        if (windowFocus != QuickText) {
            if (windowFocus)
                windowFocus->setFocus();
            else
                QuickText->clearFocus();
        }
        if (appFocus && appFocus != QuickText && appFocus != windowFocus) appFocus->setFocus();
    };
    target.OnLoadScriptFile = [this](const QString& path) {
        // A file that cannot be read is reported without stopping the remote client's input.
        ++FCueDepth;
        const auto done = qScopeGuard([this] { --FCueDepth; });
        if (!LoadFromFile(path)) return;
        FSession.Document().SetSaveFileName(path);
        FSession.Document().SetCurrentScriptName(path);
        // The script is as the file holds it: nothing to save (the loader cleared the flag, so
        // this undo point records nothing until the first change).
        FSession.Script().AddToUndo();
    };

    // The cue inputs listen from start-up to exit; their messages never take the keyboard.
    TCueInputs& inputs = FSession.CueInputs();
    connect(&inputs, &TCueInputs::MessageRaised, this,
            [this](const QString& text) { FPrompts->ShowNonBlockingMessage(this, text); });
    FDMXSetup = new TDMXSetup(inputs.Dmx(), this, [] { return ListComPorts(); });
    inputs.Start();

    FQuickTextWindow = new TQuickTextWindow(QuickText, [this] {
        auto* grid = static_cast<QGridLayout*>(QuickTextBox->layout());
        QuickText->setParent(QuickTextBox);
        grid->addWidget(QuickText, 0, 0, 1, 2);
        QuickText->show();
        QuickText->setFocus();
    }, this);
}

void TMainForm::CentreRow(int row) {
    // The selected line in the middle: top row = row - visible rows div 2, at least line 1.
    const int top = std::max(1, row - CaptionGrid->VisibleRowCount() / 2);
    CaptionGrid->verticalScrollBar()->setValue(top - 1);
}

void TMainForm::QuickTextChange(const QString& text) {
    const QString remains = FSession.ShowEngine().QuickText().QuickTextChange(text);
    if (remains != text) {
        const QSignalBlocker block(QuickText);
        QuickText->setText(remains);
        QuickText->setCursorPosition(int(remains.size()));
    }
}

void TMainForm::QuickTextEnter() {
    FSession.ShowEngine().QuickText().QuickTextEnterKey(QuickText->text());
    const QSignalBlocker block(QuickText);
    QuickText->clear();
}

void TMainForm::NewLineButtonClick() {
    FSession.ShowEngine().QuickText().NewLineButtonClick();
    if (QuickText->text().isEmpty()) FSession.ShowEngine().QuickText().QuickTextChange(QString());
}

void TMainForm::ClearDisplayClick() { FSession.ShowEngine().QuickText().ClearDisplayClick(); }

void TMainForm::QuickClearDisplayClick() { FSession.ShowEngine().QuickText().QuickClearDisplayClick(); }

void TMainForm::QuickTextInWindow1Click() {
    LogFileAdd(QStringLiteral("QuickTextInWindow1Click"));
    FQuickTextWindow->show();
    FQuickTextWindow->raise();
}

void TMainForm::CaptionTiming1Click() {
    LogFileAdd(QStringLiteral("CaptionTiming1Click"));
    TimingBox->setVisible(CaptionTiming1->isChecked());
}

void TMainForm::StartTimingClick() {
    TCaptionTiming& timing = FSession.ShowEngine().Timing();
    const bool hadTimingColumn = FSession.Script().Cell(CaptionScript::ColTiming, 0) == QLatin1String("Timing");
    timing.StartTimingClick();
    if (!hadTimingColumn) CaptionGrid->setColumnWidth(CaptionScript::ColTiming, 100);
    TimingTimer.start();
    StartTiming->setEnabled(false);
    StopTiming->setEnabled(true);
    CaptionGrid->setFocus();
}

void TMainForm::TimingTimerTimer() { TimingLabel->setText(FSession.ShowEngine().Timing().TimingLabelText()); }

void TMainForm::StopTimingClick() {
    TimingTimer.stop();
    StopTiming->setEnabled(false);
    StartTiming->setEnabled(true);
    const QStringList report = FSession.ShowEngine().StopTiming(FSession.Document().CurrentScriptName());
    TFileDialogSpec spec;
    spec.Title = QStringLiteral("Save caption timing report");
    spec.Filter = QStringLiteral("Comma Separated Variables (*.csv)");
    spec.FileName = QStringLiteral("*.csv");
    spec.DefaultSuffix = QStringLiteral("csv");
    const QString path = FPrompts->GetSaveFileName(this, spec);
    CaptionGrid->setFocus();
    if (path.isEmpty()) return; // the report is dropped; the timings stay in the script
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(TCaptionTiming::ReportFileBytes(report)) < 0) {
        FPrompts->ShowNonBlockingMessage(this, QStringLiteral("Unable to save file \"%1\"").arg(path));
    }
}

void TMainForm::AutoSend1Click() { FSession.ShowEngine().Navigation().SetAutoSend(AutoSend1->isChecked()); }

void TMainForm::BroadcastSyncCueClick() {
    ListenSyncCues->setChecked(false);
    FSession.ShowEngine().BroadcastSyncCueClick(BroadcastSyncCue->isChecked());
}

void TMainForm::ListenSyncCuesClick() {
    BroadcastSyncCue->setChecked(false);
    FSession.ShowEngine().ListenSyncCuesClick(ListenSyncCues->isChecked());
}

void TMainForm::ShowDMXControl1Click() {
    LogFileAdd(QStringLiteral("ShowDMXControl1Click"));
    FDMXSetup->show();
    FDMXSetup->raise();
}
