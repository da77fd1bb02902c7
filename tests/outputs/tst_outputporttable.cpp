// Building the live output port table from the configuration tree, with real displays: a UDP
// display on loopback, the sign emulator process, a sign that accepts and never answers, one
// whose connection is never made and one that is slow to accept.

#include "outputs/OutputPortTable.h"
#include "outputs/SendData.h"
#include "support/Clock.h"

#include "outputs/NetTestHelpers.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace nettest;

// Drives TOutputPortTable::Build, ConfigureWidths and ResolveLanguages with configuration entries
// and column headers, then checks the resulting slots, the shared TSignDetailsTable and the
// signals the table emits. Tests that need exact timing use TManualClock and call CheckQueries
// after each Advance, so every reply wait and retry is stepped by hand; the others use
// TSystemClock and wait with QTRY macros. Real peers come from the nettest helpers: UDP and TCP
// sinks on loopback, the sign emulator process, and in one test a raw listening socket whose queue
// is held full. Slots() flattens each slot's address fields and FTag into one string, so a whole
// table is compared in one QCOMPARE.
class TstOutputPortTable : public QObject {
    Q_OBJECT
private slots:
    void TabletFansOutOverConsecutivePorts();
    void EveryKindSetsItsFields();
    void RgbSettingLines_data();
    void RgbSettingLines();
    void SequenceNumbersNeverGoBack();
    void SignEnquiryReadsSizeAndVersion();
    void SilentSignGetsOneEnquiryPerTry();
    void UnreachableSignGivesEachTryTheConnectTime();
    void SlowSignIsAskedOnce();
    void UdpDisplayQuery_data();
    void UdpDisplayQuery();
    void ConfigureWidthsSendsWidestCaption();
    void LanguagesResolvedAgainWhenColumnsChange();
    void ResolvedLanguagesMatchAFreshBuild();
    void UdpHostNamesResolvedAsTheTableIsBuilt();
};

// Three script columns. A port's FTag is the index of its language here, so Caption is 0, French 1
// and German 2; a name not found gives -1, as the Klingon entry below shows.
static const QStringList kHeaders{"Caption", "French", "German"};

static QStringList Slots(const TOutputPortTable& t) {
    QStringList out;
    for (int i = 0; i < t.Count(); ++i) {
        const TSendCOMTCPUDP* p = t.OutputPort(i);
        out << QStringList{p->FPortName,   p->FCOMPortName, p->FTCPAddress,   p->FTCPPort,
                           p->FUDPAddress, p->FUDPPort,     p->FWEBSocketURL, QString::number(p->FTag)}
                   .join('|');
    }
    return out;
}

// A TABLET entry makes one slot per header column, on consecutive UDP ports counting up from the
// configured one. With three headers and port 1026 that gives 1026, 1027 and 1028 with tags 0, 1
// and 2. A sign details row is counted for each of the four slots.
void TstOutputPortTable::TabletFansOutOverConsecutivePorts() {
    TSystemClock clock;
    TSignDetailsTable sd;
    TOutputPortTable t(clock, sd);
    TOutputConfig c;
    c.Entries = {{"TABLET Port", {"255.255.255.255:1026", "Language: Caption"}},
                 {"Serial Port", {"COM3", "Language: German"}}};
    QSignalSpy finished(&t, &TOutputPortTable::BuildFinished);
    t.Build(c, kHeaders);
    QCOMPARE(Slots(t),
             (QStringList{"TABLET Port||||255.255.255.255|1026||0", "TABLET Port||||255.255.255.255|1027||1",
                          "TABLET Port||||255.255.255.255|1028||2", "Serial Port|COM3||||||2"}));
    QCOMPARE(sd.SignDetailsCount, 4);
    // Polled rather than checked at once, so the event loop can run before the count is read.
    QTRY_COMPARE(finished.count(), 1);
}

