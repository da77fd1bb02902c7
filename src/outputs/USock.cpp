/*
 * Reads the PC's network adapters through QNetworkInterface and turns each IPv4 address into a
 * record of dotted strings, plus the adapter's up, broadcast and loopback flags.
 * GetNetworkInterfaces walks every adapter and every address entry and skips other protocols.
 * InterfaceType searches the same entries for one address and names that adapter's type.
 */
#include "outputs/USock.h"

#include "support/Log.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QMetaEnum>
#include <QNetworkInterface>

namespace {

QString Dotted(quint32 v) {
    return QHostAddress(v).toString();
}

QString TypeName(QNetworkInterface::InterfaceType t) {
    switch (t) {
    case QNetworkInterface::Ethernet:
        return QStringLiteral("ETHERNET");
    case QNetworkInterface::Wifi:
        return QStringLiteral("WIRELESS");
    default:
        break;
    }
    const QMetaEnum e = QMetaEnum::fromType<QNetworkInterface::InterfaceType>();
    const char* key = e.valueToKey(t);
    // Kinds other than Ethernet and Wi-Fi take their enumerator name from Qt's meta-object data in
    // upper case, so Loopback gives LOOPBACK; a value with no name gives "Unknown".
    return key ? QString::fromLatin1(key).toUpper() : QStringLiteral("Unknown");
}

} // namespace

bool GetNetworkInterfaces(tNetworkInterfaceList& list) {
    LogFileAdd(QStringLiteral("GetNetworkInterfaces"));
    list.clear();
    const QString computer = QHostInfo::localHostName();
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nif : all) {
        const auto flags = nif.flags();
        for (const QNetworkAddressEntry& e : nif.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
            tNetworkInterface n;
            n.ComputerName = computer;
            const quint32 ip = e.ip().toIPv4Address();
            const quint32 mask = e.netmask().toIPv4Address();
            n.AddrIP = Dotted(ip);
            n.SubnetMask = Dotted(mask);
            n.AddrNet = Dotted(ip & mask);
            n.AddrLimitedBroadcast = e.broadcast().isNull() ? QString() : e.broadcast().toString();
            n.AddrDirectedBroadcast = Dotted(ip | ~mask);
            n.IsInterfaceUp = flags.testFlag(QNetworkInterface::IsUp);
            n.BroadcastSupport = flags.testFlag(QNetworkInterface::CanBroadcast);
            n.IsLoopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            list.append(n);
        }
    }
    return true;
}

QString InterfaceType(const QString& ip) {
    const QHostAddress wanted(ip);
    if (wanted.isNull()) return QStringLiteral("Unknown");
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& e : nif.addressEntries())
            if (e.ip().isEqual(wanted)) return TypeName(nif.type());
    return QStringLiteral("Unknown");
}
