// The caption timing list and its .ctf file: position texts, the cell stream against a plain
// reference reader and writer, and files written by someone else or by an attacker.
#include "media/CaptionTimingList.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using CaptionTimingFile::TRows;

namespace {
// An independent reader: split on 0x01 into rows (a final piece without 0x01 is not a row),
// each row on 0x00 into cells; each byte is the Latin-1 character of the same number, which
// is what Windows-1252 gives outside 0x80..0x9F (the tests keep their bytes outside it).
TRows ReferenceRead(const QByteArray& bytes) {
    TRows rows;
    QList<QByteArray> pieces = bytes.split('\x01');
    pieces.removeLast(); // what follows the last 0x01
    for (const QByteArray& piece : pieces) {
        QStringList row;
        for (const QByteArray& cell : piece.split('\0'))
            row << QString::fromLatin1(cell);
        while (row.size() < 3)
            row << QString();
        rows << row.mid(0, 3);
    }
    return rows;
}

QByteArray ReferenceWrite(const TRows& rows) {
    QByteArray out;
    for (const QStringList& row : rows)
        out += row.join(QChar(0)).toLatin1() + '\x01';
    return out;
}

QString RandomCell(QRandomGenerator& rng) {
    const int n = rng.bounded(0, 12);
    QString s;
    for (int i = 0; i < n; ++i) {
        // Printable ASCII and Latin-1 letters (never 0x00, 0x01 or 0x80..0x9F).
        const int kind = rng.bounded(0, 4);
        s += QChar(kind == 0 ? rng.bounded(0xA0, 0x100) : rng.bounded(0x20, 0x7F));
    }
    return s;
}
} // namespace

