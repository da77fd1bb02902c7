/*
 * Builds the DMX setup dialog and keeps it and TDmxControl in step both ways. Each spin box, the
 * check box and the port list call TDmxControl's setters as the operator changes them, and
 * TDmxControl's change signals redraw the settings, the activity panel, the readouts and the
 * channel grid. TDmxChannelView paints the 512 channel values straight from TDmxControl. Each time
 * the program shows the dialog, FormShow resets activity and hides the grid, and a click on the
 * Incoming Data panel toggles the grid. Every change applies at once, so OK only closes.
 */
#include "cues/ui/DMXForm.h"

#include "cues/DmxControl.h"
#include "support/Log.h"
#include "support/ui/ShowMessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox* MakeSpin(QWidget* parent, const char* name, int lo, int hi, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    // The range is set before the value because the spin box starts at 0..99 and would clamp 512
    // to 99.
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

QLabel* MakePanel(QWidget* parent, const char* name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(60);
    return l;
}

// Red, and any value outside the three names, paints red.
QColor ActivityColour(TDmxControl::TActivity a) {
    switch (a) {
    case TDmxControl::TActivity::Lime:
        return QColor(0, 255, 0);
    case TDmxControl::TActivity::Green:
        return QColor(0, 128, 0);
    case TDmxControl::TActivity::Red:
        break;
    }
    return QColor(255, 0, 0);
}

} // namespace

TDmxChannelView::TDmxChannelView(const TDmxControl& dmx, QWidget* parent) : QWidget(parent), FDmx(dmx) {
    setObjectName(QStringLiteral("DiagImage"));
    // The size is fixed at the view's own size hint, so the layout never stretches or squeezes the
    // grid.
    setFixedSize(sizeHint());
}

void TDmxChannelView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(Qt::black);
    const QFontMetrics fm(f);
    const auto& ch = FDmx.Channels();
    for (int n = 0; n < 512; ++n) {
        const QString text = QString::number(ch[size_t(n)]);
        const int col = n % kColumns;
        const int row = n / kColumns;
        // Each value is right-aligned in its column: channel n goes to column n % kColumns and row
        // n / kColumns, and its text ends at the column's right edge.
        const int x = col * kColumnWidth + kColumnWidth - fm.horizontalAdvance(text);
        // The baseline sits one ascent below the top of the row, so the text starts at the top of
        // its row.
        p.drawText(x, row * kRowHeight + fm.ascent(), text);
    }
}

QStringList TDMXSetup::DefaultComPortList() {
    QStringList names;
    for (const QSerialPortInfo& i : QSerialPortInfo::availablePorts())
        names << i.portName();
    // Sorted by name, so the order does not depend on how the system reports the ports.
    names.sort();
    return names;
}

