#include "outputs/TabletChannels.h"

#include "outputs/OutputConfig.h"
#include "outputs/OutputPortTable.h"
#include "outputs/SendData.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <QHostAddress>
#include <QUdpSocket>

TTabletChannels::TTabletChannels(TOutputPortTable& table, std::function<QStringList()> headers,
                                 QObject* parent)
    : QObject(parent), FTable(table), FHeaders(std::move(headers)) {
    FTabletTimer.setInterval(kTabletRepeatMs);
    FLanguageTimer.setInterval(kLanguageListMs);
    connect(&FTabletTimer, &QTimer::timeout, this, [this] { GuardedCall([this] { TabletTimerTimer(); }); });
    connect(&FLanguageTimer, &QTimer::timeout, this,
            [this] { GuardedCall([this] { TimerLanguageTimer(); }); });
    // A table built again while the show runs (the script's columns changed) gets its language
    // sockets at once; otherwise they wait for show mode.
    connect(&FTable, &TOutputPortTable::TableChanged, this, [this] {
        if (IsRunning())
            BroadCastLanguageSetup();
        else
            CloseLanguageSockets();
    });
}

TTabletChannels::~TTabletChannels() {
    CloseLanguageSockets();
}

void TTabletChannels::Start() {
    BroadCastLanguageSetup();
    FTabletTimer.start();
    FLanguageTimer.start();
}

void TTabletChannels::Stop() {
    FTabletTimer.stop();
    FLanguageTimer.stop();
    CloseLanguageSockets();
}

void TTabletChannels::CloseLanguageSockets() {
    for (QUdpSocket*& s : FLanguageSockets) {
        if (!s) continue;
        s->close();
        s->deleteLater();
        s = nullptr;
    }
}

void TTabletChannels::BroadCastLanguageSetup() {
    LogFileAdd(QStringLiteral("BroadCastLanguageSetup"));
    CloseLanguageSockets();
    for (int i = 0; i < TOutputPortTable::kSlots; ++i) {
        TSendCOMTCPUDP* p = FTable.OutputPort(i);
        if (!p || p->FPortName != OutputKind::Tablet) continue;
        p->ResolveUdpAddress(); // nothing to do when the table has done it
        // A slot whose address cannot be used is skipped. A host name is the slot's own
        // lookup: the list goes out once its answer is there.
        const QHostAddress to = p->UdpAddress();
        const bool usable = p->UdpLookupRunning() || to.protocol() == QAbstractSocket::IPv4Protocol;
        if (!usable) continue;
        auto* s = new QUdpSocket(this);
        if (!s->bind(QHostAddress::AnyIPv4, 0)) {
            delete s;
            continue;
        }
        FLanguageSockets[size_t(i)] = s;
    }
}

void TTabletChannels::TabletTimerTimer() {
    // Slots left empty ("Configure Widths" makes no port for some kinds) are passed over.
    for (int i = 0; i < TOutputPortTable::kSlots - 1; ++i) {
        TSendCOMTCPUDP* p = FTable.OutputPort(i);
        if (!p) continue;
        if (p->FPortName == OutputKind::Tablet && !p->FSentData.isEmpty()) p->SetSendData(p->FSentData);
    }
}

void TTabletChannels::TimerLanguageTimer() {
    const QStringList headers = FHeaders ? FHeaders() : QStringList();
    QByteArray list = Cp1252::Encode(headers.join(QChar(0x00A6)));
    list += '\r';
    for (int i = 0; i < TOutputPortTable::kSlots; ++i) {
        QUdpSocket* s = FLanguageSockets[size_t(i)];
        const TSendCOMTCPUDP* p = FTable.OutputPort(i);
        if (!s || !p || p->FPortName != OutputKind::Tablet) continue;
        const QHostAddress to = p->UdpAddress();
        if (to.protocol() != QAbstractSocket::IPv4Protocol) continue; // still looking up
        s->writeDatagram(list, to, kLanguagePort);
    }
}
