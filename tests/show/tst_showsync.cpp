#include "render/SignFonts.h"
#include "script/CaptionScript.h"
#include "show/ShowEngine.h"
#include "show/ShowSync.h"
#include "support/Clock.h"
#include "support/Settings.h"

#include <QNetworkDatagram>
#include <QProcess>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

class TestShowSync : public QObject {
    Q_OBJECT
private slots:
    void parsing_data() {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("row"); // -1: ignored
        QTest::newRow("plain") << QByteArray("CUE=5\r") << 5;
        QTest::newRow("no terminator") << QByteArray("CUE=5") << 5;
        QTest::newRow("row 0") << QByteArray("CUE=0\r") << 0;
        QTest::newRow("trailing letter") << QByteArray("CUE=5x\r") << -1;
        QTest::newRow("negative") << QByteArray("CUE=-1\r") << -1;
        QTest::newRow("row count") << QByteArray("CUE=10\r") << -1;
        QTest::newRow("last line wins") << QByteArray("CUE=4\r\nCUE=7\n") << 7;
        QTest::newRow("later bad line wins") << QByteArray("CUE=4\rCUE=x\r") << -1;
        QTest::newRow("anywhere in the line") << QByteArray("SYNC CUE=3\r") << 3;
        QTest::newRow("first equals sign") << QByteArray("A=1 CUE=3\r") << -1;
        QTest::newRow("other text") << QByteArray("HELLO\r") << -1;
        QTest::newRow("empty value") << QByteArray("CUE=\r") << -1;
    }
    void parsing() {
        QFETCH(QByteArray, datagram);
        QFETCH(int, row);
        const std::optional<int> got = ShowSync::ParseSyncDatagram(datagram, 10);
        QCOMPARE(got.value_or(-1), row);
    }

    // Lines inserted after the backup entered show mode (caption timing's START AUTO and STOP
    // AUTO markers) are followed too: the row count is the script's when the cue arrives.
    void aBackupFollowsRowsInsertedDuringTheShow() {
        CaptionScript script;
        std::vector<QStringList> rows{CaptionScript::FixedHeaders()};
        for (int i = 1; i <= 6; ++i)
            rows.push_back(
                {QString::number(i), "", "Left", "100", "35", "", QStringLiteral("line %1").arg(i)});
        script.ReplaceAll(std::move(rows), 7);
        TSignFonts fonts;
        TSettings settings;
        TManualClock clock(1000);
        TShowEngine engine(script, fonts, settings, clock, nullptr, nullptr, false);
        engine.SetIsShowMode([] { return true; });
        engine.SetSyncPort(0);
        engine.ListenSyncCuesClick(true);
        engine.EnterShowMode();
        QVERIFY(engine.SyncBackup().IsListening());
        QCOMPARE(script.RowCount(), 7);
        script.SetCurrentRow(2);
        engine.Timing().StartTimingClick();
        script.SetCurrentRow(5);
        engine.StopTiming(QStringLiteral("show"));
        QCOMPARE(script.RowCount(), 9);
        for (const int row : {7, 8}) {
            script.SetCurrentRow(1);
            engine.SyncBackup().SyncSocketDataAvailable("CUE=" + QByteArray::number(row) + "\r");
            QCOMPARE(script.CurrentRow(), row);
        }
        script.SetCurrentRow(1);
        engine.SyncBackup().SyncSocketDataAvailable("CUE=9\r"); // the row count: ignored
        QCOMPARE(script.CurrentRow(), 1);
        engine.EnterEditMode();
    }

    void onlyWiredAndWirelessAdaptersThatAreUp() {
        TShowSyncMaster master;
        master.OpenBroadcastUDPPorts({{"ETHERNET", true, QHostAddress("127.0.0.1"), QHostAddress("255.0.0.0")},
                                      {"WIRELESS", false, QHostAddress("127.0.0.1"), QHostAddress("255.255.255.0")},
                                      {"OTHER", true, QHostAddress("127.0.0.1"), QHostAddress("255.255.255.0")}},
                                     0);
        QCOMPARE(master.Destinations(), QList<QHostAddress>({QHostAddress("127.255.255.255")}));
        QCOMPARE(ShowSync::SubnetBroadcast(QHostAddress("192.168.1.10"), QHostAddress("255.255.255.0")),
                 QHostAddress("192.168.1.255"));
        QVERIFY(master.CloseBroadcastPorts());
        QVERIFY(master.Destinations().isEmpty());
    }

    // Runs inside a private network namespace (see CMakeLists): a veth pair stands for the
    // show network, and the master's subnet broadcast reaches the backup's socket.
    void aBackupFollowsTheMasterOverTheSubnetBroadcast() {
        // "ip" comes with iproute2, which the test command installs (scripts/install-deps.sh).
        QVERIFY2(QProcess::execute("ip", {"link", "add", "lv0", "type", "veth", "peer", "name", "lv1"}) == 0,
                 "cannot make a veth pair in the test's network namespace");
        QCOMPARE(QProcess::execute("ip", {"addr", "add", "10.77.0.1/24", "dev", "lv0"}), 0);
        QCOMPARE(QProcess::execute("ip", {"link", "set", "lv0", "up"}), 0);
        QCOMPARE(QProcess::execute("ip", {"link", "set", "lv1", "up"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                for (const ShowSync::TSyncAdapter& a : ShowSync::SystemAdapters())
                    if (a.Address == QHostAddress("10.77.0.1") && a.Up) return true;
                return false;
            }(),
            5000);

        TShowSyncBackup backup;
        backup.SetRowCount(20);
        QVERIFY(backup.OpenSyncPort());
        QSignalSpy cues(&backup, &TShowSyncBackup::cueReceived);

        TShowSyncMaster master;
        master.OpenBroadcastUDPPorts();
        QVERIFY(master.Destinations().contains(QHostAddress("10.77.0.255")));
        // Also capture the exact bytes on the wire.
        QUdpSocket capture;
        QVERIFY(capture.bind(QHostAddress::AnyIPv4, ShowSync::kSyncPort,
                             QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
        master.BroadcastCue(13);
        QTRY_COMPARE(cues.size(), 1);
        QCOMPARE(cues.at(0).at(0).toInt(), 13);
        QTRY_VERIFY(capture.hasPendingDatagrams());
        const QNetworkDatagram d = capture.receiveDatagram();
        QCOMPARE(d.data(), QByteArray("CUE=13\r"));
        QCOMPARE(d.destinationAddress(), QHostAddress("10.77.0.255"));

        // A backup that stopped listening does not follow. The broadcast reaches every socket on
        // the port at once: once the capture has it, a socket left open has it too, and one pass
        // of the event loop hands it on. Then listen again and take one more cue: a datagram
        // still waiting in a socket left open would come before it.
        backup.CloseSyncPort();
        master.BroadcastCue(14);
        QTRY_VERIFY(capture.hasPendingDatagrams());
        QCOMPARE(capture.receiveDatagram().data(), QByteArray("CUE=14\r"));
        QCoreApplication::processEvents();
        QCOMPARE(cues.size(), 1);
        QVERIFY(backup.OpenSyncPort());
        master.BroadcastCue(15);
        QTRY_COMPARE(cues.size(), 2);
        QCOMPARE(cues.at(1).at(0).toInt(), 15);
    }
};

QTEST_GUILESS_MAIN(TestShowSync)
#include "tst_showsync.moc"
