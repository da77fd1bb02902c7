/*
 * Builds and parses the cue datagrams and runs both ends of sync over UDP. The master keeps one
 * broadcast socket per qualifying adapter and writes each cue to all of them. The backup keeps one
 * listening socket and turns valid datagrams into cueReceived. Each side's open call closes what
 * it had first, so reopening never leaves old sockets behind.
 */
#include "show/ShowSync.h"

#include "outputs/USock.h"
#include "support/Log.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace ShowSync {

// Row 42 gives the bytes CUE=42 followed by CR.
QByteArray SyncMessage(int row) { return QByteArrayLiteral("CUE=") + QByteArray::number(row) + '\r'; }

std::optional<int> ParseSyncDatagram(const QByteArray& datagram, int rowCount) {
    QByteArray normalised = datagram;
    normalised.replace("\r\n", "\n");
    // CR LF is folded first so it becomes one line break, not two breaks with an empty line
    // between them.
    normalised.replace('\r', '\n');
    std::optional<QByteArray> value;
    for (const QByteArray& line : normalised.split('\n')) {
        if (!line.contains("CUE=")) continue;
        // A later CUE line overwrites an earlier one even when its value is invalid; the earlier
        // value is not kept as a fallback. Example: CUE=3 CR LF CUE=7 CR gives the value 7.
        value = line.mid(line.indexOf('=') + 1).left(255);
    }
    if (!value || value->isEmpty()) return std::nullopt;
    for (const char c : *value)
        if (c < '0' || c > '9') return std::nullopt;
    bool ok = false;
    const int row = value->toInt(&ok);
    // ok is false when a digit string is too long for an int.
    if (!ok || row < 0 || row >= rowCount) return std::nullopt;
    return row;
}

QList<TSyncAdapter> SystemAdapters() {
    QList<TSyncAdapter> adapters;
    tNetworkInterfaceList list;
    GetNetworkInterfaces(list);
    for (const tNetworkInterface& n : list)
        adapters.append({InterfaceType(n.AddrIP), n.IsInterfaceUp, QHostAddress(n.AddrIP), QHostAddress(n.SubnetMask)});
    return adapters;
}

QHostAddress SubnetBroadcast(const QHostAddress& address, const QHostAddress& netmask) {
    // All host bits are set: a mask with its low 8 bits clear turns the address's low 8 bits into
    // ones.
    return QHostAddress(address.toIPv4Address() | ~netmask.toIPv4Address());
}

} // namespace ShowSync

TShowSyncMaster::TShowSyncMaster(QObject* parent) : QObject(parent) {}

TShowSyncMaster::~TShowSyncMaster() { CloseBroadcastPorts(); }

void TShowSyncMaster::OpenBroadcastUDPPorts(const QList<ShowSync::TSyncAdapter>& adapters, quint16 port) {
    LogFileAdd(QStringLiteral("OpenBroadcastUDPPorts"));
    // Earlier sockets are closed so a reopen never doubles the targets; FOpen is set even when no
    // adapter bound.
    CloseBroadcastPorts();
    for (const ShowSync::TSyncAdapter& adapter : adapters) {
        if (adapter.Type != QLatin1String("ETHERNET") && adapter.Type != QLatin1String("WIRELESS")) continue;
        if (!adapter.Up) continue;
        auto socket = std::make_unique<QUdpSocket>();
        if (!socket->bind(adapter.Address, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
            continue;
        FTargets.push_back({std::move(socket), ShowSync::SubnetBroadcast(adapter.Address, adapter.Netmask), port});
    }
    FOpen = true;
}

bool TShowSyncMaster::CloseBroadcastPorts() {
    bool clean = true;
    for (TTarget& target : FTargets) {
        target.Socket->close();
        // A socket that is still not unconnected after close() marks the result unclean, but every
        // socket is dropped either way.
        if (target.Socket->state() != QAbstractSocket::UnconnectedState) clean = false;
    }
    FTargets.clear();
    FOpen = false;
    return clean;
}

void TShowSyncMaster::BroadcastCue(int row) {
    const QByteArray message = ShowSync::SyncMessage(row);
    for (TTarget& target : FTargets) target.Socket->writeDatagram(message, target.Destination, target.Port);
}

QList<QHostAddress> TShowSyncMaster::Destinations() const {
    QList<QHostAddress> list;
    for (const TTarget& target : FTargets) list.append(target.Destination);
    return list;
}

TShowSyncBackup::TShowSyncBackup(QObject* parent) : QObject(parent) {}

TShowSyncBackup::~TShowSyncBackup() = default;

bool TShowSyncBackup::OpenSyncPort(quint16 port) {
    LogFileAdd(QStringLiteral("OpenSyncPort"));
    CloseSyncPort();
    FSocket = std::make_unique<QUdpSocket>();
    // On failure the error is logged and the socket is dropped, so IsListening() reports false.
    if (!FSocket->bind(QHostAddress::AnyIPv4, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        LogFileAdd(QStringLiteral("OpenSyncPort"), FSocket->errorString());
        FSocket.reset();
        return false;
    }
    connect(FSocket.get(), &QUdpSocket::readyRead, this, [this] { GuardedCall([this] { ReadPending(); }); });
    return true;
}

void TShowSyncBackup::CloseSyncPort() { FSocket.reset(); }

bool TShowSyncBackup::IsListening() const { return FSocket != nullptr; }

// FSocket is checked again on each pass, so a port closed while a cue is being handled ends the
// loop.
void TShowSyncBackup::ReadPending() {
    // A bounded number per event: under a flood the queue never empties, and the cue inputs and
    // the timers must still have their turn. What is left raises the event again.
    for (int n = 0; n < kMaxDatagramsPerEvent && FSocket && FSocket->hasPendingDatagrams(); ++n)
        SyncSocketDataAvailable(FSocket->receiveDatagram().data());
}

void TShowSyncBackup::SyncSocketDataAvailable(const QByteArray& datagram) {
    // The row count is read for each datagram; with the default count of zero every row is
    // rejected.
    if (const std::optional<int> row = ShowSync::ParseSyncDatagram(datagram, FRowCount()))
        emit cueReceived(*row);
}

