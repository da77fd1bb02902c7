// The OSC listener, driven by the real `oscsend` (liblo-tools) on loopback.
#include "RecordingCueTarget.h"
#include "cues/DmxControl.h"
#include "cues/OscNode.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>

// Each test gets a fresh recording target, DMX control and OSC node from init(), sends real OSC
// messages with the oscsend tool, and compares the text calls the target records. cleanup() resets
// the node before the DMX control it was given.
class TestOscNode : public QObject {
    Q_OBJECT

    TRecordingCueTarget FTarget;
    std::unique_ptr<TDmxControl> FDmx;
    std::unique_ptr<TOscNode> FNode;

    // Sends to the port the node actually bound and waits up to 10 s. A time-out or a nonzero exit
    // is recorded as a test failure.
    void OscSend(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("oscsend"),
                QStringList{"127.0.0.1", QString::number(FNode->LocalPort())} + args);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
    }
    // Sends bytes that oscsend cannot produce, such as malformed, truncated or empty packets. An
    // empty datagram passes the check because zero bytes written equals its size.
    void SendRaw(const QByteArray& d) {
        QUdpSocket s;
        QCOMPARE(s.writeDatagram(d, QHostAddress::LocalHost, FNode->LocalPort()), qint64(d.size()));
    }
    // "/key i 36" (Home) as a marker: once it is seen, everything sent before has been handled.
    void MarkerAndWait() {
        // The count is taken first so the wait below is relative to whatever calls are already
        // recorded.
        const int before = int(FTarget.Calls.size());
        OscSend({"/key", "i", "36"});
        QTRY_COMPARE(int(FTarget.Calls.size()), before + 1);
        // Removing the marker's own call leaves Calls holding only what the test's messages
        // caused.
        QCOMPARE(FTarget.Calls.takeLast(), QStringLiteral("MainWindowKeyPress Home"));
    }

