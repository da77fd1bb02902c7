// The output configuration tree, its .otp files and the small readers shared by the table
// builder and discovery.

#include "outputs/OutputConfig.h"
#include "outputs/OutputPortTable.h"
#include "outputs/SendData.h"
#include "support/Clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The slots are declared here and defined out of line below. The _data slots feed the rows of the
// slot named after them.
class TstOutputConfig : public QObject {
    Q_OBJECT
private slots:
    void WritesTabsCrLfAndCp1252();
    void ReadsBackTheSameTree();
    void ReadsFiles_data();
    void ReadsFiles();
    void SerialPortMenuReplacesTheTree();
    void SaveAndLoadFile();
    void IndexFromLanguageTakesTheLastMatch();
    void Colours();
    void FindValueNeedsCr_data();
    void FindValueNeedsCr();
    void EnquiryFields_data();
    void EnquiryFields();
    void GiReplyOfTheBuild();
    void ViewerAndUnknownKindsLeaveTheOtherOutputsAlone();
};

// Three entries whose children hold address, language and settings lines. The "Français" language
// name carries a non-ASCII character, so the fixture checks its Windows-1252 byte.
static TOutputConfig ThreeOutputs() {
    TOutputConfig c;
    c.Entries = {
        {"TCP Port", {"127.0.0.1:1024", "Language: Caption"}},
        {"TextIP Port", {"127.0.0.1:4000"}},
        {"TCP Lumivanta RGB",
         {"10.0.0.7:9760", QString::fromUtf8("Language: Fran\u00E7ais"), "Colour: Custom Colour",
          "Width: 384", "Height: 64", "Custom Colour: 0xFFB400", "Version: 2.3", "Brightness: 100"}},
    };
    return c;
}

// A missing fixture yields empty bytes, so it shows up as a failed comparison, not a crash.
static QByteArray Fixture(const char* name) {
    QFile f(QStringLiteral(LUMIVANTA_FIXTURES "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TstOutputConfig::WritesTabsCrLfAndCp1252() {
    QCOMPARE(WriteOutputConfig(ThreeOutputs()), Fixture("otp_three_outputs_cp1252.otp"));
    TOutputConfig one;
    one.Entries = {{"TCP Port", {"127.0.0.1:1024", "Language: Caption"}}};
    // Each entry is one line; each child is indented by a tab; every line ends in CRLF.
    QCOMPARE(WriteOutputConfig(one), QByteArray("TCP Port\r\n\t127.0.0.1:1024\r\n\tLanguage: Caption\r\n"));
}

void TstOutputConfig::ReadsBackTheSameTree() {
    // The tree is read both from the fixture bytes and from this build's own output, so reading
    // and writing must agree in both directions.
    QCOMPARE(ReadOutputConfig(Fixture("otp_three_outputs_cp1252.otp")), ThreeOutputs());
    QCOMPARE(ReadOutputConfig(WriteOutputConfig(ThreeOutputs())), ThreeOutputs());
}

void TstOutputConfig::ReadsFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected"); // entries as "Text>child>child|Text..."
    QTest::newRow("lf only, blank line")
        << Fixture("otp_lf_only_with_blank_line.otp") << "UDP Port>255.255.255.255:1025>Language: Caption";
    QTest::newRow("child first, deeper level")
        << Fixture("otp_child_before_entry_and_deep_level.otp") << "stray child|Serial Port>/dev/ttyS0";
    // An empty file yields no entries, so the joined text is empty.
    QTest::newRow("empty") << QByteArray() << "";
}

void TstOutputConfig::ReadsFiles() {
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QStringList got;
    for (const auto& e : ReadOutputConfig(file).Entries)
        got << (QStringList{e.Text} + e.Children).join(QLatin1Char('>'));
    QCOMPARE(got.join('|'), expected);
}

void TstOutputConfig::SerialPortMenuReplacesTheTree() {
    TOutputConfig c = ThreeOutputs();
    // The lookup ignores case: "tablet port" finds "TABLET Port" once it is added.
    QVERIFY(!c.ContainsText("tablet port"));
    c.Entries.append(TOutputConfigEntry{"TABLET Port", {"255.255.255.255:1026"}});
    QVERIFY(c.ContainsText("tablet port"));
    // Replaces the whole tree, all three outputs and the tablet entry, with one Serial Port entry
    // holding the port name.
    c.SetSingleSerialPort("COM3");
    QCOMPARE(WriteOutputConfig(c), QByteArray("Serial Port\r\n\tCOM3\r\n"));
}

void TstOutputConfig::SaveAndLoadFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("show.otp");
    QVERIFY(SaveOutputConfigFile(path, ThreeOutputs()));
    TOutputConfig back;
    QVERIFY(LoadOutputConfigFile(path, back));
    QCOMPARE(back, ThreeOutputs());
    QString error;
    // A missing file fails and fills the error text.
    QVERIFY(!LoadOutputConfigFile(dir.filePath("missing.otp"), back, &error));
    QVERIFY(!error.isEmpty());
}

