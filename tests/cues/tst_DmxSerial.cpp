// The DMX serial input (DMXComm) through a socat pseudo-terminal pair: the selector and COM port
// rules, USB DMX interface frames feeding the cue channel logic, garbage on the line, a missing
// port and its message.
#include "RecordingCueTarget.h"
#include "cues/DmxControl.h"
#include "cues/UsbDmxCodec.h"
#include "support/Settings.h"

#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// One socat pseudo-terminal pair serves the whole run, with FInterface writing at the interface's
// end. Each test gets a new TDmxControl, so its port name and selector start at their defaults.
class TestDmxSerial : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // Started in initTestCase and terminated in cleanupTestCase, after FInterface has closed its
    // end.
    QProcess FSocat;
    QString FOurEnd;       // the program's side (DMXComm)
    QString FInterfaceEnd; // the USB DMX interface's side
    TRecordingCueTarget FTarget;
    std::unique_ptr<TDmxControl> FDmx;
    QSerialPort FInterface;

    // Writes every byte at the interface's end and waits until they have left, so the program's
    // side can read them.
    void Emit(const QByteArray& bytes) {
        QCOMPARE(FInterface.write(bytes), qint64(bytes.size()));
        QVERIFY(FInterface.waitForBytesWritten(5000));
    }
    // Builds count channels of zeros, puts hi on the 1-based cueChannel and lo on the one after
    // it, then wraps them as a USB DMX received-DMX message. Cue(10, 2, 5) sets indexes 9 and 10
    // and reads back as 517. If cueChannel is the last channel, lo has no slot and is dropped.
    static QByteArray Cue(int cueChannel, quint8 hi, quint8 lo, int count = 512) {
        QByteArray ch(count, '\0');
        ch[cueChannel - 1] = char(hi);
        if (cueChannel < count) ch[cueChannel] = char(lo);
        return UsbDmx::EncodeReceivedDmx(ch);
    }