// An entry of unknown kind makes no slot, so the four known entries take indices 0 to 3: TCP,
// TextIP, ZOOM and OBS. A TextIP entry with no Language line gets tag 0, while a named language
// that is not among the headers gets -1. ZOOM() is indexed by slot, and slots 2 and 3 both have a
// caption list after the build.
void TstOutputPortTable::EveryKindSetsItsFields() {
    TSystemClock clock;
    TSignDetailsTable sd;
    TOutputPortTable t(clock, sd);
    TOutputConfig c;
    c.Entries = {
        {"TCP Port", {"127.0.0.1:1024", "Language: French"}},
        {"Not a kind", {"x"}},
        {"TextIP Port", {"127.0.0.1:4000"}},
        {"ZOOM Port", {"https://zoom.example/closedcaption?id=1&ns=x", "Language: Klingon"}},
        {"OBS Port", {"ws://127.0.0.1:4444", "Language: Caption"}},
    };
    t.Build(c, kHeaders);
    QCOMPARE(Slots(t), (QStringList{"TCP Port||127.0.0.1|1024||||1", "TextIP Port||127.0.0.1|4000||||0",
                                    "ZOOM Port||https://zoom.example/closedcaption?id=1&ns=x|||||-1",
                                    "OBS Port||||||ws://127.0.0.1:4444|0"}));
    QCOMPARE(t.ZOOM(2).ZOOMBaseURL, QString("https://zoom.example/closedcaption?id=1&ns=x"));
    QVERIFY(t.ZOOM(2).CaptionListCreated && t.ZOOM(3).CaptionListCreated);
    QCOMPARE(sd.SignDetailsCount, 4);
    // A Text IP entry sends language 0 unless the Caption column was renamed.
    t.Build(c, {"Captions", "French"});
    QCOMPARE(t.OutputPort(1)->FTag, -1);
}

// Each row gives the setting lines that follow an RGB sign's address and language, and the
// brightness, yellow replacement and palette value the build should store. Unreadable values and
// absent lines both leave the defaults 100, 0xFFFF00 and 11.
void TstOutputPortTable::RgbSettingLines_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<uint>("yellow");
    QTest::addColumn<int>("palette");
    // "Brightness: 150%" is still read as 150, despite the percent sign.
    QTest::newRow("discovered") << QStringList{"Colour: Red", "Custom Colour: 0xFFB400", "Brightness: 150%"}
                                << 150 << 0xFFB400u << 9;
    // Yellow is 0xFFFF00 in this field's red-first order.
    QTest::newRow("unreadable") << QStringList{"Colour: Mauve", "Custom Colour: 0xZZ", "Brightness: lots"}
                                << 100 << 0xFFFF00u << 11;
    QTest::newRow("no setting lines") << QStringList{} << 100 << 0xFFFF00u << 11;
}

// The manual clock is never advanced and no reply is awaited, so only what Build itself stores
// from the setting lines is checked.
void TstOutputPortTable::RgbSettingLines() {
    QFETCH(QStringList, lines);
    QFETCH(int, brightness);
    QFETCH(uint, yellow);
    QFETCH(int, palette);
    TManualClock clock;
    TSignDetailsTable sd;
    TOutputPortTable t(clock, sd);
    TOutputConfig c;
    // The second entry's setting lines differ from the defaults, so its default values show that
    // those lines were never read.
    c.Entries = {{"TCP Lumivanta RGB", QStringList{"127.0.0.1:1", "Language: Caption"} + lines},
                 {"TCP Lumivanta", {"127.0.0.1:1", "Language: Caption", "Colour: Red", "Brightness: 50"}}};
    t.Build(c, kHeaders);
    QCOMPARE(sd[0].DisplayBrightness, brightness);
    QCOMPARE(sd[0].YellowReplacement, yellow);
    QCOMPARE(int(sd[0].RGBOutputColour), palette);
    // The single-colour sign reads none of its setting lines.
    QCOMPARE(sd[1].DisplayBrightness, 100);
    QCOMPARE(int(sd[1].RGBOutputColour), 11);
    QCOMPARE(sd[1].YellowReplacement, 0xFFFF00u);
}