void TstOutputConfig::IndexFromLanguageTakesTheLastMatch() {
    const QStringList headers{"Caption", "French", "German", "French"};
    QCOMPARE(IndexFromLanguage("Caption", headers), 0);
    QCOMPARE(IndexFromLanguage("German", headers), 2);
    // "French" appears at 1 and 3. The later index wins.
    QCOMPARE(IndexFromLanguage("French", headers), 3);
    // Matching is case-sensitive and on the whole header, so "french" and "Captions" both give -1.
    QCOMPARE(IndexFromLanguage("french", headers), -1);
    QCOMPARE(IndexFromLanguage("Caption", {"Captions", "French"}), -1);
}

void TstOutputConfig::Colours() {
    // 15 names, with "Custom Colour" at index 8.
    QCOMPARE(RGBColourList().size(), 15);
    QCOMPARE(RGBColourList().at(8), QString("Custom Colour"));
    QCOMPARE(ColourFromRGBColourList("Red"), quint8(9));
    QCOMPARE(ColourFromRGBColourList("White"), quint8(15));
    // "Amber #3" and "Purple" both map to 11.
    QCOMPARE(ColourFromRGBColourList("Amber #3"), quint8(11));
    QCOMPARE(ColourFromRGBColourList("Purple"), quint8(11));
    // For "Custom Colour" the result depends on the width, 352 versus 384; other names give fixed
    // values.
    QCOMPARE(DiscoveryCustomColour("Custom Colour", 352), 0xFF7000u);
    QCOMPARE(DiscoveryCustomColour("Custom Colour", 384), 0xFFB400u);
    QCOMPARE(DiscoveryCustomColour("Amber #6", 384), 0xFFD000u);
    QCOMPARE(DiscoveryCustomColour("Blue", 352), 0xFFFF00u);
}

void TstOutputConfig::FindValueNeedsCr_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "DisplayWidth=352\rDisplayHeight=64\r"
                           << "DisplayHeight"
                           << "64";
    // The name must be followed directly by '=', so DisplayFontName matches the first entry, not
    // DisplayFontNameX.
    QTest::newRow("first occurrence") << "DisplayFontName=Arial\rDisplayFontNameX=1\r"
                                      << "DisplayFontName"
                                      << "Arial";
    // A value without a closing CR is not returned, so the result is empty.
    QTest::newRow("no cr") << "DisplayLines=5"
                           << "DisplayLines"
                           << "";
    QTest::newRow("missing") << "DisplayWidth=1\r"
                             << "DisplayLines"
                             << "";
}

void TstOutputConfig::FindValueNeedsCr() {
    QFETCH(QString, data);
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QCOMPARE(FindValue(data, variable), value);
}

void TstOutputConfig::EnquiryFields_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("version");
    // Zero-padded digits are read as numbers: "0352" gives 352.
    QTest::newRow("zero padded") << QByteArray("\rW0352\rH0064\rB4\rV2.3") << 352 << 64 << 4 << "2.3";
    // An optional '=' after the letter is skipped. The version stops at the first character that
    // is not part of it, so "10.2x" gives "10.2".
    QTest::newRow("with equals") << QByteArray("\rW=384\rH=32\rB=1\rV10.2x") << 384 << 32 << 1 << "10.2";
    // A field with no digits ("Wabc") or no field at all gives -1. A missing V gives an empty
    // version.
    QTest::newRow("missing fields") << QByteArray("\rWabc\rB1") << -1 << -1 << 1 << "";
    // Digits past what an int holds (a damaged or hostile answer) give the largest int, never a
    // negative width from an overflow.
    QTest::newRow("ten digits") << QByteArray("\rW3230>W025155\rH9999999999\rB1000000001")
                                << 2147483647 << 2147483647 << 1000000001 << "";
    // More digits after ten that already pass 1000000000: still the largest int, not the first
    // ten digits (found by the enquiry answers' fuzz model).
    QTest::newRow("eleven digits") << QByteArray("\rW12345678901\rH1000000001 7\rB00000000000000000042")
                                   << 2147483647 << 2147483647 << 42 << "";
}

