/*
 * Finds the network signs in two stages. StartSearch binds two UDP sockets and starts a timer that
 * broadcasts the discovery datagram, and marked answers add their sender to FPending. When the
 * countdown ends, each pending address takes a free socket from the TCP pool or waits in FWaiting.
 * A socket returns through ReleaseEnquiry on an answer, an error, a disconnect or the 5 s limit,
 * and each release starts waiting addresses on the next event-loop turn.
 */
#include "outputs/SignDiscovery.h"

#include "outputs/USock.h"
#include "support/Clock.h"
#include "support/Log.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QUdpSocket>

// The size 30 keeps the NUL and the LF after the 28 text characters; built from the text alone,
// the array would end at the NUL.
const QByteArray TSignDiscovery::kDiscoveryDatagram("Discovery: Who is out there?\0\n", 30);

QStringList DiscoveryInterfaceChoices() {
    tNetworkInterfaceList list;
    GetNetworkInterfaces(list);
    QStringList ethernet, wireless, others;
    for (const tNetworkInterface& n : list) {
        if (!n.IsInterfaceUp || n.IsLoopback) continue;
        const QString type = InterfaceType(n.AddrIP);
        const QString entry = n.AddrIP + QStringLiteral(" - ") + type;
        if (type == QLatin1String("ETHERNET"))
            ethernet << entry;
        else if (type == QLatin1String("WIRELESS"))
            wireless << entry;
        else
            others << entry;
    }
    return ethernet + wireless + others;
}

void RemoveLumivantaEntries(TOutputConfig& config) {
    config.Entries.removeIf(
        [](const TOutputConfigEntry& e) { return e.Text.contains(QLatin1String("Lumivanta")); });
}

QList<TOutputConfigEntry> MakeDiscoveredEntries(const TFoundSign& sign, const QString& colourName,
                                                const QString& language) {
    // Single-colour and unknown boards keep this default and an empty colour. Board type 4 takes a
    // colour, defaulting to Yellow, and a custom colour derived from it and the width; 0xFF7000 is
    // written FF7000.
    quint32 custom = 0xFF7000;
    QString colour;
    QString kind;
    if (sign.BoardType == 1) {
        kind = OutputKind::Lumivanta;
    } else if (sign.BoardType == 4) {
        kind = OutputKind::LumivantaRGB;
        colour = colourName.isEmpty() ? QStringLiteral("Yellow") : colourName;
        custom = DiscoveryCustomColour(colour, sign.Width);
    }
    const QStringList lines{
        sign.Address + QLatin1Char(':') + sign.Port,
        SettingPrefix::Language + language,
        SettingPrefix::Colour + colour,
        SettingPrefix::Width + QString::number(sign.Width),
        SettingPrefix::Height + QString::number(sign.Height),
        SettingPrefix::CustomColour + QStringLiteral("%1").arg(custom, 6, 16, QLatin1Char('0')).toUpper(),
        SettingPrefix::Version + sign.Version,
        SettingPrefix::Brightness + QStringLiteral("100"),
    };
    if (!kind.isEmpty()) return {TOutputConfigEntry{kind, lines}};
    // An unknown board type makes no kind entry: the lines stand on their own at the top
    // (building skips them), in the same order.
    QList<TOutputConfigEntry> loose;
    for (const QString& l : lines)
        loose.append({l, {}});
    return loose;
}

TSignDiscovery::TSignDiscovery(TClock& clock, QObject* parent) : QObject(parent), FClock(clock) {
    FSearchTimer.setInterval(kSearchTickMs);
    connect(&FSearchTimer, &QTimer::timeout, this, [this] { GuardedCall([this] { SearchTimerTimer(); }); });
    FEnquiryTimer.setInterval(100);
    connect(&FEnquiryTimer, &QTimer::timeout, this, [this] { GuardedCall([this] { CheckEnquiries(); }); });
    for (int i = 0; i < kEnquirySockets; ++i) {
        auto* s = new QTcpSocket(this);
        FEnquiry[size_t(i)] = s;
        connect(s, &QTcpSocket::connected, this, [this, i] { WSocket1SessionConnected(i); });
        connect(s, &QTcpSocket::readyRead, this,
                [this, i] { GuardedCall([this, i] { WSocket1DataAvailable(i); }); });
        connect(s, &QTcpSocket::errorOccurred, this, [this, i] { ReleaseEnquiry(i); });
        connect(s, &QTcpSocket::disconnected, this, [this, i] { ReleaseEnquiry(i); });
    }
}