// ZOOM(7) lies beyond the single slot and still reports 100, so the starting sequence does not
// depend on the slot index. After the high water mark is raised to 105 and then offered 101, a
// rebuild starts the slot at 105.
void TstOutputPortTable::SequenceNumbersNeverGoBack() {
    TSystemClock clock;
    TSignDetailsTable sd;
    TOutputPortTable t(clock, sd);
    TOutputConfig c;
    c.Entries = {{"ZOOM Port", {"http://127.0.0.1:1/cc?x=1", "Language: Caption"}}};
    t.Build(c, kHeaders);
    QCOMPARE(t.ZOOM(0).ZOOMseq, 100);
    QCOMPARE(t.ZOOM(7).ZOOMseq, 100);
    t.ZOOM(0).ZOOMseq = 105;
    t.RaiseSequenceHighWater(105);
    // The smaller value comes after 105 to show it does not lower the mark.
    t.RaiseSequenceHighWater(101);
    t.Build(c, kHeaders);
    QCOMPARE(t.ZOOM(0).ZOOMseq, 105);
}

// The emulator is given port 0, and its TCP port is read back as FTcpPort. It answers the "GI"
// enquiry with the size and version from its command line, and version 1.9 is stored as 19.
// Lines("GI") having one entry shows that exactly one enquiry reached it.
void TstOutputPortTable::SignEnquiryReadsSizeAndVersion() {
    TEmulatorProcess sign({"--port", "0", "--discovery-port", "0", "--width", "384", "--height", "32",
                           "--board", "4", "--version", "1.9"});
    QVERIFY(sign.WaitReady());
    TSystemClock clock;
    TSignDetailsTable sd;
    TOutputPortTable t(clock, sd);
    QSignalSpy finished(&t, &TOutputPortTable::BuildFinished);
    QSignalSpy messages(&t, &TOutputPortTable::Message);
    TOutputConfig c;
    c.Entries = {{"TCP Lumivanta RGB", {QString("127.0.0.1:%1").arg(sign.FTcpPort), "Language: German"}}};
    t.Build(c, kHeaders);
    // Build returns while the enquiry is still outstanding, so the table reports that it is still
    // building.
    QVERIFY(t.IsBuilding());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(sd[0].DisplayWidth, 384);
    QCOMPARE(sd[0].DisplayHeight, 32);
    QCOMPARE(sd[0].Version, 19);
    QCOMPARE(sd[0].DisplayBrightness, 100);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(sign.Lines("GI").size(), 1);
}

// Against a sink that accepts but never replies, the table sends one "GI" per try and waits 200 ms
// of manual clock for a reply. After ten tries it reports the sign as not responding and finishes
// the build, keeping the slot with width 0.
void TstOutputPortTable::SilentSignGetsOneEnquiryPerTry() {
    TTcpSink sign; // accepts the connection, never answers
    TManualClock clock;
    TSignDetailsTable sd;
    TOutputPortTable t(clock, sd);
    QSignalSpy finished(&t, &TOutputPortTable::BuildFinished);
    QSignalSpy progress(&t, &TOutputPortTable::BuildProgress);
    QSignalSpy messages(&t, &TOutputPortTable::Message);
    TOutputConfig c;
    c.Entries = {{"TCP Lumivanta", {QString("127.0.0.1:%1").arg(sign.Port()), "Language: Caption"}}};
    t.Build(c, kHeaders);
    TSendCOMTCPUDP* port = t.OutputPort(0);
    // The first "GI" waits for the connection; the try's reply wait has not begun, so no second
    // "GI" joins it however much time passes.
    QCOMPARE(port->State(), TSendCOMTCPUDP::TTransportState::Connecting);
    clock.Advance(1000);
    t.CheckQueries();
    QCOMPARE(port->PendingCount(), 1);
    // Waits for the socket to connect and for the first "GI" to reach the sink.
    QTRY_COMPARE(sign.All(), QByteArray("GI"));
    t.CheckQueries(); // the reply wait starts now
    // Each round passes 199 ms, one short of the wait, so the sent count is still i-1; the final
    // millisecond sends try i. For i = 2, the count is 1 at 199 ms, and the sink then holds
    // "GIGI".
    for (int i = 2; i <= 10; ++i) {
        clock.Advance(199);
        t.CheckQueries();
        QCOMPARE(port->SentCount(), quint64(i - 1));
        clock.Advance(1);
        t.CheckQueries();
        QCOMPARE(messages.count(), 0);
        QTRY_COMPARE(sign.All(), QByteArray("GI").repeated(i));
    }
    // After the tenth try, the same 200 ms boundary ends the build instead of sending an eleventh
    // "GI".
    clock.Advance(199);
    t.CheckQueries();
    QCOMPARE(messages.count(), 0);
    clock.Advance(1);
    t.CheckQueries();
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages[0][0].toString(), QString("Sign on IP:127.0.0.1 not responding"));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(t.Count(), 1); // the slot stays
    QCOMPARE(sd[0].DisplayWidth, 0);
    QCOMPARE(progress.last().at(0).toInt(), 1);
    QCOMPARE(port->SentCount(), 10u);
    QCOMPARE(sign.FReceived.size(), 1); // ten "GI" on one connection
    QCOMPARE(sign.All(), QByteArray("GI").repeated(10));
}

