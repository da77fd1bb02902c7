#pragma once
// The PC's IPv4 network interfaces, for sign discovery: addresses, masks, the broadcast
// addresses and the adapter type ("ETHERNET", "WIRELESS", ...).

#include <QList>
#include <QString>

struct tNetworkInterface {
    QString ComputerName;
    QString AddrIP;
    QString SubnetMask;
    QString AddrNet;               // address AND mask
    QString AddrLimitedBroadcast;  // the broadcast address the system reports
    QString AddrDirectedBroadcast; // address OR NOT mask
    bool IsInterfaceUp = false;
    bool BroadcastSupport = false;
    bool IsLoopback = false;
};
using tNetworkInterfaceList = QList<tNetworkInterface>;

// Fills List with one entry per IPv4 address of the PC. Returns true when the system's list
// could be read (the list may still be empty).
bool GetNetworkInterfaces(tNetworkInterfaceList& list);

// The type of the local adapter that has address Ip: "ETHERNET", "WIRELESS", the type's own
// name in upper case for other kinds ("LOOPBACK", "VIRTUAL", ...) or "Unknown".
QString InterfaceType(const QString& ip);
