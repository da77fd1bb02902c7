// The tablets' side channels inside a private network namespace, where datagrams to
// 255.255.255.255 come back to listeners on this machine only.

#include "outputs/OutputPortTable.h"
#include "outputs/SendData.h"
#include "outputs/TabletChannels.h"
#include "support/Clock.h"

#include "outputs/NetTestHelpers.h"

#include <QTest>

using namespace nettest;

namespace {

// Sends a marker datagram to the sink's port after everything the code under test has sent,
// waits for it and takes it off again: a datagram sent before it to the same socket has then
// arrived too, so the sink's list is complete.
void Fence(TUdpSink& sink) {
    const QByteArray marker("fence marker");
    QUdpSocket sender;
    QCOMPARE(sender.writeDatagram(marker, QHostAddress::LocalHost, sink.Port()), qint64(marker.size()));
    QTRY_VERIFY(!sink.FDatagrams.isEmpty() && sink.FDatagrams.last() == marker);
    sink.FDatagrams.removeLast();
}

} // namespace

class TstTabletChannels : public QObject {
    Q_OBJECT
private slots:
    void RepeatsLastDatagramAndSendsLanguageList();
    void TabletGivenByHostName();
};

void TstTabletChannels::RepeatsLastDatagramAndSendsLanguageList() {
    TUdpSink languages(10010, QHostAddress::AnyIPv4);
    TUdpSink caption(1026, QHostAddress::AnyIPv4), french(1027, QHostAddress::AnyIPv4),
        german(1028, QHostAddress::AnyIPv4);
    TUdpSink plain(1030, QHostAddress::AnyIPv4);
    TSystemClock clock;
    TSignDetailsTable sd;
    TOutputPortTable table(clock, sd);
    const QStringList headers{"Caption", QString::fromUtf8("Fran\u00E7ais"), "German"};
    TTabletChannels channels(table, [&] { return headers; });
    TOutputConfig c;
    c.Entries = {{"TABLET Port", {"255.255.255.255:1026", "Language: Caption"}},
                 {"UDP Port", {"255.255.255.255:1030", "Language: Caption"}}};
    table.Build(c, headers);
    channels.Start();
    QVERIFY(channels.IsRunning());
    QVERIFY(channels.HasLanguageSocket(0) && channels.HasLanguageSocket(2) && !channels.HasLanguageSocket(3));

    // Never sent: no repeat.
    channels.TabletTimerTimer();
    table.OutputPort(1)->SetSendData("Bonjour\r1A2B");
    channels.TabletTimerTimer();
    channels.TabletTimerTimer();
    QTRY_COMPARE(french.FDatagrams.size(), 3);
    QCOMPARE(french.FDatagrams.count(french.FDatagrams[0]), 3);
    QCOMPARE(french.FDatagrams[0], QByteArray("Bonjour\r1A2B"));
    Fence(caption);
    QCOMPARE(caption.FDatagrams.size(), 0);

    channels.TimerLanguageTimer();
    QTRY_COMPARE(languages.FDatagrams.size(), 3); // once per tablet slot
    for (const QByteArray& d : languages.FDatagrams)
        QCOMPARE(d, QByteArray("Caption\xA6"
                               "Fran\xE7"
                               "ais\xA6German\r"));

    channels.Stop();
    QVERIFY(!channels.HasLanguageSocket(0));
    channels.TimerLanguageTimer();
    Fence(languages);
    Fence(plain);
    QCOMPARE(languages.FDatagrams.size(), 3);
    QCOMPARE(plain.FDatagrams.size(), 1); // the UDP display query only
}

void TstTabletChannels::TabletGivenByHostName() {
    TUdpSink languages(10010);
    TUdpSink caption(1026), french(1027);
    TSystemClock clock;
    TSignDetailsTable sd;
    TOutputPortTable table(clock, sd);
    const QStringList headers{"Caption", "French"};
    TTabletChannels channels(table, [&] { return headers; });
    TOutputConfig c;
    c.Entries = {{"TABLET Port", {"localhost:1026", "Language: Caption"}}};
    table.Build(c, headers);
    channels.Start();
    QVERIFY(channels.HasLanguageSocket(0) && channels.HasLanguageSocket(1));
    table.OutputPort(1)->SetSendData("Bonjour\r1A2B");
    QTRY_COMPARE(french.FDatagrams, QList<QByteArray>{"Bonjour\r1A2B"});
    QTRY_VERIFY(!table.OutputPort(0)->UdpLookupRunning());
    channels.TimerLanguageTimer();
    QTRY_COMPARE(languages.FDatagrams.size(), 2);
    QCOMPARE(languages.FDatagrams[0], QByteArray("Caption\xA6"
                                                 "French\r"));
    channels.TabletTimerTimer();
    QTRY_COMPARE(french.FDatagrams.size(), 2);
    QCOMPARE(caption.FDatagrams.size(), 0);
}

QTEST_GUILESS_MAIN(TstTabletChannels)
#include "tst_tabletchannels.moc"