// Each try's "GI" sits in the transport while it connects. At kConnectLimitMs the transport drops
// it, and only then does the table start that try's reply wait of kReplyWaitMs. One try therefore
// costs both limits, and ten tries end with the not responding message and nothing ever sent.
void TstOutputPortTable::UnreachableSignGivesEachTryTheConnectTime() {
    const QString silent = MakeSilentAddress(); // SYNs vanish: the connection is never made
    TManualClock clock;
    TSignDetailsTable sd;
    TOutputPortTable t(clock, sd);
    QSignalSpy messages(&t, &TOutputPortTable::Message);
    QSignalSpy finished(&t, &TOutputPortTable::BuildFinished);
    TOutputConfig c;
    c.Entries = {{"TCP Lumivanta", {silent + ":9760", "Language: Caption"}}};
    t.Build(c, kHeaders);
    TSendCOMTCPUDP* port = t.OutputPort(0);
    // DroppedCount rises by one per try, which shows each try queued exactly one "GI".
    for (int tryNo = 1; tryNo <= 10; ++tryNo) {
        QCOMPARE(port->State(), TSendCOMTCPUDP::TTransportState::Connecting);
        QCOMPARE(port->PendingCount(), 1); // this try's one "GI"
        // One millisecond short of the connect limit, the "GI" is still pending.
        clock.Advance(TSendCOMTCPUDP::kConnectLimitMs - 1);
        port->CheckPending();
        t.CheckQueries();
        QCOMPARE(port->PendingCount(), 1);
        clock.Advance(1);
        port->CheckPending(); // the transport gives the "GI" up after 5 s
        QCOMPARE(port->DroppedCount(), quint64(tryNo));
        t.CheckQueries(); // then the try's reply wait
        // The reply wait counts from the CheckQueries after the drop, so kReplyWaitMs - 1 more
        // still gives no message, even on the tenth try.
        clock.Advance(TOutputPortTable::kReplyWaitMs - 1);
        t.CheckQueries();
        QCOMPARE(messages.count(), 0);
        clock.Advance(1);
        t.CheckQueries();
    }
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages[0][0].toString(), QString("Sign on IP:%1 not responding").arg(silent));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(port->SentCount(), 0u);
}