private slots:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        FOurEnd = FDir.filePath(QStringLiteral("ttyDmx"));
        FInterfaceEnd = FDir.filePath(QStringLiteral("ttyInterface"));
        FSocat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + FOurEnd,
                                               QStringLiteral("pty,raw,echo=0,link=") + FInterfaceEnd});
        QVERIFY(FSocat.waitForStarted(5000));
        // socat creates the links only after it starts, so the test waits for both before opening
        // the interface's end.
        QTRY_VERIFY(QFile::exists(FOurEnd) && QFile::exists(FInterfaceEnd));
        FInterface.setPortName(FInterfaceEnd);
        QVERIFY(FInterface.open(QIODevice::ReadWrite));
    }
    // The interface's end is closed before socat goes away, so the port is not left on a vanished
    // pseudo-terminal.
    void cleanupTestCase() {
        FInterface.close();
        FSocat.terminate();
        FSocat.waitForFinished(5000);
    }
    void init() {
        FTarget = TRecordingCueTarget();
        FDmx = std::make_unique<TDmxControl>(FTarget);
    }
    void cleanup() { FDmx.reset(); }

    void PortOpensOnlyWithDmx512AndAChosenPort() {
        QSignalSpy messages(FDmx.get(), &TDmxControl::MessageRaised);
        // The placeholder name: DMX-512 opens nothing and says nothing.
        QCOMPARE(FDmx->ComPortName(), QStringLiteral("COM%d"));
        FDmx->DMXSelectorClick(TDmxControl::SelectorDmx512);
        QVERIFY(!FDmx->IsComOpen());
        // Choosing a port while "None" is selected only records the name.
        FDmx->DMXSelectorClick(TDmxControl::SelectorNone);
        FDmx->COMComboBoxChange(FOurEnd);
        QCOMPARE(FDmx->ComPortName(), FOurEnd);
        QVERIFY(!FDmx->IsComOpen());
        // DMX-512 opens it.
        FDmx->DMXSelectorClick(TDmxControl::SelectorDmx512);
        QVERIFY(FDmx->IsComOpen());
        // Art-Net closes it.
        FDmx->DMXSelectorClick(TDmxControl::SelectorArtNet);
        QVERIFY(!FDmx->IsComOpen());
        QCOMPARE(messages.size(), 0);
    }

    void ChangingPortReopensOnlyIfOpen() {
        FDmx->COMComboBoxChange(FOurEnd);
        FDmx->DMXSelectorClick(TDmxControl::SelectorDmx512);
        QVERIFY(FDmx->IsComOpen());
        FDmx->COMComboBoxChange(FOurEnd); // same port again: closed and reopened
        QVERIFY(FDmx->IsComOpen());
        // A frame that arrives after the reopen proves the line works again: MSB 0 and LSB 1 give
        // cue 1.
        Emit(Cue(1, 0, 1));
        QTRY_COMPARE(FTarget.Calls, QStringList{"ShowCueByNumber 0 0 1 cue"});

        // A second interface on a second line: choosing it moves the input there.
        const QString newEnd = FDir.filePath(QStringLiteral("ttyDmx2"));
        const QString newInterfaceEnd = FDir.filePath(QStringLiteral("ttyInterface2"));
        QProcess socat;
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + newEnd,
                                              QStringLiteral("pty,raw,echo=0,link=") + newInterfaceEnd});
        QVERIFY(socat.waitForStarted(5000));
        QTRY_VERIFY(QFile::exists(newEnd) && QFile::exists(newInterfaceEnd));
        QSerialPort newInterface(newInterfaceEnd);
        QVERIFY(newInterface.open(QIODevice::ReadWrite));
        FDmx->COMComboBoxChange(newEnd);
        QCOMPARE(FDmx->ComPortName(), newEnd);
        QVERIFY(FDmx->IsComOpen());
        const QByteArray frame = Cue(1, 0, 3);
        QCOMPARE(newInterface.write(frame), qint64(frame.size()));
        QVERIFY(newInterface.waitForBytesWritten(5000));
        // The count is awaited first so that the full list is compared only once the second frame,
        // from the new line, has been handled.
        QTRY_COMPARE(FTarget.Calls.size(), 2);
        QCOMPARE(FTarget.Calls, (QStringList{"ShowCueByNumber 0 0 1 cue", "ShowCueByNumber 0 0 3 cue"}));

        // With the input closed, a change only records the name.
        FDmx->DMXSelectorClick(TDmxControl::SelectorNone);
        FDmx->COMComboBoxChange(FOurEnd);
        QCOMPARE(FDmx->ComPortName(), FOurEnd);
        QVERIFY(!FDmx->IsComOpen());
        FDmx.reset(); // closes the line before its pseudo-terminal goes
        newInterface.close();
        socat.terminate();
        QVERIFY(socat.waitForFinished(5000));
    }

    void MissingPortShowsTheMessage() {
        QSignalSpy messages(FDmx.get(), &TDmxControl::MessageRaised);
        // The selector is not yet DMX-512, so this only records the name. The click below tries to
        // open the path, fails, and raises exactly one message.
        FDmx->COMComboBoxChange(FDir.filePath(QStringLiteral("no-such-tty")));
        FDmx->DMXSelectorClick(TDmxControl::SelectorDmx512);
        QVERIFY(!FDmx->IsComOpen());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(),
                 QStringLiteral("COM port not available in DMX, please check settings"));
    }

    void FramesGiveCuesInShowMode() {
        // The cue is read from channels 10 (MSB) and 11 (LSB): 2 × 256 + 5 = 517.
        FDmx->SetCueChannel(10);
        FDmx->COMComboBoxChange(FOurEnd);
        FDmx->DMXSelectorClick(TDmxControl::SelectorDmx512);
        QVERIFY(FDmx->IsComOpen());
        QSignalSpy activity(FDmx.get(), &TDmxControl::ActivityChanged);
        Emit(Cue(10, 2, 5));
        QTRY_COMPARE(FTarget.Calls, QStringList{"ShowCueByNumber 0 0 517 cue"});
        QCOMPARE(FDmx->Cue(), 517);
        QVERIFY(activity.size() >= 1);
        // A frame split into single bytes arrives whole.
        const QByteArray f = Cue(10, 0, 7);
        // Each byte goes out as its own write, so the decoder must keep a partial frame until the
        // rest arrives. MSB 0 and LSB 7 give cue 7.
        for (char b : f)
            Emit(QByteArray(1, b));
        QTRY_COMPARE(FTarget.Calls.size(), 2);
        QCOMPARE(FTarget.Calls.last(), QStringLiteral("ShowCueByNumber 0 0 7 cue"));
    }

    void GarbageIsIgnored() {
        FDmx->COMComboBoxChange(FOurEnd);
        FDmx->DMXSelectorClick(TDmxControl::SelectorDmx512);
        QVERIFY(FDmx->IsComOpen());
        QByteArray noise;
        // A fixed byte pattern, the same on every run, that the decoder must get past without
        // giving a cue.
        for (int i = 0; i < 4000; ++i)
            noise += char((i * 97 + 13) & 0xFF);
        Emit(noise);
        Emit(UsbDmx::EncodeReceivedDmx(QByteArray::fromHex("0063"), 0x01));    // bad status
        Emit(UsbDmx::EncodeReceivedDmx(QByteArray::fromHex("0063"), 0, 0xCC)); // RDM start code
        Emit(UsbDmx::EncodeMessage(9, QByteArray::fromHex("00000063")));       // another label
        Emit(QByteArray::fromHex("7e05ffff"));                                 // impossible length
        Emit(QByteArray(700, '\0'));                                           // flushes any false header
        Emit(Cue(1, 0, 42));                                                   // the marker
        // Only the marker frame may produce a call. Any earlier input that had been taken as a cue
        // would show up first in the list.
        QTRY_VERIFY(!FTarget.Calls.isEmpty());
        QCOMPARE(FTarget.Calls, QStringList{"ShowCueByNumber 0 0 42 cue"});
    }

    void EditModeUpdatesReadoutsOnly() {
        // In edit mode a frame still updates the cue read-out (1 × 256 + 1 = 257), but nothing is
        // sent to the target.
        FTarget.ShowMode = false;
        FDmx->COMComboBoxChange(FOurEnd);
        FDmx->DMXSelectorClick(TDmxControl::SelectorDmx512);
        Emit(Cue(1, 1, 1));
        QTRY_COMPARE(FDmx->Cue(), 257);
        QCOMPARE(FTarget.Calls, QStringList{});
    }

    void SettingsRoundTrip() {
        TSettings s;
        s.DmxUniverse = 3;
        s.DmxSubnet = 2;
        s.DmxNet = 1;
        s.DmxSelectorItemIndex = 1;
        s.DmxUseListPosition = true;
        FDmx->LoadFromSettings(s);
        // Net 1 in the high byte, subnet 2 in the high nibble and universe 3 in the low nibble: 1
        // × 256 + 2 × 16 + 3 = 0x0123.
        QCOMPARE(FDmx->PortAddress(), quint16(0x0123));
        QCOMPARE(FDmx->Selector(), 1);
        QVERIFY(FDmx->UseListPosition());
        TSettings out;
        FDmx->StoreToSettings(out);
        QCOMPARE(out.DmxUniverse, 3);
        QCOMPARE(out.DmxSubnet, 2);
        QCOMPARE(out.DmxNet, 1);
        QCOMPARE(out.DmxSelectorItemIndex, 1);
        QVERIFY(out.DmxUseListPosition);
        // Values out of range are brought into range.
        s.DmxNet = 500;
        s.DmxUniverse = -4;
        s.DmxSelectorItemIndex = 7;
        FDmx->LoadFromSettings(s);
        // Net 500 is held at 127 and universe -4 is raised to 0. Selector 7 falls back to 0, not
        // to the top index 2.
        QCOMPARE(FDmx->Net(), 127);
        QCOMPARE(FDmx->Universe(), 0);
        QCOMPARE(FDmx->Selector(), 0);
    }
};

// No widgets are used here, so the GUI-less application is enough.
QTEST_GUILESS_MAIN(TestDmxSerial)
#include "tst_DmxSerial.moc"
