/*
 * Holds the DMX setup values and the serial DMX input. It turns each DMX frame, whether from the
 * serial decoder or from the Art-Net node, into read-outs, channel view updates and, for the
 * selected input in show mode, a ShowCueByNumber call. The serial line opens only through
 * DMXSelectorClick or COMComboBoxChange, and its bytes reach HandleDmxFrame through FDecoder.
 */
#include "cues/DmxControl.h"

#include "cues/CueTarget.h"
#include "support/Log.h"
#include "support/Settings.h"

TDmxCueValues DmxCueValues(const ArtNet::TChannels& ch, int cueChannel, int actChannel, int sceneChannel) {
    // Channel n (1 to 512) is element n - 1; a number outside that range reads as 0 instead of
    // indexing past the array.
    auto value = [&](int n) { return (n >= 1 && n <= ArtNet::kChannels) ? int(ch[size_t(n - 1)]) : 0; };
    TDmxCueValues v;
    v.Act = value(actChannel);
    v.Scene = value(sceneChannel);
    // Two channels form a 16-bit cue, high byte first: cue channel 10 at 2 and channel 11 at 5
    // give 256 * 2 + 5 = 517.
    v.Cue = 256 * value(cueChannel) + value(cueChannel + 1);
    return v;
}

TDmxControl::TDmxControl(TCueTarget& target, QObject* parent) : QObject(parent), FTarget(target) {
    FComm.setFlowControl(QSerialPort::NoFlowControl);
    connect(&FComm, &QSerialPort::readyRead, this, [this] { GuardedCall([this] { CommReadyRead(); }); });
    connect(&FComm, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { GuardedCall([&] { CommErrorOccurred(e); }); });
}

TDmxControl::~TDmxControl() {
    CloseComm();
}

void TDmxControl::LoadFromSettings(const TSettings& s) {
    // Loaded through the setters so stored values are clamped like the dialog's; the cue, act and
    // scene channels are not among the persisted values and keep their current numbers.
    SetUniverse(s.DmxUniverse);
    SetSubnet(s.DmxSubnet);
    SetNet(s.DmxNet);
    // An out-of-range stored index falls back to the first item, as a radio group would.
    FSelector = (s.DmxSelectorItemIndex >= 0 && s.DmxSelectorItemIndex <= 2) ? s.DmxSelectorItemIndex
                                                                             : int(SelectorDmx512);
    FUseListPosition = s.DmxUseListPosition;
    emit SettingsChanged();
}

void TDmxControl::StoreToSettings(TSettings& s) const {
    s.DmxUniverse = FUniverse;
    s.DmxSubnet = FSubnet;
    s.DmxNet = FNet;
    s.DmxSelectorItemIndex = FSelector;
    s.DmxUseListPosition = FUseListPosition;
}

void TDmxControl::SetUniverse(int v) {
    // Universe and subnet take 0 to 15 and net 0 to 127, so SetNet(200) stores 127.
    FUniverse = qBound(0, v, 15);
}
void TDmxControl::SetSubnet(int v) {
    FSubnet = qBound(0, v, 15);
}
void TDmxControl::SetNet(int v) {
    FNet = qBound(0, v, 127);
}
void TDmxControl::SetCueChannel(int v) {
    FCueChannel = qBound(1, v, 512);
}
void TDmxControl::SetActChannel(int v) {
    FActChannel = qBound(1, v, 512);
}
void TDmxControl::SetSceneChannel(int v) {
    FSceneChannel = qBound(1, v, 512);
}
void TDmxControl::SetUseListPosition(bool v) {
    FUseListPosition = v;
}

bool TDmxControl::IsComOpen() const {
    return FComm.isOpen();
}

void TDmxControl::DMXSelectorClick(int item) {
    LogFileAdd(QStringLiteral("DMXSelectorClick"), QString::number(item));
    // The line is closed first, so choosing Art-Net or none leaves it closed, and an out-of-range
    // item closes it without changing the selector or signalling.
    CloseComm();
    if (item < 0 || item > 2) return;
    FSelector = item;
    if (item == SelectorDmx512 && FComPortName != QLatin1String(kPlaceholderPort)) OpenComm();
    emit SettingsChanged();
}