// A connection that succeeds only after a few seconds still gets a single enquiry, since no second
// "GI" is queued while connecting. The late reply completes the build with width 384, height 32
// and version 23, read from "V2.3".
void TstOutputPortTable::SlowSignIsAskedOnce() {
    // A sign that takes about 3 s to accept: its listen queue (backlog 0) is held full by another
    // connection for 1.5 s, so the first connection attempt's SYNs are dropped and the kernel's
    // retry at about 3 s gets through.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in at is zero, so the kernel chooses one; serverPort() reads it back once
    // QTcpServer holds the descriptor.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    QCOMPARE(::listen(fd, 0), 0);
    QTcpServer server;
    // The server adopts the socket that is already listening, so the backlog of 0 stays in force.
    QVERIFY(server.setSocketDescriptor(fd));
    // While paused, the server takes no connections off the queue, so the filler stays in it and
    // keeps the queue full.
    server.pauseAccepting();
    int enquiries = 0;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, s, [s, &enquiries] {
                const QByteArray got = s->readAll();
                // Counts every "GI" in each read, including several in one chunk, so a second
                // enquiry would be counted even if it arrived joined to the first.
                for (qsizetype i = got.indexOf("GI"); i >= 0; i = got.indexOf("GI", i + 2))
                    ++enquiries;
                // Answers any read that holds a "GI" with the W, H, B and V fields.
                if (got.contains("GI")) s->write("\rW0384\rH0032\rB1\rV2.3");
            });
        }
    });
    QTcpSocket filler;
    filler.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(filler.waitForConnected(2000));
    // When accepting resumes at 1.5 s, the filler is taken off the queue, so the table's
    // connection can enter it on the kernel's next retry.
    QTimer::singleShot(1500, &server, [&server] { server.resumeAccepting(); });

    TSystemClock clock;
    TSignDetailsTable sd;
    TOutputPortTable t(clock, sd);
    QSignalSpy finished(&t, &TOutputPortTable::BuildFinished);
    QSignalSpy messages(&t, &TOutputPortTable::Message);
    TOutputConfig c;
    c.Entries = {{"TCP Lumivanta", {QString("127.0.0.1:%1").arg(server.serverPort()), "Language: Caption"}}};
    t.Build(c, kHeaders);
    // 20 s leaves room for the kernel's connect retry and for the reply.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(sd[0].DisplayWidth, 384);
    QCOMPARE(sd[0].DisplayHeight, 32);
    QCOMPARE(sd[0].Version, 23);
    QCOMPARE(enquiries, 1);
}

// Each reply is made of Name=value lines, each ending in \r, and the expected string lists the
// stored fields in the order noted on that column. Colours are read as cl names, $ hex values or
// decimals: clRed gives 255, and $FF0000 gives 16711680. An empty DisplayFontSize gives 0. One
// unparsable number gives all the defaults, the same as no reply, even for the height that was
// sent.
void TstOutputPortTable::UdpDisplayQuery_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("expected"); // width height font colour brush size lines
    QTest::newRow("full") << QByteArray(
                                 "DisplayWidth=320\rDisplayHeight=32\rDisplayFontName=Verdana\r"
                                 "DisplayFontColor=clRed\rDisplayBrushColor=$FF0000\rDisplayFontSize=20\r"
                                 "DisplayLines=3\r")
                          << "320 32 Verdana 255 16711680 20 3";
    QTest::newRow("decimal colour, empty size")
        << QByteArray("DisplayWidth=1\rDisplayHeight=2\rDisplayFontName=A\r"
                      "DisplayFontColor=65280\rDisplayBrushColor=0\r"
                      "DisplayFontSize=\rDisplayLines=4\r")
        << "1 2 A 65280 0 0 4";
    QTest::newRow("bad number gives defaults")
        << QByteArray("DisplayWidth=wide\rDisplayHeight=2\r") << "0 64 Arial 65535 0 14 5";
    QTest::newRow("no answer") << QByteArray() << "0 64 Arial 65535 0 14 5";
}

// The sink's answer runs from a zero timer, and asked is the first datagram the sink has stored.
// The reply lands in the slot's FReadData, but it is parsed only when CheckQueries sees the 200 ms
// wait end. FReadData is empty again after that.
void TstOutputPortTable::UdpDisplayQuery() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);
    TUdpSink display;
    QByteArray asked;
    connect(&display.FSocket, &QUdpSocket::readyRead, this, [&] {
        QTimer::singleShot(0, this, [&] {
            asked = display.FDatagrams.value(0);
            if (!reply.isEmpty()) display.FSocket.writeDatagram(reply, display.FFrom, display.FFromPort);
        });
    });
    TManualClock clock;
    TSignDetailsTable sd;
    TOutputPortTable t(clock, sd);
    QSignalSpy finished(&t, &TOutputPortTable::BuildFinished);
    TOutputConfig c;
    c.Entries = {{"UDP Port", {QString("127.0.0.1:%1").arg(display.Port()), "Language: Caption"}}};
    t.Build(c, kHeaders);
    QTRY_COMPARE(asked, QByteArray("\x0B?0"));
    // Waits for incoming data only when a reply is sent; with no reply, the 200 ms simply run out.
    if (!reply.isEmpty()) QTRY_VERIFY(!t.OutputPort(0)->FReadData.isEmpty());
    clock.Advance(199);
    t.CheckQueries();
    QCOMPARE(finished.count(), 0); // the reply is read when its 200 ms are up
    clock.Advance(1);
    t.CheckQueries();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(asked, QByteArray("\x0B?0"));
    const auto& d = sd[0];
    QCOMPARE(QString("%1 %2 %3 %4 %5 %6 %7")
                 .arg(d.DisplayWidth)
                 .arg(d.DisplayHeight)
                 .arg(d.DisplayFontName)
                 .arg(d.DisplayFontColor)
                 .arg(d.DisplayBrushColor)
                 .arg(d.DisplayFontSize)
                 .arg(d.DisplayLines),
             expected);
    QVERIFY(t.OutputPort(0)->FReadData.isEmpty());
}