// The sockets are children destroyed after this body runs; cutting their connections first keeps
// any signal they emit then from reaching this object's handlers.
TSignDiscovery::~TSignDiscovery() {
    for (QTcpSocket* s : FEnquiry)
        s->disconnect(this);
}

void TSignDiscovery::SetPorts(quint16 discoveryPort, quint16 enquiryPort, const QHostAddress& destination) {
    FDiscoveryPort = discoveryPort;
    FEnquiryPort = enquiryPort;
    FDestination = destination;
}

bool TSignDiscovery::StartSearch(const QString& localAddress) {
    LogFileAdd(QStringLiteral("AddLumivantaBtBtnClick"), localAddress);
    for (QUdpSocket* old : {WSocketUDP, FBroadcastUDP}) {
        if (!old) continue;
        old->close();
        old->deleteLater();
    }
    WSocketUDP = new QUdpSocket(this);
    FBroadcastUDP = new QUdpSocket(this);
    const QHostAddress local(localAddress.trimmed());
    const auto share = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
    // The broadcast socket binds to the port the first one actually got, which differs from
    // FDiscoveryPort only when that is 0. The share flags let both sockets hold the port.
    if (local.isNull() || local.protocol() != QAbstractSocket::IPv4Protocol ||
        !WSocketUDP->bind(local, FDiscoveryPort, share) ||
        !FBroadcastUDP->bind(QHostAddress::AnyIPv4, WSocketUDP->localPort(), share)) {
        emit Message(QStringLiteral("Unable to open chosen search interface, please try again."));
        return false;
    }
    FInterfaceIndex = 0;
    // When no interface owns the address, the index stays 0 and broadcast answers are not
    // filtered.
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& e : nif.addressEntries())
            if (e.ip().isEqual(local)) FInterfaceIndex = nif.index();
    for (QUdpSocket* socket : {WSocketUDP, FBroadcastUDP})
        connect(socket, &QUdpSocket::readyRead, this,
                [this, socket] { GuardedCall([this, socket] { WSocketUDPDataAvailable(socket); }); });
    FPending.clear();
    FKnown.clear();
    FCountdown = kSearchTicks;
    FSearchTimer.start();
    return true;
}

void TSignDiscovery::SearchTimerTimer() {
    // One datagram per tick, the last included: a countdown of 10 sends ten datagrams, the tenth
    // at about 2 s.
    if (WSocketUDP) WSocketUDP->writeDatagram(kDiscoveryDatagram, FDestination, FDiscoveryPort);
    if (--FCountdown > 0) return;
    FSearchTimer.stop();
    emit SearchFinished();
    // Addresses that answer after this point stay in FPending unasked until the next search clears
    // them.
    const QStringList pending = FPending;
    FPending.clear();
    for (const QString& a : pending)
        ConnectEnquireSocket(a);
}

void TSignDiscovery::WSocketUDPDataAvailable(QUdpSocket* socket) {
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram(1024);
        if (!datagram.isValid()) break;
        if (FAcceptAnswers && !FAcceptAnswers()) continue;
        // The wildcard socket hears every interface: keep what came in on the chosen one.
        if (socket == FBroadcastUDP && FInterfaceIndex != 0 && datagram.interfaceIndex() != 0 &&
            static_cast<int>(datagram.interfaceIndex()) != FInterfaceIndex)
            continue;
        if (!datagram.data().contains("BRENNHAVEN")) continue;
        bool ok = false;
        const QString address = QHostAddress(datagram.senderAddress().toIPv4Address(&ok)).toString();
        if (ok && !FPending.contains(address)) FPending.append(address);
    }
}

