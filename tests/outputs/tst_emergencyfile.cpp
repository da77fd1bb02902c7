// The emergency screens' file (.emg) and messages: golden bytes, a randomised round trip against
// a plain model of the format, hostile files (short, huge, binary, odd line ends), and the
// emergency message of a line.

#include "outputs/EmergencyFile.h"
#include "outputs/SignCommands.h"
#include "support/Cp1252.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

class TstEmergencyFile : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    QString WriteRaw(const QString& name, const QByteArray& bytes) {
        const QString path = FDir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return QString();
        f.write(bytes);
        return path;
    }

private slots:
    void ShortScreensArePadded() {
        TEmergencyScreens s;
        s[0] = QStringList{"FIRE", "", "LEAVE NOW"};
        s[1] = QStringList{"Only line"};
        s[5] = QStringList{"caf\u00e9", "\u00bd", "x"};
        QByteArray expected = "FIRE\r\n\r\nLEAVE NOW\r\n"
                              "Only line\r\n \r\n \r\n";
        for (int i = 2; i < 5; ++i)
            expected += " \r\n \r\n \r\n";
        expected += "caf\xE9\r\n\xBD\r\nx\r\n";
        QCOMPARE(WriteEmergencyFile(s), expected);
    }

    void SplitLikeATextBox_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("one") << "a" << QStringList{"a"};
        QTest::newRow("trailing break") << "a\r\n" << QStringList{"a"};
        QTest::newRow("empty lines") << "\r\n\r\n" << QStringList{"", ""};
        QTest::newRow("lone CR and LF") << "a\rb\nc" << QStringList{"a", "b", "c"};
        QTest::newRow("LF CR is two breaks") << "a\n\rb" << QStringList{"a", "", "b"};
    }
    void SplitLikeATextBox() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(SplitTextLines(text), lines);
    }

    void RandomRoundTrip() {
        // The model: every screen padded to three lines with " ", each line a Windows-1252
        // string without line breaks, read back unchanged.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        QTemporaryDir dir;
        for (int round = 0; round < 200; ++round) {
            TEmergencyScreens screens, expected;
            for (int i = 0; i < kEmergencyScreens; ++i) {
                const int n = int(rng.bounded(4));
                for (int k = 0; k < n; ++k) {
                    QByteArray bytes;
                    const int len = int(rng.bounded(30));
                    for (int j = 0; j < len; ++j) {
                        char c;
                        do
                            c = char(rng.bounded(256));
                        while (c == '\r' || c == '\n');
                        bytes += c;
                    }
                    screens[size_t(i)] << Cp1252::Decode(bytes);
                }
                expected[size_t(i)] = screens[size_t(i)];
                while (expected[size_t(i)].size() < 3)
                    expected[size_t(i)] << QStringLiteral(" ");
            }
            const QString path = dir.filePath(QStringLiteral("r%1.emg").arg(round));
            QVERIFY(SaveEmergencyFile(path, screens));
            TEmergencyScreens back;
            QString error;
            QVERIFY2(LoadEmergencyFile(path, back, &error), qPrintable(error));
            for (int i = 0; i < kEmergencyScreens; ++i)
                QVERIFY2(
                    back[size_t(i)] == expected[size_t(i)],
                    qPrintable(QStringLiteral("seed %1 round %2 screen %3").arg(seed).arg(round).arg(i)));
        }
    }

    void ShortFileFillsAsFarAsItGoes() {
        // 7 lines: screens 1 and 2 take six, screen 3 keeps the one it got, 4..6 keep their text.
        TEmergencyScreens s;
        for (auto& screen : s)
            screen = QStringList{"old", "old", "old"};
        QByteArray bytes;
        for (int i = 1; i <= 7; ++i)
            bytes += "L" + QByteArray::number(i) + "\r\n";
        QString error;
        QVERIFY(!LoadEmergencyFile(WriteRaw("seven_lines.emg", bytes), s, &error));
        QCOMPARE(error, QStringLiteral("line 8 missing"));
        QCOMPARE(s[0], (QStringList{"L1", "L2", "L3"}));
        QCOMPARE(s[1], (QStringList{"L4", "L5", "L6"}));
        QCOMPARE(s[2], (QStringList{"L7"}));
        QCOMPARE(s[3], (QStringList{"old", "old", "old"}));
        QCOMPARE(s[5], (QStringList{"old", "old", "old"}));
    }

    void HostileFiles() {
        TEmergencyScreens s;
        QString error;
        // Missing.
        QVERIFY(!LoadEmergencyFile(FDir.filePath("none.emg"), s, &error));
        QVERIFY(!error.isEmpty());
        // Larger than any emergency file: refused before it is read; the screens are untouched.
        s[0] = QStringList{"keep"};
        QVERIFY(
            !LoadEmergencyFile(WriteRaw("huge.emg", QByteArray(kMaxEmergencyFileBytes + 1, 'x')), s, &error));
        QCOMPARE(s[0], QStringList{"keep"});
        // Binary noise with NULs and bytes the code page leaves undefined: read as text, no more.
        QByteArray noise;
        for (int i = 0; i < 18; ++i)
            noise += QByteArray("\x00\x81\x9D\xFF", 4) + "\r\n";
        QVERIFY(LoadEmergencyFile(WriteRaw("noise.emg", noise), s, &error));
        QCOMPARE(s[0].size(), 3);
        QCOMPARE(s[0][0].size(), 4);
        // More than 18 lines: the rest is ignored. Lone CRs end lines too.
        QByteArray many;
        for (int i = 0; i < 40; ++i)
            many += "m" + QByteArray::number(i) + "\r";
        QVERIFY(LoadEmergencyFile(WriteRaw("lone_cr.emg", many), s, &error));
        QCOMPARE(s[5], (QStringList{"m15", "m16", "m17"}));
        // One very long line (within the size bound) and nothing else: screen 1 holds it.
        QVERIFY(!LoadEmergencyFile(WriteRaw("one_long_line.emg", QByteArray(500000, 'w')), s, &error));
        QCOMPARE(s[0], QStringList{QString(500000, QLatin1Char('w'))});
        // An empty file.
        QVERIFY(!LoadEmergencyFile(WriteRaw("empty.emg", QByteArray()), s, &error));
        QCOMPARE(s[0], QStringList{});
    }

    void EmergencyMessages() {
        using namespace SignCommands;
        QCOMPARE(EmergencyHead(), QByteArray("\vBA\vFA\vGI\vLX\t\vRA\vI0"));
        QCOMPARE(EmergencyMessage(QStringLiteral("FIRE"), 16),
                 QByteArray("\vBA\vFA\vGI\vLX\t\vRA\vI0\vI0FIRE\r"));
        // An empty line: nothing between the head's italic-off and CR but ReplaceItalicCode's own.
        QCOMPARE(EmergencyMessage(QString(), 16), QByteArray("\vBA\vFA\vGI\vLX\t\vRA\vI0\vI0\r"));
        // One italic toggle: a span opened (and left open).
        QCOMPARE(EmergencyMessage(QStringLiteral("a\x1F"
                                                 "b"),
                                  16),
                 QByteArray("\vBA\vFA\vGI\vLX\t\vRA\vI0\vI0a\vI1b\r"));
        // A closed span at line height 16: 3 DEL bytes of slant room.
        QCOMPARE(EmergencyMessage(QStringLiteral("\x1F"
                                                 "b\x1F"),
                                  16),
                 QByteArray("\vBA\vFA\vGI\vLX\t\vRA\vI0\vI0\vI1b\x7F\x7F\x7F\vI0\r"));
        // Windows-1252 on the wire.
        QCOMPARE(EmergencyMessage(QStringLiteral("\u20ac"), 16).right(2), QByteArray("\x80\r"));
        QCOMPARE(SerialTestPattern(), QByteArray("\vFATest" + QByteArray(42, '#') + "\r"));
        QCOMPARE(SerialTestPattern().size(), 50);
        QCOMPARE(VideoInputCommand(true), QByteArray("SIH"));
        QCOMPARE(VideoInputCommand(false), QByteArray("SIL"));
    }
};

QTEST_GUILESS_MAIN(TstEmergencyFile)
#include "tst_emergencyfile.moc"
