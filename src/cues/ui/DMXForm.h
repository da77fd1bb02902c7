#pragma once
// TDMXSetup (form "DMXSetup"): the modeless DMX setup dialog. It shows and edits the state of
// TDmxControl: the input selector, the Art-Net Port-Address, the cue channel, "Use row number?",
// the DMX COM port, the live read-outs, the activity indicator and the channel view. Every rule
// lives in TDmxControl; the dialog forwards the operator's changes and paints what it is told.

#include <QDialog>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class TDmxControl;
struct TSettings;

// The channel view: 512 channel values as decimal text, 16 columns of 24 pixels and 32 rows of 12
// pixels, each value right-aligned in its column. 384 x 384 pixels, so all 512 channels show.
class TDmxChannelView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 16;
    static constexpr int kColumnWidth = 24;
    static constexpr int kRowHeight = 12;
    explicit TDmxChannelView(const TDmxControl& dmx, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kColumns * kColumnWidth, 32 * kRowHeight}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const TDmxControl& FDmx;
};

class TDMXSetup : public QDialog {
    Q_OBJECT
public:
    using TComPortLister = std::function<QStringList()>;
    // ListComPorts: the serial port names offered (default: this machine's ports, sorted).
    explicit TDMXSetup(TDmxControl& dmx, QWidget* parent = nullptr, TComPortLister listComPorts = {});

    static QStringList DefaultComPortList();

    // The five persisted values go through TDmxControl.
    void LoadSettings(const TSettings& settings);
    void SaveSettings(TSettings& settings) const;

    // Controls, named as the form names them (for the main window and tests).
    QButtonGroup* DMXSelector() const { return FSelector; }
    QRadioButton* SelectorButton(int item) const;
    QSpinBox* CueSpinEdit() const { return FCueSpin; }
    QSpinBox* ActSpinEdit() const { return FActSpin; }
    QSpinBox* SceneSpinEdit() const { return FSceneSpin; }
    QCheckBox* UseListPosition() const { return FUseListPosition; }
    QSpinBox* UniverseSpin() const { return FUniverseSpin; }
    QSpinBox* SubnetSpin() const { return FSubnetSpin; }
    QSpinBox* NetSpin() const { return FNetSpin; }
    QComboBox* COMComboBox() const { return FComCombo; }
    QGroupBox* PortAddress() const { return FPortAddressBox; }
    QGroupBox* COMBox() const { return FComBox; }
    QLabel* ActPanel() const { return FActPanel; }
    QLabel* ScenePanel() const { return FScenePanel; }
    QLabel* CuePanel() const { return FCuePanel; }
    QLabel* IncomingData() const { return FIncomingData; }
    TDmxChannelView* DiagImage() const { return FDiagImage; }

    void IncomingDataClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormShow();
    void DMXSelectorClick(int item);
    void COMComboBoxChange(int index);
    void FillComPorts();
    void ShowGroupsFor(int item);
    void RefreshSettings();
    void RefreshActivity();
    void RefreshReadouts();

    TDmxControl& FDmx;
    TComPortLister FListComPorts;
    QButtonGroup* FSelector = nullptr;
    QSpinBox* FCueSpin = nullptr;
    QSpinBox* FActSpin = nullptr;
    QSpinBox* FSceneSpin = nullptr;
    QCheckBox* FUseListPosition = nullptr;
    QSpinBox* FUniverseSpin = nullptr;
    QSpinBox* FSubnetSpin = nullptr;
    QSpinBox* FNetSpin = nullptr;
    QComboBox* FComCombo = nullptr;
    QGroupBox* FPortAddressBox = nullptr;
    QGroupBox* FComBox = nullptr;
    QLabel* FActPanel = nullptr;
    QLabel* FScenePanel = nullptr;
    QLabel* FCuePanel = nullptr;
    QLabel* FIncomingData = nullptr;
    TDmxChannelView* FDiagImage = nullptr;
};