void TDmxControl::COMComboBoxChange(const QString& portName) {
    LogFileAdd(QStringLiteral("COMComboBoxChange"), portName);
    // Whether the line was open is read before closing it; a closed line only records the name for
    // the next open.
    const bool wasOpen = FComm.isOpen();
    CloseComm();
    FComPortName = portName;
    if (wasOpen) OpenComm();
}

void TDmxControl::OpenComm() {
    FComm.setPortName(FComPortName);
    // A fresh decoder, so any state from an earlier line is dropped before this one's bytes
    // arrive.
    FDecoder = UsbDmx::TUsbDmxDecoder();
    // USB DMX interfaces ignore the line speed; 8N1 without flow control.
    FComm.setBaudRate(QSerialPort::Baud115200);
    FComm.setDataBits(QSerialPort::Data8);
    FComm.setParity(QSerialPort::NoParity);
    FComm.setStopBits(QSerialPort::OneStop);
    FComm.setFlowControl(QSerialPort::NoFlowControl);
    if (!FComm.open(QIODevice::ReadWrite)) {
        LogFileAdd(QStringLiteral("DMXComm open failed"),
                   FComPortName + QStringLiteral(": ") + FComm.errorString());
        FComm.close();
        emit MessageRaised(kComPortMessage);
        return;
    }
    // DTR and RTS off. Some lines (pseudo-terminals) refuse these; that is not a failure.
    FComm.setDataTerminalReady(false);
    FComm.setRequestToSend(false);
    FComm.clearError();
    LogFileAdd(QStringLiteral("DMXComm open"), FComPortName);
}

void TDmxControl::CloseComm() {
    if (FComm.isOpen()) FComm.close();
}

void TDmxControl::CommReadyRead() {
    const QByteArray bytes = FComm.readAll();
    // One read may yield no frame or several; with none, the indicator does not change.
    const QList<UsbDmx::TDmxFrame> frames = FDecoder.Feed(bytes);
    if (frames.isEmpty()) return;
    NoteActivity();
    // Frames are handled in order, like datagrams: cue navigation ignores a repeated cue.
    for (const UsbDmx::TDmxFrame& f : frames)
        HandleDmxFrame(TSource::DmxSerial, f.Channels);
}

void TDmxControl::CommErrorOccurred(QSerialPort::SerialPortError error) {
    // A line that went away (adapter unplugged) is closed; refused line settings are harmless.
    if (error == QSerialPort::ResourceError && FComm.isOpen()) {
        LogFileAdd(QStringLiteral("DMXComm lost"), FComm.errorString());
        FComm.close();
    }
}

void TDmxControl::ResetActivity() {
    FActivity = TActivity::Red;
    emit ActivityChanged();
}

void TDmxControl::NoteActivity() {
    // Any state but lime becomes lime: red, then lime, green, lime, green as data keeps arriving.
    FActivity = FActivity == TActivity::Lime ? TActivity::Green : TActivity::Lime;
    FActivityCaption = QStringLiteral("Data:") + LogTimeNow();
    emit ActivityChanged();
}

void TDmxControl::HandleDmxFrame(TSource source, const ArtNet::TChannels& channels) {
    FChannels = channels;
    // The channel view is signalled only while the dialog shows it; Channels() is current either
    // way.
    if (FChannelViewVisible) emit ChannelsChanged();
    const TDmxCueValues v = DmxCueValues(channels, FCueChannel, FActChannel, FSceneChannel);
    FAct = v.Act;
    FScene = v.Scene;
    FCue = v.Cue;
    FHaveReadouts = true;
    emit ReadoutsChanged();
    // SelectorNone matches neither source, so then no frame reaches ShowCueByNumber.
    const bool selected = (source == TSource::ArtNet && FSelector == SelectorArtNet) ||
                          (source == TSource::DmxSerial && FSelector == SelectorDmx512);
    // Called for every frame, repeats of the same cue included; the target's last-cue check
    // ignores those.
    if (selected && FTarget.IsShowMode()) FTarget.ShowCueByNumber(v.Act, v.Scene, v.Cue, FUseListPosition);
}
