// Serial port utilities: list order, checksum, control character rendering.

#include "support/SerialPorts.h"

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
    QCOMPARE(SortComPortNames({"COM10", "COM3", "COM1"}), (QStringList{"COM1", "COM10", "COM3"}));
    const QStringList live = ListComPorts();
    QCOMPARE(live, SortComPortNames(live));
}

void TstSerialPorts::Checksum_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow(":10") << QByteArray(":10") << QByteArray(":1061");
    QTest::newRow("one char") << QByteArray(":") << QByteArray(":00");
    QTest::newRow("empty") << QByteArray() << QByteArray("00");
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
    QCOMPARE(ControlCharsToText(QByteArray("\x0B"
                                           "FA\x0D\xA9")),
             QString("<VT >FA<CR ><$A9>"));
    QCOMPARE(ControlCharsToText(QByteArray("\x00\x09\x1F\x7F", 4)), QString("<NUL><TAB><US >\x7F"));
}

QTEST_GUILESS_MAIN(TstSerialPorts)
#include "tst_serialports.moc"