private slots:
    // Fails the whole suite up front instead of letting every OscSend time out.
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("oscsend")).isEmpty())
            QFAIL("oscsend (liblo-tools) is needed");
    }
    void init() {
        FTarget = TRecordingCueTarget();
        // Rows 2 and 3 differ only in case, row 4 has no cue, and row 5 repeats row 3's "12a", so
        // exact and first-match selection can both be seen.
        FTarget.Rows = {{"1", "10"}, {"2", "12A"}, {"3", "12a"}, {"", ""}, {"5", "12a"}};
        FDmx = std::make_unique<TDmxControl>(FTarget);
        // Port 0 lets the system pick a free port, which LocalPort() then reports to OscSend.
        FNode = std::make_unique<TOscNode>(FTarget, *FDmx, QHostAddress::LocalHost, 0);
        QVERIFY(FNode->Open());
    }
    void cleanup() {
        FNode.reset();
        FDmx.reset();
    }

    void LineInShowMode() {
        OscSend({"/line", "i", "42"});
        // By default the number is sent as a cue; after SetUseListPosition(true) it is sent as a
        // row. The upper-case /LINE address is still accepted.
        QTRY_COMPARE(FTarget.Calls, QStringList{"ShowCueByNumber 0 0 42 cue"});
        FDmx->SetUseListPosition(true);
        OscSend({"/LINE", "i", "7"});
        // Waiting on the count first ensures last() reads the second call, not the first.
        QTRY_COMPARE(FTarget.Calls.size(), 2);
        QCOMPARE(FTarget.Calls.last(), QStringLiteral("ShowCueByNumber 0 0 7 row"));
    }

    void LineInEditModeDoesNothing() {
        FTarget.ShowMode = false;
        OscSend({"/line", "i", "42"});
        // The marker proves the /line message was handled, not merely still in flight.
        MarkerAndWait();
        QCOMPARE(FTarget.Calls, QStringList{});
    }

    void CueSelectsTheExactName() {
        // 12a: row 3 (row 2 holds 12A and does not match); then the grid gets a Right arrow.
        OscSend({"/cue", "s", "12a"});
        // The list is parenthesised because its comma would otherwise split the macro arguments.
        QTRY_COMPARE(FTarget.Calls, (QStringList{"SelectRow 3", "GridRightArrowPress"}));
        // It works in edit mode too.
        FTarget.Calls.clear();
        FTarget.ShowMode = false;
        OscSend({"/cue", "s", "10"});
        QTRY_COMPARE(FTarget.Calls, (QStringList{"SelectRow 1", "GridRightArrowPress"}));
    }

    void CueWithoutMatchOrEmptyNameDoesNothing() {
        OscSend({"/cue", "s", "99"});
        OscSend({"/cue", "s", ""}); // would otherwise pick the line without a cue (row 4)
        // A name of only spaces is treated like the empty name.
        OscSend({"/cue", "s", "   "});
        MarkerAndWait();
        QCOMPARE(FTarget.Calls, QStringList{});
    }

    void KeyPressesTheKey_data() {
        QTest::addColumn<QString>("vk");
        QTest::addColumn<QString>("call");
        QTest::newRow("39 Right") << "39"
                                  << "MainWindowKeyPress Right";
        QTest::newRow("69 E") << "69"
                              << "MainWindowKeyPress E";
        QTest::newRow("116 F5") << "116"
                                << "MainWindowKeyPress F5";
        QTest::newRow("34 Page Down") << "34"
                                      << "MainWindowKeyPress PgDown";
        // 295 is 0x127, whose low byte 0x27 is 39, so it maps to Right like the first row.
        QTest::newRow("only the low byte: 0x127") << "295"
                                                  << "MainWindowKeyPress Right";
    }
    void KeyPressesTheKey() {
        QFETCH(QString, vk);
        QFETCH(QString, call);
        FTarget.ShowMode = false; // either mode
        OscSend({"/key", "i", vk});
        QTRY_COMPARE(FTarget.Calls, QStringList{call});
    }

    // None of these may cause a call: wrong type tags, a missing argument, other addresses, key
    // code 0, malformed raw packets, an empty datagram and a 3000-byte datagram of one repeated
    // byte.
    void BadInputIsIgnored() {
        OscSend({"/line", "f", "42.0"}); // float argument
        OscSend({"/line", "s", "42"});   // string argument
        OscSend({"/line"});              // no argument: 12 bytes
        OscSend({"/cue", "i", "12"});    // wrong tag for /cue
        OscSend({"/key", "f", "39"});
        OscSend({"/lines", "i", "42"}); // another address
        OscSend({"/go", "i", "1"});
        OscSend({"/key", "i", "0"});                                    // no key for code 0
        SendRaw(QByteArray::fromHex("2f6c696e650000002c690000000000")); // /line, 15 bytes
        SendRaw(QByteArray::fromHex("2f6b65790000000000"));             // truncated /key
        SendRaw(QByteArray());
        SendRaw(QByteArray(3000, char(0x2F)));
        MarkerAndWait();
        QCOMPARE(FTarget.Calls, QStringList{});
    }

    void TakenPortRaisesTheMessage() {
        QUdpSocket other;
        // DontShareAddress keeps the port exclusive, so the second node's Open must fail.
        QVERIFY(other.bind(QHostAddress::LocalHost, 0, QUdpSocket::DontShareAddress));
        TOscNode second(FTarget, *FDmx, QHostAddress::LocalHost, other.localPort());
        // The spy is attached before Open so the message emitted inside Open is caught, exactly
        // once.
        QSignalSpy spy(&second, &TOscNode::MessageRaised);
        QVERIFY(!second.Open());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(),
                 QStringLiteral("Unable to open OSC Socket, has another program got it open already?"));
    }
};

QTEST_GUILESS_MAIN(TestOscNode)
#include "tst_OscNode.moc"
