// The interface list and adapter types, inside a private namespace with one veth pair.

#include "outputs/USock.h"

#include "outputs/NetTestHelpers.h"

#include <QTest>

class TstUSock : public QObject {
    Q_OBJECT
private slots:
    void ListsAddressesMasksAndBroadcasts();
};

void TstUSock::ListsAddressesMasksAndBroadcasts() {
    nettest::Run("ip", {"link", "add", "ue0", "type", "veth", "peer", "name", "ue1"});
    nettest::Run("ip", {"addr", "add", "10.77.0.5/24", "broadcast", "10.77.0.255", "dev", "ue0"});
    nettest::Run("ip", {"link", "set", "ue0", "up"});
    tNetworkInterfaceList list;
    QVERIFY(GetNetworkInterfaces(list));
    const tNetworkInterface* veth = nullptr;
    const tNetworkInterface* lo = nullptr;
    // Scans the whole list for both addresses; a pointer stays null when no interface carries its
    // address, and the QVERIFY below catches that before any dereference.
    for (const auto& n : list) {
        if (n.AddrIP == "10.77.0.5") veth = &n;
        if (n.AddrIP == "127.0.0.1") lo = &n;
    }
    QVERIFY(veth && lo);
    QCOMPARE(veth->SubnetMask, QString("255.255.255.0"));
    QCOMPARE(veth->AddrNet, QString("10.77.0.0"));
    QCOMPARE(veth->AddrDirectedBroadcast, QString("10.77.0.255"));
    // The limited-broadcast field is expected to hold the subnet's broadcast here too, not
    // 255.255.255.255.
    QCOMPARE(veth->AddrLimitedBroadcast, QString("10.77.0.255"));
    QVERIFY(veth->BroadcastSupport);
    QVERIFY(!veth->IsLoopback);
    QVERIFY(lo->IsLoopback);
    QVERIFY(lo->IsInterfaceUp);
    QCOMPARE(InterfaceType("10.77.0.5"), QString("ETHERNET"));
    QCOMPARE(InterfaceType("127.0.0.1"), QString("LOOPBACK"));
    // An address on no interface falls back to "Unknown".
    QCOMPARE(InterfaceType("192.0.2.99"), QString("Unknown"));
}

QTEST_GUILESS_MAIN(TstUSock)
#include "tst_usock.moc"