// An empty lister falls back to the serial ports present, so a caller can supply its own list.
TDMXSetup::TDMXSetup(TDmxControl& dmx, QWidget* parent, TComPortLister listComPorts)
    : QDialog(parent), FDmx(dmx),
      FListComPorts(listComPorts ? std::move(listComPorts) : &DefaultComPortList) {
    setObjectName(QStringLiteral("DMXSetup"));
    setWindowTitle(QStringLiteral("DMX Setup"));
    setModal(false);

    auto* top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetFixedSize); // the dialog re-fits when the channel view toggles

    // Input selector.
    auto* selectorBox = new QGroupBox(QStringLiteral("DMX input selector"), this);
    selectorBox->setObjectName(QStringLiteral("DMXSelector"));
    auto* selectorLayout = new QVBoxLayout(selectorBox);
    FSelector = new QButtonGroup(this);
    const QString items[] = {QStringLiteral("DMX-512 (Using RS485 converter)"),
                             QStringLiteral("Art-Net (LAN based)"), QStringLiteral("None")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(items[i], selectorBox);
        // The button ids are the positions 0 to 2 and are matched against TDmxControl's selector
        // values both ways (DMXSelectorClick, RefreshSettings), so those values must be the same
        // positions.
        FSelector->addButton(b, i);
        selectorLayout->addWidget(b);
    }
    top->addWidget(selectorBox);

    // Channels and "Use row number?".
    auto* channels = new QGridLayout();
    auto* cueLabel = new QLabel(QStringLiteral("Cue Channel"), this);
    auto* cueNote = new QLabel(QStringLiteral("(2 channels used)"), this);
    // Initial values come from FDmx before the signal connections below exist, so building the
    // dialog calls no setter.
    FCueSpin = MakeSpin(this, "CueSpinEdit", 1, 512, FDmx.CueChannel());
    FCueSpin->setToolTip(QStringLiteral("Two channels used, first is MSB, second is LSB."));
    FActSpin = MakeSpin(this, "ActSpinEdit", 1, 512, FDmx.ActChannel());
    FActSpin->setToolTip(QStringLiteral("One channel used"));
    FActSpin->hide();
    FSceneSpin = MakeSpin(this, "SceneSpinEdit", 1, 512, FDmx.SceneChannel());
    FSceneSpin->setToolTip(QStringLiteral("One channel used"));
    FSceneSpin->hide();
    channels->addWidget(cueLabel, 0, 0);
    channels->addWidget(FCueSpin, 0, 1);
    channels->addWidget(cueNote, 1, 0);
    channels->addWidget(FActSpin, 2, 0);
    channels->addWidget(FSceneSpin, 2, 1);
    FUseListPosition = new QCheckBox(QStringLiteral("Use row number?"), this);
    FUseListPosition->setObjectName(QStringLiteral("UseListPosition"));
    FUseListPosition->setToolTip(
        QStringLiteral("If enabled then use row number in grid  otherwise use cue name (numbers only)"));
    channels->addWidget(FUseListPosition, 3, 0, 1, 2);
    top->addLayout(channels);

    // Art-Net Port-Address and Comm setup share one place; one of them shows at a time.
    FPortAddressBox = new QGroupBox(QStringLiteral("Art-Net Port-Address"), this);
    FPortAddressBox->setObjectName(QStringLiteral("PortAddress"));
    auto* pa = new QGridLayout(FPortAddressBox);
    // The ranges are those of the Art-Net Port-Address parts: 4 bits of Universe, 4 of Sub-Net and
    // 7 of Net.
    FUniverseSpin = MakeSpin(FPortAddressBox, "UniverseSpin", 0, 15, FDmx.Universe());
    FSubnetSpin = MakeSpin(FPortAddressBox, "SubnetSpin", 0, 15, FDmx.Subnet());
    FNetSpin = MakeSpin(FPortAddressBox, "NetSpin", 0, 127, FDmx.Net());
    pa->addWidget(new QLabel(QStringLiteral("Universe"), FPortAddressBox), 0, 0);
    pa->addWidget(FUniverseSpin, 1, 0);
    pa->addWidget(new QLabel(QStringLiteral("SubNet"), FPortAddressBox), 0, 1);
    pa->addWidget(FSubnetSpin, 1, 1);
    pa->addWidget(new QLabel(QStringLiteral("Net"), FPortAddressBox), 0, 2);
    pa->addWidget(FNetSpin, 1, 2);
    FComBox = new QGroupBox(QStringLiteral("Comm setup"), this);
    FComBox->setObjectName(QStringLiteral("COMBox"));
    auto* cl = new QVBoxLayout(FComBox);
    cl->addWidget(new QLabel(QStringLiteral("DMX COM Port"), FComBox));
    FComCombo = new QComboBox(FComBox);
    FComCombo->setObjectName(QStringLiteral("COMComboBox"));
    FComCombo->setPlaceholderText(QStringLiteral("Choose COM Port"));
    cl->addWidget(FComCombo);
    top->addWidget(FPortAddressBox);
    top->addWidget(FComBox);

    // Live DMX data.
    auto* live = new QGroupBox(QStringLiteral("Live DMX Data"), this);
    auto* ll = new QHBoxLayout(live);
    FActPanel = MakePanel(live, "ActPanel", QStringLiteral("Act"));
    FScenePanel = MakePanel(live, "ScenePanel", QStringLiteral("Scene"));
    FScenePanel->hide();
    FCuePanel = MakePanel(live, "CuePanel", QStringLiteral("Cue"));
    ll->addWidget(FActPanel);
    ll->addWidget(FScenePanel);
    ll->addWidget(FCuePanel);
    top->addWidget(live);

    FIncomingData = MakePanel(this, "IncomingData", QStringLiteral("Incoming Data"));
    FIncomingData->setAutoFillBackground(true);
    FIncomingData->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so clicks on the label are caught in eventFilter.
    FIncomingData->installEventFilter(this);
    top->addWidget(FIncomingData);

    FDiagImage = new TDmxChannelView(FDmx, this);
    FDiagImage->hide();
    top->addWidget(FDiagImage, 0, Qt::AlignHCenter);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BitBtn2"));
    // There is nothing to apply: every control has already passed its value to FDmx.
    connect(ok, &QPushButton::clicked, this, [this] {
        LogFileAdd(QStringLiteral("BitBtn2Click"));
        close();
    });
    top->addWidget(ok, 0, Qt::AlignRight);

    // Operator -> core.
    connect(FSelector, &QButtonGroup::idClicked, this,
            [this](int id) { GuardedCall([&] { DMXSelectorClick(id); }); });
    // activated fires only on the operator's choice, not on the clear, addItems and
    // setCurrentIndex of FillComPorts, so refilling the list never changes the port.
    connect(FComCombo, &QComboBox::activated, this,
            [this](int i) { GuardedCall([&] { COMComboBoxChange(i); }); });
    // Each step of a spin box reaches FDmx at once, including each digit typed.
    connect(FCueSpin, &QSpinBox::valueChanged, &FDmx, &TDmxControl::SetCueChannel);
    connect(FActSpin, &QSpinBox::valueChanged, &FDmx, &TDmxControl::SetActChannel);
    connect(FSceneSpin, &QSpinBox::valueChanged, &FDmx, &TDmxControl::SetSceneChannel);
    connect(FUniverseSpin, &QSpinBox::valueChanged, &FDmx, &TDmxControl::SetUniverse);
    connect(FSubnetSpin, &QSpinBox::valueChanged, &FDmx, &TDmxControl::SetSubnet);
    connect(FNetSpin, &QSpinBox::valueChanged, &FDmx, &TDmxControl::SetNet);
    connect(FUseListPosition, &QCheckBox::toggled, &FDmx, &TDmxControl::SetUseListPosition);

    // Core -> display.
    connect(&FDmx, &TDmxControl::SettingsChanged, this, &TDMXSetup::RefreshSettings);
    connect(&FDmx, &TDmxControl::ActivityChanged, this, &TDMXSetup::RefreshActivity);
    connect(&FDmx, &TDmxControl::ReadoutsChanged, this, &TDMXSetup::RefreshReadouts);
    connect(&FDmx, &TDmxControl::ChannelsChanged, FDiagImage, qOverload<>(&QWidget::update));
    // The COM port message comes from what the operator does here; it must not block the show.
    connect(&FDmx, &TDmxControl::MessageRaised, this,
            [this](const QString& text) { ShowNonBlockingMessage(this, text); });

    // FormCreate.
    FillComPorts();
    // RefreshReadouts is not called here, so the three panels show their captions until the first
    // ReadoutsChanged.
    RefreshSettings();
    RefreshActivity();
}