// ConfigureWidths queries the UDP display, sends it the given caption after "TL", then queries it
// again. This display reports 352 until it receives the "TL", and 500 afterwards, so the final
// width in sd comes from the second answer. The TextIP entry makes a slot but sends the display
// nothing. The ZOOM entry adds a sign details row but no slot, giving 3 rows and 2 slots.
void TstOutputPortTable::ConfigureWidthsSendsWidestCaption() {
    // A display that answers "?0" with its width and takes a new one from "TL".
    TUdpSink display;
    int width = 352;
    connect(&display.FSocket, &QUdpSocket::readyRead, this, [&] {
        QTimer::singleShot(0, this, [&] {
            const QByteArray d = display.FDatagrams.last();
            if (d == "\x0B?0")
                display.FSocket.writeDatagram(
                    QString("DisplayWidth=%1\rDisplayHeight=64\rDisplayFontName=Arial\r"
                            "DisplayFontColor=clYellow\rDisplayBrushColor=clBlack\r"
                            "DisplayFontSize=14\rDisplayLines=5\r")
                        .arg(width)
                        .toLatin1(),
                    display.FFrom, display.FFromPort);
            else if (d.startsWith("\x0BTL"))
                width = 500;
        });
    });
    TManualClock clock;
    TSignDetailsTable sd;
    TOutputPortTable t(clock, sd);
    QSignalSpy finished(&t, &TOutputPortTable::BuildFinished);
    // Each step passes exactly one 200 ms wait, which moves the exchange on by one message.
    auto next = [&] {
        clock.Advance(200);
        t.CheckQueries();
    };
    TOutputConfig c;
    c.Entries = {{"UDP Port", {QString("127.0.0.1:%1").arg(display.Port()), "Language: Caption"}},
                 {"TextIP Port", {"127.0.0.1:4000"}},
                 {"ZOOM Port", {"http://x/y", "Language: Caption"}}};
    t.ConfigureWidths(c, kHeaders, "The widest caption\xE9");
    QTRY_VERIFY(!t.OutputPort(0)->FReadData.isEmpty()); // the display answered "?0"
    next();                                             // "TL" goes out
    QTRY_COMPARE(width, 500);
    next(); // "?0" again
    QTRY_VERIFY(!t.OutputPort(0)->FReadData.isEmpty());
    next();
    QCOMPARE(finished.count(), 1);
    // Exactly three datagrams: the query, the caption behind its TL prefix, and the second query.
    QCOMPARE(display.FDatagrams, (QList<QByteArray>{"\x0B?0", "\x0BTLThe widest caption\xE9", "\x0B?0"}));
    QCOMPARE(sd[0].DisplayWidth, 500);
    QCOMPARE(sd.SignDetailsCount, 3);
    QCOMPARE(t.Count(), 2); // the Zoom entry counts but makes no slot
}

