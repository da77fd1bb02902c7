// Sign discovery inside a private network namespace: the PC on 10.77.0.1 (a veth interface),
// two emulated signs on 10.77.0.2 (RGB, 384 pixels) and 10.77.0.3 (single colour, 352 pixels),
// real broadcasts to 255.255.255.255:30303 and real enquiries on TCP 9760. A second veth
// interface (10.78.0.1) carries a sign that must not be found from the first.

#include "outputs/SignDiscovery.h"
#include "support/Clock.h"

#include "outputs/NetTestHelpers.h"

#include <QSignalSpy>
#include <QTest>

using namespace nettest;

// The slots depend on the two veth pairs that initTestCase builds before any of them runs, and
// each emulated sign lives only as long as its TEmulatorProcess inside one slot.
class TstSignDiscovery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void InterfacesEthernetFirst();
    void FindsTwoSignsOnceEach();
    void FindsSignThatAnswersByBroadcast();
    void EntriesOfDiscoveredSigns_data();
    void EntriesOfDiscoveredSigns();
    void UnusableInterfaceIsReported();
    void MoreSignsThanSocketsWait();
};

void TstSignDiscovery::initTestCase() {
    QVERIFY(Run("ip", {"link", "add", "de0", "type", "veth", "peer", "name", "de1"}));
    for (const char* a : {"10.77.0.1/24", "10.77.0.2/24", "10.77.0.3/24"})
        QVERIFY(Run("ip", {"addr", "add", a, "dev", "de0"}));
    // Both ends of each pair are brought up, because a veth link carries no traffic while its peer
    // is down.
    QVERIFY(Run("ip", {"link", "set", "de0", "up"}));
    QVERIFY(Run("ip", {"link", "set", "de1", "up"}));
    QVERIFY(Run("ip", {"link", "add", "df0", "type", "veth", "peer", "name", "df1"}));
    for (const char* a : {"10.78.0.1/24", "10.78.0.2/24"})
        QVERIFY(Run("ip", {"addr", "add", a, "dev", "df0"}));
    QVERIFY(Run("ip", {"link", "set", "df0", "up"}));
    QVERIFY(Run("ip", {"link", "set", "df1", "up"}));
}

void TstSignDiscovery::InterfacesEthernetFirst() {
    const QStringList choices = DiscoveryInterfaceChoices();
    QVERIFY(!choices.isEmpty());
    // Entries read "address - KIND"; the de0 address must come first and no loopback address may
    // be offered.
    QCOMPARE(choices.first(), QString("10.77.0.1 - ETHERNET"));
    for (const QString& c : choices)
        QVERIFY(!c.startsWith("127."));
}

void TstSignDiscovery::FindsTwoSignsOnceEach() {
    TEmulatorProcess rgb(
        {"--bind", "10.77.0.2", "--width", "384", "--height", "64", "--board", "4", "--version", "2.3"});
    TEmulatorProcess mono(
        {"--bind", "10.77.0.3", "--width", "352", "--height", "32", "--board", "1", "--version", "1.8"});
    // Both emulators must be bound before the first broadcast, or they would miss datagrams and
    // the counts below would not hold.
    QVERIFY(rgb.WaitReady() && mono.WaitReady());
    TSystemClock clock;
    TSignDiscovery d(clock);
    QSignalSpy found(&d, &TSignDiscovery::SignFound);
    QSignalSpy finished(&d, &TSignDiscovery::SearchFinished);
    // StartSearch is given the PC's own address on the interface to search, not a sign's.
    QVERIFY(d.StartSearch("10.77.0.1"));
    QVERIFY(d.IsSearching());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    // SignFound is still polled after SearchFinished, so reports that arrive after the finish
    // signal are allowed.
    QTRY_COMPARE(found.count(), 2);
    QMap<QString, TFoundSign> signs;
    // Keyed by address so the order in which the two signs are reported does not matter.
    for (const auto& args : found) {
        const auto s = args[0].value<TFoundSign>();
        signs[s.Address] = s;
    }
    QCOMPARE(signs["10.77.0.2"].Width, 384);
    QCOMPARE(signs["10.77.0.2"].BoardType, 4);
    QCOMPARE(signs["10.77.0.2"].Version, QString("2.3"));
    QCOMPARE(signs["10.77.0.2"].Port, QString("9760"));
    QCOMPARE(signs["10.77.0.3"].Height, 32);
    QCOMPARE(signs["10.77.0.3"].BoardType, 1);
    // Ten datagrams each, one enquiry each although every sign answered ten times.
    QCOMPARE(rgb.Lines("DISCOVERY").size(), 10);
    // Each emulator logs every datagram it heard with the sender it saw, here the PC's address on
    // de0 and port 30303.
    QCOMPARE(rgb.Lines("DISCOVERY").first(), QString("DISCOVERY 10.77.0.1:30303"));
    QCOMPARE(rgb.Lines("GI").size(), 1);
    QCOMPARE(mono.Lines("GI").size(), 1);
    QCOMPARE(d.KnownAddresses().size(), 2);
    // Polled because sockets are released only once each enquiry connection has closed.
    QTRY_COMPARE(d.BusyEnquirySockets(), 0);
}

