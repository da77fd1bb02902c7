/*
 * Builds every cue input over one shared TDmxControl, passes all of their messages out through one
 * MessageRaised signal, and opens the Art-Net and OSC listeners at start-up and the remote server
 * in show mode.
 */
#include "cues/CueInputs.h"

// FDmx is declared before FArtNet and FOsc, so it is built before they take it.
TCueInputs::TCueInputs(TCueTarget& target, const TCueInputPorts& ports, QObject* parent)
    : QObject(parent), FDmx(target),
      FArtNet(FDmx, ports.ListenAddress, ports.ArtNetPort, ports.PollReplyAddress, ports.PollReplyPort),
      FOsc(target, FDmx, ports.ListenAddress, ports.OscPort),
      FRemote(target, ports.ListenAddress, ports.RemotePort) {
    connect(&FDmx, &TDmxControl::MessageRaised, this, &TCueInputs::MessageRaised);
    connect(&FArtNet, &TArtNetNode::MessageRaised, this, &TCueInputs::MessageRaised);
    connect(&FOsc, &TOscNode::MessageRaised, this, &TCueInputs::MessageRaised);
    connect(&FRemote, &TRemoteControlServer::MessageRaised, this, &TCueInputs::MessageRaised);
}

void TCueInputs::Start() {
    FArtNet.Open();
    FOsc.Open();
}

void TCueInputs::EnterShowMode() {
    FRemote.Open();
}

void TCueInputs::EnterEditMode() {
    FRemote.Close();
}