class TstCaptionTimingList : public QObject {
    Q_OBJECT
private slots:
    void positionText_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("12005") << qint64(12005) << "12.5";
        QTest::newRow("12500") << qint64(12500) << "12.500";
        QTest::newRow("65007") << qint64(65007) << "65.7";
        QTest::newRow("zero") << qint64(0) << "0.0";
        QTest::newRow("999") << qint64(999) << "0.999";
        QTest::newRow("hour") << qint64(3600000) << "3600.0";
    }
    void positionText() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(TCaptionTimingList::PositionText(ms), text);
    }

    void millisecondsFromString_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        const qint64 none = 2147483647;
        QTest::newRow("12.5") << "12.5" << qint64(12005);
        QTest::newRow("12.500") << "12.500" << qint64(12500);
        QTest::newRow("65.7") << "65.7" << qint64(65007);
        QTest::newRow("0.0") << "0.0" << qint64(0);
        QTest::newRow("empty last row") << "" << none;
        QTest::newRow("no dot") << "12" << none;
        QTest::newRow("letters") << "1a.5" << none;
        QTest::newRow("sign") << "-1.5" << none;
        QTest::newRow("space") << " 1.5" << none;
        QTest::newRow("empty seconds") << ".5" << none;
        QTest::newRow("empty millis") << "5." << none;
        QTest::newRow("second dot") << "1.2.3" << none;
        // At most 10 characters after the dot are read.
        QTest::newRow("long millis") << "1.00000000051234" << qint64(1000 + 5);
        QTest::newRow("huge seconds") << "99999999999.0" << none;
        QTest::newRow("title") << "Position" << none;
    }
    void millisecondsFromString() {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        QCOMPARE(TCaptionTimingList::MillisecondsFromString(text), ms);
    }

    // Every position the list writes reads back as the same milliseconds.
    void positionRoundTripRandom() {
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        for (int i = 0; i < 20000; ++i) {
            const qint64 ms = rng.bounded(0, 2000000000);
            QVERIFY2(TCaptionTimingList::MillisecondsFromString(TCaptionTimingList::PositionText(ms)) == ms,
                     qPrintable(QStringLiteral("seed %1, ms %2").arg(seed).arg(ms)));
        }
    }

    void learnedEntriesFillTheLastRow() {
        TCaptionTimingList list;
        QCOMPARE(list.RowCount(), 2); // the title row and the empty row
        QSignalSpy appended(&list, &TCaptionTimingList::rowAppended);
        list.AddEntry(65007, 12, 39);
        QCOMPARE(list.RowCount(), 3);
        QCOMPARE(list.Rows()[1], (QStringList{"65.7", "12", "39"}));
        QCOMPARE(list.Rows()[2], (QStringList{"", "", ""}));
        QCOMPARE(appended.count(), 1);
        QCOMPARE(appended.at(0).at(0).toInt(), 1);
    }

    // The writer against the reference reader and the reader against the reference writer, on
    // random lists.
    void fileRoundTripRandom() {
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        for (int round = 0; round < 300; ++round) {
            TRows rows;
            const int n = rng.bounded(0, 40);
            for (int r = 0; r < n; ++r)
                rows << QStringList{RandomCell(rng), RandomCell(rng), RandomCell(rng)};
            const QByteArray written = CaptionTimingFile::Write(rows);
            const QString why = QStringLiteral("seed %1 round %2").arg(seed).arg(round);
            QVERIFY2(written == ReferenceWrite(rows), qPrintable(why));
            QVERIFY2(ReferenceRead(written) == rows, qPrintable(why));
            const CaptionTimingFile::TReadResult back = CaptionTimingFile::Read(ReferenceWrite(rows));
            QVERIFY2(back.Rows && *back.Rows == rows, qPrintable(why));
        }
    }

    // The bytes of one learned list, field by field.
    void goldenBytes() {
        TCaptionTimingList list;
        list.AddEntry(65007, 12, 39);
        const QByteArray expected = QByteArray("Position\0Row\0Key\x01", 17) + // title row
                                    QByteArray("65.7\0"
                                               "12\0"
                                               "39\x01",
                                               11) +           // one entry
                                    QByteArray("\0\0\x01", 3); // the empty last row
        QCOMPARE(CaptionTimingFile::Write(list.Rows()), expected);
        TCaptionTimingList loaded;
        loaded.Replace(*CaptionTimingFile::Read(expected).Rows);
        QCOMPARE(loaded.Rows(), list.Rows());
    }

    // Characters the format cannot carry are left out; Windows-1252 characters are one byte.
    void writerCharacters() {
        const TRows rows{{QString("a") + QChar(0) + "b" + QChar(1) + "c", QString::fromUtf8("\u20ac"), "x"}};
        QCOMPARE(CaptionTimingFile::Write(rows), QByteArray("abc\0\x80\0x\x01", 8));
        QCOMPARE(CaptionTimingFile::Read(QByteArray("\x80\0\0\x01", 4)).Rows->value(0).value(0),
                 QString::fromUtf8("\u20ac"));
    }

    // Files the program did not write.
    void hostileFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("rows");
        QTest::newRow("empty file") << QByteArray() << true << 0;
        QTest::newRow("no terminator") << QByteArray("1.5\0"
                                                     "1\0"
                                                     "39",
                                                     8)
                                       << true << 0;
        QTest::newRow("last row unterminated") << QByteArray("1.5\0"
                                                             "1\0"
                                                             "39\x01"
                                                             "2.5\0"
                                                             "2",
                                                             14)
                                               << true << 1;
        QTest::newRow("only terminators") << QByteArray(1000, '\x01') << true << 1000;
        QTest::newRow("only separators") << QByteArray(100000, '\0') << true << 0;
        QTest::newRow("too many rows") << QByteArray(CaptionTimingFile::kMaxRows + 1, '\x01') << false << 0;
        QTest::newRow("rows at the bound")
            << QByteArray(CaptionTimingFile::kMaxRows, '\x01') << true << CaptionTimingFile::kMaxRows;
        QTest::newRow("too large") << QByteArray(CaptionTimingFile::kMaxFileBytes + 1, 'x') << false << 0;
    }
    void hostileFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(int, rows);
        const CaptionTimingFile::TReadResult r = CaptionTimingFile::Read(bytes);
        QCOMPARE(bool(r.Rows), accepted);
        if (!accepted) {
            QVERIFY(!r.Error.isEmpty());
            return;
        }
        QCOMPARE(r.Rows->size(), rows);
        for (const QStringList& row : *r.Rows)
            QCOMPARE(row.size(), 3);
    }

    // Extra cells are left out, a cell longer than the bound is cut, missing cells are empty.
    void oddRows() {
        const QByteArray wide = QByteArray("1.5\0"
                                           "2\0"
                                           "39\0"
                                           "extra\0"
                                           "more\x01",
                                           20);
        QCOMPARE(CaptionTimingFile::Read(wide).Rows->value(0), (QStringList{"1.5", "2", "39"}));
        const QByteArray narrow("7.7\x01", 4);
        QCOMPARE(CaptionTimingFile::Read(narrow).Rows->value(0), (QStringList{"7.7", "", ""}));
        const QByteArray longCell = QByteArray(CaptionTimingFile::kMaxCellLength + 500, 'z') + '\x01';
        QCOMPARE(CaptionTimingFile::Read(longCell).Rows->value(0).value(0).size(),
                 CaptionTimingFile::kMaxCellLength);
    }

    // A loaded list always ends with the empty row the next learned entry fills.
    void replaceKeepsTheEmptyLastRow() {
        TCaptionTimingList list;
        QSignalSpy reset(&list, &TCaptionTimingList::reset);
        list.Replace({{"T", "R", "K"}, {"1.5", "2", "39"}});
        QCOMPARE(list.RowCount(), 3);
        QCOMPARE(list.Rows().last(), (QStringList{"", "", ""}));
        list.Replace({});
        QCOMPARE(list.RowCount(), 2);
        QCOMPARE(list.Rows()[0], TCaptionTimingList::TitleRow());
        list.Replace({{"T", "R", "K"}, {"1.5", "2", "39"}, {"", "", ""}});
        QCOMPARE(list.RowCount(), 3);
        QCOMPARE(reset.count(), 3);
        list.AddEntry(2000, 3, 39);
        QCOMPARE(list.Rows()[2], (QStringList{"2.0", "3", "39"}));
        QCOMPARE(list.Rows()[3], (QStringList{"", "", ""}));
    }
};

QTEST_GUILESS_MAIN(TstCaptionTimingList)
#include "tst_captiontiminglist.moc"