void TstSignDiscovery::FindsSignThatAnswersByBroadcast() {
    // Both signs answer to 255.255.255.255:30303, from their own interface: the one on the
    // chosen interface is found, the one on the other interface is not.
    TEmulatorProcess here({"--bind", "10.77.0.3", "--broadcast-reply", "--width", "352", "--height", "32"});
    // Bound on df0, so its broadcast replies go out on the other interface only.
    TEmulatorProcess elsewhere({"--bind", "10.78.0.2", "--broadcast-reply"});
    QVERIFY(here.WaitReady() && elsewhere.WaitReady());
    TSystemClock clock;
    TSignDiscovery d(clock);
    QSignalSpy found(&d, &TSignDiscovery::SignFound);
    QSignalSpy finished(&d, &TSignDiscovery::SearchFinished);
    QVERIFY(d.StartSearch("10.77.0.1"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    QTRY_COMPARE(found.count(), 1);
    const auto sign = found[0][0].value<TFoundSign>();
    QCOMPARE(sign.Address, QString("10.77.0.3"));
    QCOMPARE(sign.Height, 32);
    QCOMPARE(here.Lines("GI").size(), 1);
    // The other sign heard the search and answered each time, but was never asked: every
    // enquiry has ended and only one sign was found.
    QCOMPARE(elsewhere.Lines("DISCOVERY").size(), 10);
    QTRY_COMPARE(d.BusyEnquirySockets(), 0);
    QCOMPARE(d.WaitingEnquiries(), 0);
    QCOMPARE(found.count(), 1);
    QCOMPARE(d.KnownAddresses(), QStringList{"10.77.0.3"});
}

// The rows fix how the board type, the width and the colour answer shape the entries: board 4
// gives an RGB title whose custom colour depends on the width (384 against 352), an empty colour
// answer becomes Yellow, and board 1 leaves the Colour line empty.
void TstSignDiscovery::EntriesOfDiscoveredSigns_data() {
    QTest::addColumn<int>("board");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("rgb 384 custom") << 4 << 384 << "Custom Colour"
                                    << QStringList{
                                           "TCP Lumivanta RGB",       "10.0.0.2:9760", "Language: French",
                                           "Colour: Custom Colour",   "Width: 384",    "Height: 64",
                                           "Custom Colour: 0xFFB400", "Version: 2.3",  "Brightness: 100"};
    QTest::newRow("rgb 352 custom") << 4 << 352 << "Custom Colour"
                                    << QStringList{
                                           "TCP Lumivanta RGB",       "10.0.0.2:9760", "Language: French",
                                           "Colour: Custom Colour",   "Width: 352",    "Height: 64",
                                           "Custom Colour: 0xFF7000", "Version: 2.3",  "Brightness: 100"};
    QTest::newRow("rgb no answer is yellow")
        << 4 << 352 << "" << QStringList{"TCP Lumivanta RGB",       "10.0.0.2:9760", "Language: French",
                                         "Colour: Yellow",          "Width: 352",    "Height: 64",
                                         "Custom Colour: 0xFFFF00", "Version: 2.3",  "Brightness: 100"};
    QTest::newRow("mono") << 1 << 352 << "Red"
                          << QStringList{
                                 "TCP Lumivanta",  "10.0.0.2:9760", "Language: French",        "Colour: ",
                                 "Width: 352",     "Height: 64",    "Custom Colour: 0xFF7000", "Version: 2.3",
                                 "Brightness: 100"};
}

void TstSignDiscovery::EntriesOfDiscoveredSigns() {
    QFETCH(int, board);
    QFETCH(int, width);
    QFETCH(QString, colour);
    QFETCH(QStringList, expected);
    // Fields in order: address, port, width, height, board type, version; the height stays 64 in
    // every row.
    TFoundSign s{"10.0.0.2", "9760", width, 64, board, "2.3"};
    const auto entries = MakeDiscoveredEntries(s, colour, "French");
    QCOMPARE(entries.size(), 1);
    // One parent entry whose text is the title, followed by its eight children, must equal the
    // nine expected lines.
    QCOMPARE(QStringList{entries[0].Text} + entries[0].Children, expected);
    // An unknown board type leaves the lines as top-level entries.
    s.BoardType = 2;
    // With board type 2 the result is 8 separate entries instead of one parent holding children.
    QCOMPARE(MakeDiscoveredEntries(s, colour, "French").size(), 8);
}

void TstSignDiscovery::UnusableInterfaceIsReported() {
    TSystemClock clock;
    TSignDiscovery d(clock);
    QSignalSpy messages(&d, &TSignDiscovery::Message);
    QVERIFY(!d.StartSearch("192.0.2.55"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages[0][0].toString(), QString("Unable to open chosen search interface, please try again."));
}

// Trace: 105 enquiries, of which 100 take sockets and 5 wait. Once the clock has moved by
// kEnquiryLimitMs, CheckEnquiries ends the 100 hanging ones, and the 5 waiting ones take sockets.
void TstSignDiscovery::MoreSignsThanSocketsWait() {
    // Addresses on the veth's network that nobody owns: connections hang in ARP resolution.
    TManualClock clock;
    TSignDiscovery d(clock);
    for (int i = 0; i < 105; ++i)
        d.ConnectEnquireSocket(QString("10.77.0.%1").arg(100 + i));
    QCOMPARE(d.BusyEnquirySockets(), 100);
    QCOMPARE(d.WaitingEnquiries(), 5);
    clock.Advance(TSignDiscovery::kEnquiryLimitMs);
    d.CheckEnquiries();
    // Polled because the waiting enquiries may start only once the ended sockets have been
    // released.
    QTRY_COMPARE(d.WaitingEnquiries(), 0);
    QCOMPARE(d.BusyEnquirySockets(), 5);
}

QTEST_GUILESS_MAIN(TstSignDiscovery)
#include "tst_signdiscovery.moc"