QRadioButton* TDMXSetup::SelectorButton(int item) const {
    // Null for an item that has no button, that is, one outside 0 to 2.
    return qobject_cast<QRadioButton*>(FSelector->button(item));
}

void TDMXSetup::LoadSettings(const TSettings& settings) {
    FDmx.LoadFromSettings(settings);
}
void TDMXSetup::SaveSettings(TSettings& settings) const {
    FDmx.StoreToSettings(settings);
}

void TDMXSetup::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, such as a restore after minimising;
    // only a show by the program resets the dialog.
    if (!e->spontaneous()) GuardedCall([this] { FormShow(); });
}

void TDMXSetup::FormShow() {
    LogFileAdd(QStringLiteral("DMXSetup FormShow"));
    if (parentWidget() && parentWidget()->isVisible()) DMXSelectorClick(FDmx.Selector());
    FillComPorts();
    // Every show by the program starts with activity reset and the grid hidden, in FDmx as well as
    // here, so the next click on the panel opens the grid.
    FDmx.ResetActivity();
    FDiagImage->hide();
    FDmx.SetChannelViewVisible(false);
}

bool TDMXSetup::eventFilter(QObject* watched, QEvent* e) {
    if (watched == FIncomingData && e->type() == QEvent::MouseButtonRelease) {
        GuardedCall([this] { IncomingDataClick(); });
        // The release is consumed, so the label does nothing further with it.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TDMXSetup::IncomingDataClick() {
    const bool show = !FDiagImage->isVisible();
    FDmx.SetChannelViewVisible(show);
    FDiagImage->setVisible(show);
    // Painted at once with the current values instead of waiting for the next ChannelsChanged.
    if (show) FDiagImage->update();
    // With the layout's fixed-size constraint, adjustSize refits the dialog to the grid being
    // shown or hidden.
    adjustSize();
}

void TDMXSetup::DMXSelectorClick(int item) {
    FDmx.DMXSelectorClick(item);
    ShowGroupsFor(item);
}

void TDMXSetup::ShowGroupsFor(int item) {
    if (item == TDmxControl::SelectorDmx512) {
        FComBox->show();
        FPortAddressBox->hide();
    } else if (item == TDmxControl::SelectorArtNet) {
        FComBox->hide();
        FPortAddressBox->show();
    }
    // "None" leaves the groups as they were.
}

void TDMXSetup::COMComboBoxChange(int index) {
    // An index of -1 carries no port name.
    if (index < 0) return;
    FDmx.COMComboBoxChange(FComCombo->itemText(index));
}

void TDMXSetup::FillComPorts() {
    const QStringList ports = FListComPorts();
    // Cleared first so that repeated fills do not duplicate entries.
    FComCombo->clear();
    FComCombo->addItems(ports);
    FComCombo->setCurrentIndex(int(ports.indexOf(FDmx.ComPortName()))); // -1: the placeholder shows
}

// The setValue and setChecked calls here emit only when a value differs, and then pass FDmx's own
// value back to its setter.
void TDMXSetup::RefreshSettings() {
    // setChecked does not emit idClicked, so a refresh never calls DMXSelectorClick; a selector
    // with no button leaves the buttons as they were.
    if (QAbstractButton* b = FSelector->button(FDmx.Selector())) b->setChecked(true);
    FUniverseSpin->setValue(FDmx.Universe());
    FSubnetSpin->setValue(FDmx.Subnet());
    FNetSpin->setValue(FDmx.Net());
    FCueSpin->setValue(FDmx.CueChannel());
    FUseListPosition->setChecked(FDmx.UseListPosition());
    // At first both groups are shown. Afterwards exactly one is hidden, and only DMXSelectorClick
    // switches them. A stored None shows the COM group at first.
    if (FComBox->isHidden() == FPortAddressBox->isHidden()) // first time: show the selector's group
        ShowGroupsFor(FDmx.Selector() == TDmxControl::SelectorNone ? int(TDmxControl::SelectorDmx512)
                                                                   : FDmx.Selector());
}

void TDMXSetup::RefreshActivity() {
    QPalette pal = FIncomingData->palette();
    pal.setColor(QPalette::Window, ActivityColour(FDmx.Activity()));
    FIncomingData->setPalette(pal);
    // An empty caption keeps the text already there, which is "Incoming Data" at first.
    if (!FDmx.ActivityCaption().isEmpty()) FIncomingData->setText(FDmx.ActivityCaption());
}

void TDMXSetup::RefreshReadouts() {
    FActPanel->setText(QString::number(FDmx.Act()));
    FScenePanel->setText(QString::number(FDmx.Scene()));
    FCuePanel->setText(QString::number(FDmx.Cue()));
}
