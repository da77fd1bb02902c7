// Serial port utilities: list order, checksum, control character rendering.

#include "support/SerialPorts.h"

#include <QSerialPortInfo>
#include <QSet>
#include <QTest>

class TstSerialPorts : public QObject {
    Q_OBJECT
private slots:
    void SortsAsText();
    void Checksum_data();
    void Checksum();
    void ControlChars();
};

void TstSerialPorts::SortsAsText() {
    // The sort is plain text order, not numeric: COM10 comes before COM3 because '1' sorts before
    // '3'.
    QCOMPARE(SortComPortNames({"COM10", "COM3", "COM1"}), (QStringList{"COM1", "COM10", "COM3"}));
    QCOMPARE(SortComPortNames({"ttyUSB0", "ttyS10", "ttyACM1", "ttyS2", "ttyS1"}),
             (QStringList{"ttyACM1", "ttyS1", "ttyS10", "ttyS2", "ttyUSB0"}));
    // The machine's own list: the names the system reports, each once, in text order.
    const QStringList live = ListComPorts();
    QStringList reported;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        reported << info.portName();
    // The set comparison proves the same names are listed. The size comparison then rules out any
    // name appearing twice.
    QCOMPARE(QSet<QString>(live.begin(), live.end()), QSet<QString>(reported.begin(), reported.end()));
    QCOMPARE(live.size(), reported.size());
    for (qsizetype i = 1; i < live.size(); ++i)
        QVERIFY2(QString::compare(live[i - 1], live[i]) <= 0, qPrintable(live[i - 1] + " before " + live[i]));
}

void TstSerialPorts::Checksum_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // The sum covers the bytes after the first, modulo 256, appended as two hex digits. For ":10",
    // '1' and '0' are 0x31 + 0x30 = 0x61. A single character or empty text gives "00".
    QTest::newRow(":10") << QByteArray(":10") << QByteArray(":1061");
    QTest::newRow("one char") << QByteArray(":") << QByteArray(":00");
    QTest::newRow("empty") << QByteArray() << QByteArray("00");
    // 0xFF + 0x02 = 0x101, which wraps to 0x01.
    QTest::newRow("wraps") << QByteArray("x\xFF\x02")
                           << QByteArray("x\xFF\x02"
                                         "01");
}

void TstSerialPorts::Checksum() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(AppendHexChecksum(text), expected);
}

void TstSerialPorts::ControlChars() {
    // Control codes become their names in angle brackets, padded to three characters, as in "<VT
    // >". Bytes of 0x80 and above become "$" and two hex digits, and 0x7F passes through
    // unchanged.
    QCOMPARE(ControlCharsToText(QByteArray("\x0B"
                                           "FA\x0D\xA9")),
             QString("<VT >FA<CR ><$A9>"));
    QCOMPARE(ControlCharsToText(QByteArray("\x00\x09\x1F\x7F", 4)), QString("<NUL><TAB><US >\x7F"));
}

QTEST_GUILESS_MAIN(TstSerialPorts)
#include "tst_serialports.moc"
