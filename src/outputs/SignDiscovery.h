#pragma once
// Finding the product's own network signs ("Find Lumivanta"). A search sends the discovery
// datagram "Discovery: Who is out there?" NUL LF to 255.255.255.255:30303 from the chosen
// interface ten times, 200 ms apart, collecting the addresses of every answer that contains
// "BRENNHAVEN"; then each sign is asked over TCP 9760 with "GI" for its width, height, board
// type and firmware version.
//
// Signs answer to the sender's address or by broadcast. A socket bound to the interface's
// address sends the datagrams (so they leave through that interface) and receives the answers
// sent to that address; on Linux such a socket receives no broadcasts, so a second socket bound
// to any address on the same port receives those, keeping only what arrives on the chosen
// interface. Each answer is reported through SignFound; the output dialog asks
// the captioner for colour and language and adds the entry (MakeDiscoveredEntries).
//
// Enquiries use a pool of 100 TCP sockets; more signs than free sockets wait for one to free.
// An enquiry that gets no answer within 5 s is given up so its socket returns to the pool.

#include "outputs/OutputConfig.h"

#include <QHostAddress>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>

class QTcpSocket;
class QUdpSocket;
class TClock;

struct TFoundSign {
    QString Address;
    QString Port;
    int Width = -1;
    int Height = -1;
    int BoardType = -1; // 1 single colour, 4 RGB
    QString Version;
};

// Interfaces to search on: "address - TYPE" for every interface that is up and not loopback,
// Ethernet first, then wireless, then the others.
QStringList DiscoveryInterfaceChoices();
// Removes every top-level entry whose text contains "Lumivanta".
void RemoveLumivantaEntries(TOutputConfig& config);
// The entries one discovered sign adds at the top of the tree, in tree order. ColourName is the
// captioner's answer for an RGB sign (empty means "Yellow"); Language the chosen language.
QList<TOutputConfigEntry> MakeDiscoveredEntries(const TFoundSign& sign, const QString& colourName,
                                                const QString& language);

Q_DECLARE_METATYPE(TFoundSign)

class TSignDiscovery : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kDiscoveryPort = 30303;
    static constexpr quint16 kEnquiryPort = 9760;
    static constexpr int kSearchTicks = 10;
    static constexpr int kSearchTickMs = 200;
    static constexpr int kEnquirySockets = 100;
    static constexpr qint64 kEnquiryLimitMs = 5000;
    static const QByteArray kDiscoveryDatagram;

    explicit TSignDiscovery(TClock& clock, QObject* parent = nullptr);
    ~TSignDiscovery() override;

    // Starts a search from LocalAddress (the text before " - " of the chosen interface). False
    // (and Message "Unable to open chosen search interface, please try again.") when the
    // discovery socket cannot be opened there.
    bool StartSearch(const QString& localAddress);
    bool IsSearching() const { return FSearchTimer.isActive(); }
    // Answers are ignored while this says no (show mode with the dialog hidden).
    void SetAcceptAnswers(std::function<bool()> accept) { FAcceptAnswers = std::move(accept); }
    // Forgets the signs already added (a search start, or an entry deleted in the dialog).
    void ClearKnownAddresses() { FKnown.clear(); }

    // Tests and the benchmark point these at loopback ports.
    void SetPorts(quint16 discoveryPort, quint16 enquiryPort,
                  const QHostAddress& destination = QHostAddress::Broadcast);

    void SearchTimerTimer();
    void ConnectEnquireSocket(const QString& address);
    // Gives up enquiries older than the limit (runs from a timer; tests call it).
    void CheckEnquiries();

    const QStringList& PendingAddresses() const { return FPending; }
    const QStringList& KnownAddresses() const { return FKnown; }
    int BusyEnquirySockets() const;
    int WaitingEnquiries() const { return static_cast<int>(FWaiting.size()); }

signals:
    void SearchFinished();
    void SignFound(const TFoundSign& sign);
    void Message(const QString& text);

private:
    void WSocketUDPDataAvailable(QUdpSocket* socket);
    void WSocket1SessionConnected(int index);
    void WSocket1DataAvailable(int index);
    bool TryEnquire(const QString& address);
    void ReleaseEnquiry(int index);
    void StartWaiting();

    TClock& FClock;
    QUdpSocket* WSocketUDP = nullptr;    // bound to the chosen interface's address: sends
    QUdpSocket* FBroadcastUDP = nullptr; // bound to any address on the same port: broadcast answers
    int FInterfaceIndex = 0;             // the chosen interface (0: unknown, nothing filtered)
    std::array<QTcpSocket*, kEnquirySockets> FEnquiry{};
    std::array<qint64, kEnquirySockets> FEnquiryStarted{};
    std::array<bool, kEnquirySockets> FEnquiryBusy{};
    QStringList FPending;
    QStringList FKnown;
    QStringList FWaiting;
    int FCountdown = 0;
    QTimer FSearchTimer;
    QTimer FEnquiryTimer;
    std::function<bool()> FAcceptAnswers;
    quint16 FDiscoveryPort = kDiscoveryPort;
    quint16 FEnquiryPort = kEnquiryPort;
    QHostAddress FDestination = QHostAddress::Broadcast;
};