// Ports built against too few columns keep their language names, are marked missing and get tag
// -1; ResolveLanguages later matches those names against new headers. It remakes the table and
// emits TableChanged only when the slot layout changes, as when a tablet fans out over more
// columns. Otherwise it retags the existing slots in place and emits LanguagesResolved.
void TstOutputPortTable::LanguagesResolvedAgainWhenColumnsChange() {
    TManualClock clock;
    TSignDetailsTable sd;
    TOutputPortTable t(clock, sd);
    QSignalSpy resolved(&t, &TOutputPortTable::LanguagesResolved);
    QSignalSpy changed(&t, &TOutputPortTable::TableChanged);
    t.ResolveLanguages(kHeaders); // nothing built yet: nothing to do
    QCOMPARE(resolved.count(), 0);
    QCOMPARE(changed.count(), 0);
    TOutputConfig c;
    c.Entries = {{"TCP Port", {"127.0.0.1:1024", "Language: French"}},
                 {"Serial Port", {"COM3", "Language: German"}},
                 {"TABLET Port", {"127.0.0.1:1026", "Language: Caption"}},
                 {"TextIP Port", {"127.0.0.1:4000"}}};
    // Built while the script has only its Caption column (as before a script is loaded).
    t.Build(c, {"Caption"});
    QCOMPARE(Slots(t), (QStringList{"TCP Port||127.0.0.1|1024||||-1", "Serial Port|COM3||||||-1",
                                    "TABLET Port||||127.0.0.1|1026||0", "TextIP Port||127.0.0.1|4000||||0"}));
    // The tablet slot uses Caption, which exists, so it is not missing. Language() keeps the
    // configured name French for slot 0 even while that language is missing.
    QVERIFY(t.LanguageMissing(0) && t.LanguageMissing(1) && !t.LanguageMissing(2));
    QCOMPARE(t.Language(0), QString("French"));

    // Three columns: the tablet fans out over three ports, so the table is made again.
    t.ResolveLanguages(kHeaders);
    // Two TableChanged signals: one from Build and one from this remake.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(Slots(t), (QStringList{"TCP Port||127.0.0.1|1024||||1", "Serial Port|COM3||||||2",
                                    "TABLET Port||||127.0.0.1|1026||0", "TABLET Port||||127.0.0.1|1027||1",
                                    "TABLET Port||||127.0.0.1|1028||2", "TextIP Port||127.0.0.1|4000||||0"}));
    QVERIFY(!t.LanguageMissing(0) && !t.LanguageMissing(1));

    // Columns swapped and renamed: the same ports take their languages' new places.
    const TSendCOMTCPUDP* tcp = t.OutputPort(0);
    t.ResolveLanguages({"Caption", "Deutsch", "French"});
    QCOMPARE(changed.count(), 2);
    QCOMPARE(resolved.count(), 1);
    QCOMPARE(t.OutputPort(0), tcp);
    QCOMPARE(t.OutputPort(0)->FTag, 2);
    // French has moved to column 2. German now has no column, because Deutsch is matched as a
    // different name.
    QCOMPARE(t.OutputPort(1)->FTag, -1);
    QVERIFY(t.LanguageMissing(1));
    QCOMPARE(t.Language(1), QString("German"));
    QCOMPARE(t.OutputPort(3)->FTag, 1); // tablet port + 1 carries the second column
    QCOMPARE(t.Language(3), QString("Deutsch"));

    // Tables made by "Configure Widths" resolve by name too.
    t.ConfigureWidths(c, {"Caption", "German"}, "w");
    // German is column 1 in these headers, so the Serial Port slot gets 1.
    QCOMPARE(t.OutputPort(1)->FTag, 1);
    t.ResolveLanguages({"Caption", "French", "German"});
    // French at 1 and German at 2 are then found by name.
    QCOMPARE(t.OutputPort(0)->FTag, 1);
    QCOMPARE(t.OutputPort(1)->FTag, 2);
}

