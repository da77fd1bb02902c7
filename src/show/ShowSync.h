#pragma once
// Show sync between two captioning stations. The master broadcasts "CUE=<row>" CR on UDP
// 11001 to the subnet of every wired or wireless adapter that is up, each time the show moves
// on; a backup in show mode listens on the same port and selects that row in its own script.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QUdpSocket;

namespace ShowSync {

constexpr quint16 kSyncPort = 11001;

// "CUE=" + row in decimal + CR.
QByteArray SyncMessage(int row);
// The row a sync datagram selects: of the lines (CR, LF or CR LF) that contain "CUE=", the last
// one wins; its value is the text after the line's first "=" (at most 255 characters), and must
// be a plain decimal number from 0 to RowCount - 1.
std::optional<int> ParseSyncDatagram(const QByteArray& datagram, int rowCount);

// One adapter as the master sees it.
struct TSyncAdapter {
    QString Type; // "ETHERNET", "WIRELESS" or another type name
    bool Up = false;
    QHostAddress Address;
    QHostAddress Netmask;
};
// The adapters of this PC (IPv4 addresses only), in the system's order.
QList<TSyncAdapter> SystemAdapters();
// Address OR NOT mask.
QHostAddress SubnetBroadcast(const QHostAddress& address, const QHostAddress& netmask);

} // namespace ShowSync

// The master's broadcast sockets.
class TShowSyncMaster : public QObject {
    Q_OBJECT
public:
    explicit TShowSyncMaster(QObject* parent = nullptr);
    ~TShowSyncMaster() override;

    // One socket per qualifying adapter (wired or wireless, up), bound to the adapter's address
    // and the sync port, aimed at its subnet broadcast. An adapter whose socket fails is skipped.
    void OpenBroadcastUDPPorts(const QList<ShowSync::TSyncAdapter>& adapters = ShowSync::SystemAdapters(),
                               quint16 port = ShowSync::kSyncPort);
    // Closes every socket; returns false when one could not be closed cleanly (the caller shows
    // "Problem closing Broadcast port").
    bool CloseBroadcastPorts();
    bool IsOpen() const { return FOpen; }
    // Sends "CUE=" + Cue + CR on every socket; a failing socket does not stop the others.
    void BroadcastCue(int row);
    // Where the sockets send (for the status line and tests).
    QList<QHostAddress> Destinations() const;

private:
    struct TTarget {
        std::unique_ptr<QUdpSocket> Socket;
        QHostAddress Destination;
        quint16 Port;
    };
    std::vector<TTarget> FTargets;
    bool FOpen = false;
};

// The backup's listener.
class TShowSyncBackup : public QObject {
    Q_OBJECT
public:
    // Datagrams handled per receive event; the rest wait for the next turn of the event loop.
    static constexpr int kMaxDatagramsPerEvent = 32;

    explicit TShowSyncBackup(QObject* parent = nullptr);
    ~TShowSyncBackup() override;

    // Listens on 0.0.0.0:Port. False when the port cannot be opened.
    bool OpenSyncPort(quint16 port = ShowSync::kSyncPort);
    void CloseSyncPort();
    bool IsListening() const;
    // Rows outside 0..RowCount-1 are ignored. The count is asked for when a datagram arrives,
    // so lines inserted during the show (caption timing's markers) can be followed too.
    void SetRowCount(std::function<int()> rowCount) { FRowCount = std::move(rowCount); }
    void SetRowCount(int rowCount) {
        FRowCount = [rowCount] { return rowCount; };
    }
    // Handles one datagram (the socket's receive event calls it).
    void SyncSocketDataAvailable(const QByteArray& datagram);

signals:
    // The master's selected row: select it and centre it.
    void cueReceived(int row);

private:
    void ReadPending();

    std::unique_ptr<QUdpSocket> FSocket;
    std::function<int()> FRowCount = [] { return 0; };
};
