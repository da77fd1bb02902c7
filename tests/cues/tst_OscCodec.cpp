// The OSC messages "/line", "/cue" and "/key" recognised from raw datagrams.
#include "cues/OscCodec.h"

#include <QTest>

using namespace Osc;

// Registers TKind as a metatype so that QTest::addColumn<TKind> and QFETCH can store and fetch it
// in data rows.
Q_DECLARE_METATYPE(Osc::TKind)

class TestOscCodec : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a raw datagram and the Kind, Cue, Name and VirtualKey that parsing must
    // produce. Fields that a kind does not use are expected to be 0 or an empty string.
    void Parse_data() {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<TKind>("kind");
        QTest::addColumn<int>("cue");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("vk");
        // clang-format off
        const auto hex = [](const char* h) { return QByteArray::fromHex(h); };
        // What `oscsend 127.0.0.1 53000 /line i 42` sends:
        //   2f 6c 69 6e 65 00 00 00   "/line" padded to 8
        //   2c 69 00 00               ",i" padded to 4
        //   00 00 00 2a               42, big-endian
        QTest::newRow("/line i 42") << hex("2f6c696e65000000" "2c690000" "0000002a") << TKind::Line << 42 << QString() << 0;
        // Address and type tag in upper case still give Line. The argument is read big-endian, so
        // 00 00 01 02 becomes 0x102 = 258.
        QTest::newRow("/LINE ,I upper case") << hex("2f4c494e45000000" "2c490000" "00000102") << TKind::Line << 258 << QString() << 0;
        QTest::newRow("/line big cue") << hex("2f6c696e65000000" "2c690000" "01020304") << TKind::Line << 0x01020304 << QString() << 0;
        // The ,i argument is a signed 32-bit integer, so ffffffff becomes -1 rather than a large
        // positive cue.
        QTest::newRow("/line negative") << hex("2f6c696e65000000" "2c690000" "ffffffff") << TKind::Line << -1 << QString() << 0;
        // This row and the next four must give None. In the first two the integer is missing or
        // cut short (12 and 15 bytes, against the 16 that a full /line needs). The others have a
        // float tag, a second argument, or an address that only begins with "/line".
        QTest::newRow("/line 12 bytes only") << hex("2f6c696e65000000" "2c690000") << TKind::None << 0 << QString() << 0;
        QTest::newRow("/line 15 bytes") << hex("2f6c696e65000000" "2c690000" "000000") << TKind::None << 0 << QString() << 0;
        QTest::newRow("/line ,f float") << hex("2f6c696e65000000" "2c660000" "42280000") << TKind::None << 0 << QString() << 0;
        QTest::newRow("/line with two args ,ii") << hex("2f6c696e65000000" "2c696900" "0000002a0000002a") << TKind::None << 0 << QString() << 0;
        QTest::newRow("/lines longer address") << hex("2f6c696e6573000000000000" "2c690000" "0000002a") << TKind::None << 0 << QString() << 0;
        // `oscsend ... /cue s 12a`: "/cue" padded to 8, ",s" padded to 4, "12a\0".
        QTest::newRow("/cue s 12a") << hex("2f63756500000000" "2c730000" "31326100") << TKind::Cue << 0 << QStringLiteral("12a") << 0;
        QTest::newRow("/cue keeps case") << hex("2f63756500000000" "2c730000" "31324100") << TKind::Cue << 0 << QStringLiteral("12A") << 0;
        // Whitespace before and after the name is trimmed, leaving "5".
        QTest::newRow("/cue spaces trimmed") << hex("2f63756500000000" "2c730000" "2020350920000000") << TKind::Cue << 0 << QStringLiteral("5") << 0;
        // Unlike /line, a /cue with no string bytes after its tag is still accepted, and it gives
        // Cue with an empty name.
        QTest::newRow("/cue empty") << hex("2f63756500000000" "2c730000") << TKind::Cue << 0 << QString() << 0;
        // /cue requires an ,s tag; an integer argument gives None.
        QTest::newRow("/cue ,i tag") << hex("2f63756500000000" "2c690000" "0000002a") << TKind::None << 0 << QString() << 0;
        // `oscsend ... /key i 39`
        QTest::newRow("/key i 39") << hex("2f6b657900000000" "2c690000" "00000027") << TKind::Key << 0 << QString() << 0x27;
        // Only the lowest byte of the 32-bit argument becomes the key: 0x12345641 gives 0x41.
        QTest::newRow("/key only low byte") << hex("2f6b657900000000" "2c690000" "12345641") << TKind::Key << 0 << QString() << 0x41;
        // Two argument bytes are too few for the integer, so the result is None.
        QTest::newRow("/key short") << hex("2f6b657900000000" "2c690000" "0027") << TKind::None << 0 << QString() << 0;
        QTest::newRow("other address") << hex("2f676f0000000000" "2c690000" "00000001") << TKind::None << 0 << QString() << 0;
        QTest::newRow("empty") << QByteArray() << TKind::None << 0 << QString() << 0;
        QTest::newRow("garbage") << QByteArray(40, char(0xFF)) << TKind::None << 0 << QString() << 0;
        // clang-format on
    }
    // All four fields are compared on every row, so each row also checks that the fields its kind
    // does not use keep their defaults.
    void Parse() {
        QFETCH(QByteArray, datagram);
        QFETCH(TKind, kind);
        QFETCH(int, cue);
        QFETCH(QString, name);
        QFETCH(int, vk);
        const TMessage m = Osc::Parse(datagram);
        QCOMPARE(m.Kind, kind);
        QCOMPARE(m.Cue, cue);
        QCOMPARE(m.Name, name);
        QCOMPARE(int(m.VirtualKey), vk);
    }

    // The name here has 300 bytes and no terminating NUL; it is cut to 255 bytes rather than
    // rejected.
    void CueNameAtMost255Bytes() {
        QByteArray d = QByteArray::fromHex("2f63756500000000"
                                           "2c730000") +
                       QByteArray(300, 'x');
        QCOMPARE(Osc::Parse(d).Name.size(), 255);
    }

    // Each row maps a virtual-key code to the Qt key expected from KeyFromVirtualKey, and says
    // whether KeypadModifier must be set.
    void VirtualKeys_data() {
        QTest::addColumn<int>("vk");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        QTest::newRow("Right") << 0x27 << int(Qt::Key_Right) << false;
        QTest::newRow("Left") << 0x25 << int(Qt::Key_Left) << false;
        QTest::newRow("A") << 0x41 << int(Qt::Key_A) << false;
        QTest::newRow("Z") << 0x5A << int(Qt::Key_Z) << false;
        QTest::newRow("0") << 0x30 << int(Qt::Key_0) << false;
        QTest::newRow("9") << 0x39 << int(Qt::Key_9) << false;
        QTest::newRow("F1") << 0x70 << int(Qt::Key_F1) << false;
        QTest::newRow("F5") << 0x74 << int(Qt::Key_F5) << false;
        QTest::newRow("F24") << 0x87 << int(Qt::Key_F24) << false;
        QTest::newRow("Page Up") << 0x21 << int(Qt::Key_PageUp) << false;
        QTest::newRow("Page Down") << 0x22 << int(Qt::Key_PageDown) << false;
        QTest::newRow("End") << 0x23 << int(Qt::Key_End) << false;
        QTest::newRow("Home") << 0x24 << int(Qt::Key_Home) << false;
        QTest::newRow("Enter") << 0x0D << int(Qt::Key_Return) << false;
        QTest::newRow("Escape") << 0x1B << int(Qt::Key_Escape) << false;
        QTest::newRow("Space") << 0x20 << int(Qt::Key_Space) << false;
        QTest::newRow("grave accent key") << 0xC0 << int(Qt::Key_QuoteLeft) << false;
        // This is the only row with keypad set: code 0x65 gives Key_5 together with
        // KeypadModifier.
        QTest::newRow("keypad 5") << 0x65 << int(Qt::Key_5) << true;
        // Codes with no mapping, including a mouse button code, give Key_unknown.
        QTest::newRow("no key 0x00") << 0x00 << int(Qt::Key_unknown) << false;
        QTest::newRow("no key 0xFF") << 0xFF << int(Qt::Key_unknown) << false;
        QTest::newRow("mouse button 0x01") << 0x01 << int(Qt::Key_unknown) << false;
    }
    void VirtualKeys() {
        QFETCH(int, vk);
        QFETCH(int, key);
        QFETCH(bool, keypad);
        const TKeyPress k = KeyFromVirtualKey(quint8(vk));
        QCOMPARE(int(k.Key), key);
        QCOMPARE(k.Modifiers.testFlag(Qt::KeypadModifier), keypad);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestOscCodec)
#include "tst_OscCodec.moc"