// Whatever the columns did in between, resolving again gives every slot what a table built
// afresh against the new columns gives it.
void TstOutputPortTable::ResolvedLanguagesMatchAFreshBuild() {
    // A fixed seed makes every failure reproducible, and the seed, round and change go into each
    // failure message.
    const quint32 seed = 20261213;
    QRandomGenerator random(seed);
    // The empty name makes a header that matches nothing. Language lines never pick it, because
    // they draw only from the first five names.
    const QStringList pool{"Caption", "French", "German", "Welsh", "BSL", ""};
    const QStringList kinds{"TCP Port", "Serial Port", "TextIP Port", "OBS Port", "ZOOM Port", "TABLET Port"};
    auto randomHeaders = [&] {
        // One header set in four names the first column Captions, which changes the tag that
        // TextIP entries get.
        QStringList h{random.bounded(4) == 0 ? QString("Captions") : QString("Caption")};
        // Zero to four further columns follow, possibly repeated or empty.
        const int n = random.bounded(5);
        for (int i = 0; i < n; ++i)
            h << pool.at(random.bounded(pool.size()));
        return h;
    };
    TManualClock clock;
    TSignDetailsTable sd, freshSd;
    TOutputPortTable t(clock, sd), fresh(clock, freshSd);
    for (int round = 0; round < 200; ++round) {
        TOutputConfig c;
        // Each round has one to six entries. A second TABLET kind is turned into a TCP Port, so
        // each configuration has at most one tablet.
        const int entries = 1 + random.bounded(6);
        bool tablet = false;
        for (int e = 0; e < entries; ++e) {
            QString kind = kinds.at(random.bounded(kinds.size()));
            if (kind == "TABLET Port" && tablet) kind = "TCP Port";
            tablet = tablet || kind == "TABLET Port";
            QStringList children{kind == "Serial Port" ? QString("COM%1").arg(e)
                                                       : QString("127.0.0.1:%1").arg(2000 + e)};
            // TextIP entries get a Language line half the time; every other kind always gets one.
            if (kind != "TextIP Port" || random.bounded(2))
                children << "Language: " + pool.at(random.bounded(pool.size() - 1));
            c.Entries.append({kind, children});
        }
        t.Build(c, randomHeaders());
        // Three header changes per round, each compared with a fresh Build on a second table that
        // has its own sign details.
        for (int change = 0; change < 3; ++change) {
            const QStringList headers = randomHeaders();
            t.ResolveLanguages(headers);
            fresh.Build(c, headers);
            const QString where = QString("seed %1 round %2 change %3 headers %4")
                                      .arg(seed)
                                      .arg(round)
                                      .arg(change)
                                      .arg(headers.join(','));
            QVERIFY2(Slots(t) == Slots(fresh), qPrintable(where));
            for (int i = 0; i < fresh.Count(); ++i) {
                QVERIFY2(t.Language(i) == fresh.Language(i), qPrintable(where));
                // A slot counts as missing exactly when the fresh build tags it -1.
                QVERIFY2(t.LanguageMissing(i) == (fresh.OutputPort(i)->FTag < 0), qPrintable(where));
            }
        }
    }
}

// Host names in UDP entries are looked up while Build runs. The localhost entry resolves to the
// loopback address, and its "?0" query goes out once the lookup answers. The .invalid name fails,
// leaving its slot in the Failed state with an error that names the host.
void TstOutputPortTable::UdpHostNamesResolvedAsTheTableIsBuilt() {
    TUdpSink display;
    TManualClock clock;
    TSignDetailsTable sd;
    TOutputPortTable t(clock, sd);
    QSignalSpy changed(&t, &TOutputPortTable::TableChanged);
    TOutputConfig c;
    c.Entries = {{"UDP Port", {QString("localhost:%1").arg(display.Port()), "Language: Caption"}},
                 {"UDP Port", {"no-such-host.invalid:1025", "Language: Caption"}}};
    t.Build(c, kHeaders);
    // Checked right after Build, before the event loop has run, so Build itself must have started
    // the lookup.
    QVERIFY(t.OutputPort(0)->UdpLookupRunning()); // started by the build
    // The display query waits for the answer and goes out.
    QTRY_COMPARE(display.FDatagrams, QList<QByteArray>{"\x0B?0"});
    QCOMPARE(t.OutputPort(0)->UdpAddress(), QHostAddress(QHostAddress::LocalHost));
    // The resolver's server is out of reach in the test's namespace: up to its own time-out.
    QTRY_VERIFY_WITH_TIMEOUT(!t.OutputPort(1)->UdpLookupRunning(), 30000);
    QCOMPARE(t.OutputPort(1)->State(), TSendCOMTCPUDP::TTransportState::Failed);
    QVERIFY2(t.OutputPort(1)->LastError().startsWith("cannot resolve host name \"no-such-host.invalid\""),
             qPrintable(t.OutputPort(1)->LastError()));
}

// QTEST_GUILESS_MAIN gives a core application, which supplies the event loop these sockets, timers
// and processes need.
QTEST_GUILESS_MAIN(TstOutputPortTable)
#include "tst_outputporttable.moc"
