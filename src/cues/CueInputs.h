#pragma once
// TCueInputs: every cue input of the station in one object, built once by the session.
//
//   Start()          start-up: opens the Art-Net listener, then the OSC listener (each raises its
//                    message when its port is taken; the program goes on without it)
//   EnterShowMode()  opens the remote-control server (raising its message when port 11000 is
//                    taken; the show goes on without remote control)
//   EnterEditMode()  closes it
//
// The DMX setup dialog edits Dmx(); the settings are moved with Dmx().LoadFromSettings and
// StoreToSettings. Messages the operator must see arrive through MessageRaised; the UI shows them
// with ShowNonBlockingMessage (support/ui/ShowMessageBox.h).

#include "cues/ArtNetNode.h"
#include "cues/DmxControl.h"
#include "cues/OscNode.h"
#include "cues/RemoteControl.h"

#include <QHostAddress>
#include <QObject>

class TCueTarget;

// Where the inputs listen and where the poll reply goes; the defaults are the program's.
struct TCueInputPorts {
    QHostAddress ListenAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 ArtNetPort = ArtNet::kPort;
    QHostAddress PollReplyAddress = QHostAddress(QHostAddress::Broadcast);
    quint16 PollReplyPort = ArtNet::kPort;
    quint16 OscPort = Osc::kPort;
    quint16 RemotePort = Remote::kPort;

    // Every input on a free loopback port and the poll reply to loopback: for tests and
    // benchmarks that run the whole program beside other processes.
    static TCueInputPorts Loopback() {
        TCueInputPorts ports;
        ports.ListenAddress = QHostAddress(QHostAddress::LocalHost);
        ports.ArtNetPort = 0;
        ports.PollReplyAddress = QHostAddress(QHostAddress::LocalHost);
        ports.OscPort = 0;
        ports.RemotePort = 0;
        return ports;
    }
};

class TCueInputs : public QObject {
    Q_OBJECT
public:
    explicit TCueInputs(TCueTarget& target, const TCueInputPorts& ports = TCueInputPorts(),
                        QObject* parent = nullptr);

    void Start();
    void EnterShowMode();
    void EnterEditMode();

    TDmxControl& Dmx() { return FDmx; }
    TArtNetNode& ArtNetNode() { return FArtNet; }
    TOscNode& OscNode() { return FOsc; }
    TRemoteControlServer& RemoteControl() { return FRemote; }

signals:
    void MessageRaised(const QString& text);

private:
    TDmxControl FDmx;
    TArtNetNode FArtNet;
    TOscNode FOsc;
    TRemoteControlServer FRemote;
};