void TstOutputConfig::EnquiryFields() {
    QFETCH(QByteArray, answer);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, b);
    QFETCH(QString, version);
    QCOMPARE(GetEnquiryValue(answer, 'W'), w);
    QCOMPARE(GetEnquiryValue(answer, 'H'), h);
    QCOMPARE(GetEnquiryValue(answer, 'B'), b);
    QCOMPARE(GetEnquiryVersion(answer), version);
}

void TstOutputConfig::GiReplyOfTheBuild() {
    // The version text becomes an integer without its dot: "2.3" gives 23, "1.9" gives 19.
    const TGiReply r = ReadGiReply("\rW0352\rH0064\rB4\rV2.3");
    QCOMPARE(r.Width, 352);
    QCOMPARE(r.Height, 64);
    QCOMPARE(r.Version, 23);
    const TGiReply s = ReadGiReply("\rW320\rH16\rB1\rV1.9");
    QCOMPARE(s.Width, 320);
    QCOMPARE(s.Height, 16);
    QCOMPARE(s.Version, 19);
    // An empty reply gives width 0, not the -1 that GetEnquiryValue returns for a missing field.
    QCOMPARE(ReadGiReply("").Width, 0);
}

// A file with a "WEB Viewer" entry (which takes no slot) and a kind this version does not know:
// the other outputs are built exactly as from the file without them, in the same slots.
void TstOutputConfig::ViewerAndUnknownKindsLeaveTheOtherOutputsAlone() {
    const QByteArray bytes = Fixture("otp_web_viewer_and_unknown_kind.otp");
    const TOutputConfig withThem = ReadOutputConfig(bytes);
    // Entries this build does not use are kept, so writing returns the same bytes as read.
    QCOMPARE(WriteOutputConfig(withThem), bytes); // kept and written back as read
    QCOMPARE(withThem.Entries.size(), 6);
    QCOMPARE(withThem.Entries[1], (TOutputConfigEntry{"WEB Viewer", {"0.0.0.0:8080", "Max Viewers: 1000"}}));
    QVERIFY(!OutputKind::IsKindName(OutputKind::WebViewer));
    TOutputConfig without = withThem;
    // Index 3 is removed before index 1. Removing 1 first would shift HOLOGRAM Port down to index
    // 2.
    without.Entries.removeAt(3); // HOLOGRAM Port
    without.Entries.removeAt(1); // WEB Viewer

    const QStringList headers{"Caption", "Deutsch"};
    // Each call builds a fresh port table with a manual clock. It lists every port's name, tag,
    // TCP and UDP address and port, and WebSocket URL, so any change in slot order or settings
    // shows up.
    auto describe = [&](const TOutputConfig& c) {
        TManualClock clock;
        TSignDetailsTable sd;
        TOutputPortTable table(clock, sd);
        table.Build(c, headers);
        QStringList built;
        for (int i = 0; i < table.Count(); ++i) {
            const TSendCOMTCPUDP* p = table.OutputPort(i);
            // The five-string arg call fills %3 to %7 in order.
            built << QStringLiteral("%1|%2|%3:%4|%5:%6|%7")
                         .arg(p->FPortName)
                         .arg(p->FTag)
                         .arg(p->FTCPAddress, p->FTCPPort, p->FUDPAddress, p->FUDPPort, p->FWEBSocketURL);
        }
        return built;
    };
    const QStringList expected = describe(without);
    QCOMPARE(expected.size(), 5); // TCP, tablet x2, TextIP, OBS
    // The file with the viewer and the unknown kind must give the same ports in the same slots as
    // the file without them.
    QCOMPARE(describe(withThem), expected);
    // The first slot is the TCP Port with tag 1.
    QVERIFY(expected[0].startsWith("TCP Port|1|127.0.0.1:1024"));
}

QTEST_GUILESS_MAIN(TstOutputConfig)
#include "tst_outputconfig.moc"
