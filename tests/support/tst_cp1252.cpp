/*
 * Checks the single-byte code page conversion both ways. Every byte value must survive decoding
 * and re-encoding, chosen high bytes must decode to fixed code points, and text outside the page
 * must encode by nearest fit or fall back to one question mark per character.
 */
#include "support/Cp1252.h"

#include <QtTest>

class TestCp1252 : public QObject {
    Q_OBJECT
private slots:
    void everyByteRoundTrips() {
        QByteArray all;
        for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
        // All 256 byte values are round-tripped, the unassigned ones included. No byte may decode
        // to a character that Encode then maps to a different byte.
        QCOMPARE(Cp1252::Encode(Cp1252::Decode(all)), all);
    }

    void decodesTheHighRange_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("unicode");
        QTest::newRow("euro") << 0x80 << 0x20AC;
        // An unassigned byte decodes to the code point of the same value. That is what lets the
        // round trip above hold for such bytes.
        QTest::newRow("unassigned 0x81 -> C1") << 0x81 << 0x0081;
        QTest::newRow("ellipsis") << 0x85 << 0x2026;
        QTest::newRow("left double quote") << 0x93 << 0x201C;
        QTest::newRow("en dash") << 0x96 << 0x2013;
        QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
        QTest::newRow("nbsp") << 0xA0 << 0x00A0;
        QTest::newRow("e acute") << 0xE9 << 0x00E9;
    }
    void decodesTheHighRange() {
        QFETCH(int, byte);
        QFETCH(int, unicode);
        QCOMPARE(Cp1252::DecodeByte(static_cast<unsigned char>(byte)).unicode(), unicode);
    }

    void encodesWithBestFit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a macron loses its accent") << QString::fromUtf8("ā") << QByteArray("a");
        QTest::newRow("o double acute") << QString::fromUtf8("ő") << QByteArray("o");
        QTest::newRow("C acute") << QString::fromUtf8("Ć") << QByteArray("C");
        QTest::newRow("hyphen and minus") << QString::fromUtf8("‐−") << QByteArray("--");
        QTest::newRow("prime and double prime") << QString::fromUtf8("′″") << QByteArray("'\"");
        QTest::newRow("thin space") << QString::fromUtf8("a\u2009b") << QByteArray("a b");
        QTest::newRow("music note is the sign's note") << QString::fromUtf8("♪") << QByteArray("^");
        QTest::newRow("full-width A") << QString::fromUtf8("Ａ") << QByteArray("A");
        QTest::newRow("curly quotes are in the code page") << QString::fromUtf8("“x”") << QByteArray("\x93x\x94");
        QTest::newRow("CJK has no fit") << QString::fromUtf8("中") << QByteArray("?");
        QTest::newRow("emoji is one question mark") << QString::fromUtf8("a😀b") << QByteArray("a?b");
        // A surrogate with no partner is treated like a character with no fit and gives one
        // question mark. The emoji row shows that a full surrogate pair also counts as one
        // character.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
        // The literal is split after the hex escape because a following 'd' would otherwise be
        // read as another hex digit. The ó is in the page and keeps its own byte, while Ł and ź
        // fall back to plain letters.
        QTest::newRow("L stroke") << QString::fromUtf8("Łódź") << QByteArray("L\xF3" "dz");
    }
    void encodesWithBestFit() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Cp1252::Encode(text), bytes);
    }
};

QTEST_GUILESS_MAIN(TestCp1252)
#include "tst_cp1252.moc"
