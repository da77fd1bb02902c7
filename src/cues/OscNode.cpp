#include "cues/OscNode.h"

#include "cues/CueTarget.h"
#include "cues/DmxControl.h"
#include "support/Log.h"

#include <QNetworkDatagram>

TOscNode::TOscNode(TCueTarget& target, const TDmxControl& dmx, QHostAddress listenAddress, quint16 listenPort,
                   QObject* parent)
    : QObject(parent), FTarget(target), FDmx(dmx), FListenAddress(std::move(listenAddress)),
      FListenPort(listenPort) {
    connect(&FSocket, &QUdpSocket::readyRead, this,
            [this] { GuardedCall([this] { OSCSocketDataAvailable(); }); });
}

bool TOscNode::Open() {
    FSocket.close();
    if (!FSocket.bind(FListenAddress, FListenPort)) {
        LogFileAdd(QStringLiteral("OSCSocket open failed"), FSocket.errorString());
        emit MessageRaised(kOpenFailedMessage);
        return false;
    }
    LogFileAdd(QStringLiteral("OSCSocket listening"), QString::number(FSocket.localPort()));
    return true;
}

void TOscNode::OSCSocketDataAvailable() {
    // A bounded number per event: under a flood the queue never empties, and the other inputs
    // and the timers must still have their turn. What is left raises the event again.
    for (int n = 0; n < kMaxDatagramsPerEvent && FSocket.hasPendingDatagrams(); ++n) {
        const QNetworkDatagram d = FSocket.receiveDatagram(Osc::kMaxDatagram);
        if (!d.isValid()) return;
        const QByteArray data = d.data();
        GuardedCall([&] { HandleDatagram(data); });
    }
}

void TOscNode::HandleDatagram(QByteArrayView datagram) {
    const Osc::TMessage m = Osc::Parse(datagram);
    switch (m.Kind) {
    case Osc::TKind::Line:
        LogFileAdd(QStringLiteral("OSC /line"), QString::number(m.Cue));
        if (FTarget.IsShowMode()) FTarget.ShowCueByNumber(0, 0, m.Cue, FDmx.UseListPosition());
        return;
    case Osc::TKind::Cue: {
        LogFileAdd(QStringLiteral("OSC /cue"), m.Name);
        // An empty name would match the first line without a cue; it names no cue.
        if (m.Name.isEmpty()) return;
        if (const int row = FTarget.FirstRowWithCue(m.Name); row >= 1) {
            FTarget.SelectRow(row);
            FTarget.GridRightArrowPress();
        }
        return;
    }
    case Osc::TKind::Key: {
        LogFileAdd(QStringLiteral("OSC /key"), QString::number(m.VirtualKey));
        const Osc::TKeyPress k = Osc::KeyFromVirtualKey(m.VirtualKey);
        if (k.Key != Qt::Key_unknown) FTarget.MainWindowKeyPress(k.Key, k.Modifiers);
        return;
    }
    case Osc::TKind::None:
        return;
    }
}
