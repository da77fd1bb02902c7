#pragma once
// TDmxControl: the state behind the DMX setup dialog and the cue channel logic shared by the
// Art-Net input and the DMX serial input.
//
// It holds the dialog's values (input selector, Port-Address, cue/act/scene channels, "Use row
// number?"), the live read-outs (Act, Scene, Cue), the activity indicator and the last channel
// values for the channel view, and it owns the DMX serial port (DMXComm) with its decoder for the
// USB DMX interface protocol. The dialog (cues/ui/DMXForm) only shows this state and forwards
// the user's changes; every rule lives here.

#include "cues/ArtNetCodec.h"
#include "cues/UsbDmxCodec.h"

#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>

class TCueTarget;
struct TSettings;

class TDmxControl : public QObject {
    Q_OBJECT
public:
    enum TSelector { SelectorDmx512 = 0, SelectorArtNet = 1, SelectorNone = 2 };
    enum class TActivity { Red, Lime, Green };
    enum class TSource { ArtNet, DmxSerial };

    static constexpr const char* kPlaceholderPort = "COM%d";
    static inline const QString kComPortMessage =
        QStringLiteral("COM port not available in DMX, please check settings");

    TDmxControl(TCueTarget& target, QObject* parent = nullptr);
    ~TDmxControl() override;

    // Settings: the five persisted values.
    void LoadFromSettings(const TSettings& settings);
    void StoreToSettings(TSettings& settings) const;

    int Selector() const { return FSelector; }
    int Universe() const { return FUniverse; }
    int Subnet() const { return FSubnet; }
    int Net() const { return FNet; }
    int CueChannel() const { return FCueChannel; }
    int ActChannel() const { return FActChannel; }
    int SceneChannel() const { return FSceneChannel; }
    bool UseListPosition() const { return FUseListPosition; }
    quint16 PortAddress() const { return ArtNet::PortAddressOf(FNet, FSubnet, FUniverse); }

    // Setters clamp to the controls' ranges; they take effect with the next datagram or frame.
    void SetUniverse(int v);
    void SetSubnet(int v);
    void SetNet(int v);
    void SetCueChannel(int v);
    void SetActChannel(int v);
    void SetSceneChannel(int v);
    void SetUseListPosition(bool v);

    // DMXSelectorClick: closes DMXComm, records Item, then for DMX-512 opens DMXComm when a real
    // port has been chosen (raising the COM port message when it will not open).
    void DMXSelectorClick(int item);
    // COMComboBoxChange: the chosen port name; DMXComm is reopened only if it was open.
    void COMComboBoxChange(const QString& portName);
    QString ComPortName() const { return FComPortName; }
    bool IsComOpen() const;

    // Read-outs and indicator, as the dialog shows them.
    int Act() const { return FAct; }
    int Scene() const { return FScene; }
    int Cue() const { return FCue; }
    bool HaveReadouts() const { return FHaveReadouts; }
    TActivity Activity() const { return FActivity; }
    QString ActivityCaption() const { return FActivityCaption; }
    const ArtNet::TChannels& Channels() const { return FChannels; }
    // The dialog tells whether the channel view is shown; channel updates are signalled only then.
    void SetChannelViewVisible(bool visible) { FChannelViewVisible = visible; }
    bool ChannelViewVisible() const { return FChannelViewVisible; }
    // The indicator starts red each time the dialog is shown.
    void ResetActivity();

    // Every datagram on the Art-Net port and every decoded serial frame: the indicator toggles
    // between lime and green and shows "Data:" and the time.
    void NoteActivity();
    // One DMX frame from Source: read-outs, channel view and, when Source is the selected input
    // and the main window is in show mode, ShowCueByNumber. Channels beyond Count are 0.
    void HandleDmxFrame(TSource source, const ArtNet::TChannels& channels);

    // The serial line (for tests and diagnostics).
    QSerialPort& DMXComm() { return FComm; }

signals:
    void ActivityChanged();
    void ReadoutsChanged();
    void ChannelsChanged();
    // The selector or the settings as a whole changed (the dialog refreshes its controls).
    void SettingsChanged();
    // A message the operator must see (the COM port one).
    void MessageRaised(const QString& text);

private:
    void OpenComm();
    void CloseComm();
    void CommReadyRead();
    void CommErrorOccurred(QSerialPort::SerialPortError error);

    TCueTarget& FTarget;
    int FSelector = SelectorDmx512;
    int FUniverse = 0;
    int FSubnet = 0;
    int FNet = 0;
    int FCueChannel = 1;
    int FActChannel = 1;
    int FSceneChannel = 1;
    bool FUseListPosition = false;

    QString FComPortName = QString::fromLatin1(kPlaceholderPort);
    QSerialPort FComm;
    UsbDmx::TUsbDmxDecoder FDecoder;

    int FAct = 0;
    int FScene = 0;
    int FCue = 0;
    bool FHaveReadouts = false;
    TActivity FActivity = TActivity::Red;
    QString FActivityCaption;
    ArtNet::TChannels FChannels{};
    bool FChannelViewVisible = false;
};

// Act, Scene and Cue from 512 channel values: Cue = 256 * cue channel + the channel after it
// (0 when the cue channel is 512). Channels are numbered 1 to 512.
struct TDmxCueValues {
    int Act = 0;
    int Scene = 0;
    int Cue = 0;
};
TDmxCueValues DmxCueValues(const ArtNet::TChannels& channels, int cueChannel, int actChannel,
                           int sceneChannel);
