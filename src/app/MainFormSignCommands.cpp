// TMainForm: the direct sign commands of the Communications menu: the emergency screens, the
// serial test pattern, the font update, the RGB signs' video input switch and the test script,
// and the Overall Brightness box's log entry.
#include "app/MainForm.h"

#include "app/ModePicture.h"
#include "outputs/SignCommands.h"
#include "outputs/ui/FlashForm.h"
#include "outputs/ui/emergency.h"
#include "show/Session.h"
#include "support/SerialPorts.h"
#include "support/ui/PromptDialogs.h"

#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>

namespace {
// What the mimic shows while the RGB signs show their video input.
QPixmap VideoInputPicture() {
    QImage image(352, 64, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setPen(QColor(0, 200, 255));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(20);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("HDMI input"));
    return QPixmap::fromImage(image);
}

// The emergency screen is needed at any moment, also while the quick-text field has the
// keyboard: a line edit takes Ctrl+E as its own caret move, so the field lets the menu's
// short-cut have it.
class TEmergencyKeyFirst : public QObject {
public:
    TEmergencyKeyFirst(QAction* item, QObject* parent) : QObject(parent), FItem(item) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride || !FItem->isEnabled()) return false;
        const QKeySequence typed(static_cast<QKeyEvent*>(event)->keyCombination());
        return FItem->shortcuts().contains(typed);
    }

private:
    QAction* FItem;
};
} // namespace

void TMainForm::ConnectSignCommands() {
    TSignCommands& commands = FSession.SignCommands();

    FEmergencyForm = new TEmergencyForm(commands, this);
    FEmergencyForm->GetSaveFileName = [this](const QString& title, const QString& filter,
                                             const QString& name) {
        TFileDialogSpec spec;
        spec.Title = title;
        spec.Filter = filter;
        spec.FileName = name;
        spec.DefaultSuffix = QStringLiteral("emg");
        return FPrompts->GetSaveFileName(FEmergencyForm, spec);
    };
    FEmergencyForm->GetOpenFileName = [this](const QString& title, const QString& filter,
                                             const QString& name) {
        TFileDialogSpec spec;
        spec.Title = title;
        spec.Filter = filter;
        spec.FileName = name;
        return FPrompts->GetOpenFileName(FEmergencyForm, spec);
    };

    FFlash = new TFlash(commands.SignMemory(), this);
    FFlash->Programmer().IsClosing = [this] { return FSession.Closing(); };
    FFlash->Programmer().CloseMainPort = [&commands] { commands.ComPort().close(); };
    FFlash->AskYesNo = [this](const QString& text) {
        return FPrompts->Ask(FFlash, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) ==
               QMessageBox::Yes;
    };

    ChooseSerialTestPort = [this](const QStringList& ports) {
        return ChooseFromListDialog(QStringLiteral("Please choose the COM port to send to."),
                                    QStringLiteral("Select from the list below."), QString(), ports, this);
    };

    // The picture behind the mimic.
    HDMIImage = new QLabel(DisplayBox);
    HDMIImage->setObjectName(QStringLiteral("HDMIImage"));
    HDMIImage->setPixmap(VideoInputPicture());
    HDMIImage->setScaledContents(true);
    HDMIImage->setMinimumSize(SignImage->minimumSize());
    HDMIImage->hide();
    if (QLayout* layout = DisplayBox->layout()) layout->addWidget(HDMIImage);

    QAction* emergency = MakeAvailable(Communications1, QStringLiteral("Emergency Screen"));
    connect(emergency, &QAction::triggered, this, &TMainForm::EmergencyScreenClick);
    QuickText->installEventFilter(new TEmergencyKeyFirst(emergency, QuickText));
    connect(MakeAvailable(Communications1, QStringLiteral("Send Test (RS485 signs only)")),
            &QAction::triggered, this, &TMainForm::SendTest1Click);
    connect(MakeAvailable(Communications1, QStringLiteral("Update Fonts in Sign")), &QAction::triggered, this,
            &TMainForm::UpdateFontsinSign1Click);
    HDMIInput1 = MakeAvailable(Communications1, QStringLiteral("HDMIInput"));
    // The check mark toggles first (QAction does it before triggered).
    connect(HDMIInput1, &QAction::triggered, this, &TMainForm::HDMIInput1Click);
    connect(MakeAvailable(Communications1, QStringLiteral("Create Test Message")), &QAction::triggered, this,
            &TMainForm::CreateTestMessage1Click);

    connect(OverallBrightness, &QSpinBox::valueChanged, this,
            [](int value) { LogFileAdd(QStringLiteral("JvSpinEdit1Change"), QString::number(value)); });
}

void TMainForm::EmergencyScreenClick() {
    LogFileAdd(QStringLiteral("EmergencyScreenClick"));
    FEmergencyForm->ShowScreens();
    FEmergencyForm->exec();
}

void TMainForm::SendTest1Click() {
    LogFileAdd(QStringLiteral("SendTest1Click"));
    const QString port = ChooseSerialTestPort ? ChooseSerialTestPort(ListComPorts()) : QString();
    if (port.isEmpty()) return;
    FSession.SignCommands().SendTest(port);
}

void TMainForm::UpdateFontsinSign1Click() {
    LogFileAdd(QStringLiteral("UpdateFontsinSign1Click"));
    FFlash->exec();
}

void TMainForm::HDMIInput1Click() {
    const bool videoIn = HDMIInput1->isChecked();
    LogFileAdd(QStringLiteral("HDMIInput1Click"), videoIn ? QStringLiteral("SIH") : QStringLiteral("SIL"));
    SignImage->setVisible(!videoIn);
    HDMIImage->setVisible(videoIn);
    FSession.SignCommands().HDMIInput(videoIn);
}

void TMainForm::CreateTestMessage1Click() {
    LogFileAdd(QStringLiteral("CreateTestMessage1Click"));
    // The test script replaces 63 lines of the operator's script: it can be undone.
    FSession.Script().AddToUndo();
    SignCommands::CreateTestMessage(FSession.Script());
}