int TSignDiscovery::BusyEnquirySockets() const {
    int n = 0;
    for (bool b : FEnquiryBusy)
        n += b;
    return n;
}

void TSignDiscovery::ConnectEnquireSocket(const QString& address) {
    // FKnown is not checked here, so a sign already reported is asked again and only dropped when
    // its answer comes.
    if (!TryEnquire(address) && !FWaiting.contains(address)) FWaiting.append(address);
}

bool TSignDiscovery::TryEnquire(const QString& address) {
    for (int i = 0; i < kEnquirySockets; ++i) {
        // The address is stored on the socket because the answer handler reads it back from there;
        // the start time is what CheckEnquiries measures against.
        if (FEnquiryBusy[size_t(i)] || FEnquiry[size_t(i)]->state() != QAbstractSocket::UnconnectedState)
            continue;
        FEnquiryBusy[size_t(i)] = true;
        FEnquiryStarted[size_t(i)] = FClock.NowMs();
        FEnquiry[size_t(i)]->setProperty("address", address);
        FEnquiry[size_t(i)]->connectToHost(address, FEnquiryPort);
        FEnquiryTimer.start();
        return true;
    }
    return false; // every socket is busy: the sign waits for the next one to free
}

void TSignDiscovery::WSocket1SessionConnected(int index) {
    FEnquiry[size_t(index)]->write("GI");
}

void TSignDiscovery::WSocket1DataAvailable(int index) {
    QTcpSocket* s = FEnquiry[size_t(index)];
    // Only the first readyRead's bytes are judged, since the socket is then aborted. The peer port
    // is read before the abort resets it.
    const QByteArray text = s->readAll();
    const QString address = s->property("address").toString();
    const QString port = QString::number(s->peerPort());
    s->abort();
    // Released before the checks, so a rejected answer frees its slot too; if the abort already
    // released it, the busy guard makes this call do nothing.
    ReleaseEnquiry(index);
    if (text.size() <= 9 || address.isEmpty() || FKnown.contains(address)) return;
    FKnown.append(address);
    TFoundSign sign;
    sign.Address = address;
    sign.Port = port;
    sign.Width = GetEnquiryValue(text, 'W');
    sign.Height = GetEnquiryValue(text, 'H');
    sign.BoardType = GetEnquiryValue(text, 'B');
    sign.Version = GetEnquiryVersion(text);
    LogFileAdd(QStringLiteral("WSocket1DataAvailable"), address);
    emit SignFound(sign);
}

void TSignDiscovery::ReleaseEnquiry(int index) {
    // Error, disconnect, timeout and answer can all arrive for one enquiry; only the first frees
    // the slot.
    if (!FEnquiryBusy[size_t(index)]) return;
    FEnquiryBusy[size_t(index)] = false;
    QTcpSocket* s = FEnquiry[size_t(index)];
    if (s->state() != QAbstractSocket::UnconnectedState) s->abort();
    // Start the next waiting sign once this socket has settled.
    QMetaObject::invokeMethod(
        this, [this] { StartWaiting(); }, Qt::QueuedConnection);
}

void TSignDiscovery::StartWaiting() {
    while (!FWaiting.isEmpty() && TryEnquire(FWaiting.first()))
        FWaiting.removeFirst();
    if (BusyEnquirySockets() == 0 && FWaiting.isEmpty()) FEnquiryTimer.stop();
}

void TSignDiscovery::CheckEnquiries() {
    const qint64 now = FClock.NowMs();
    for (int i = 0; i < kEnquirySockets; ++i)
        if (FEnquiryBusy[size_t(i)] && now - FEnquiryStarted[size_t(i)] >= kEnquiryLimitMs) ReleaseEnquiry(i);
}
