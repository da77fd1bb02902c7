/*
 * Checks ScriptFile's reading and writing of the script byte format through in-memory buffers.
 * Each cell ends in a 0x00 byte except the last one of a row, which ends in 0x01, and text is
 * carried as Windows-1252. The tests pin down exact bytes, the upgrade of older layouts, bounds on
 * rows, columns and stored cells for hostile input, byte-for-byte round trips against an
 * independent character model, and reports of characters the code page cannot hold. Tests that
 * expect log lines install a TLog for the duration of the save or load and uninstall it before
 * checking.
 */
#include "ScriptTestUtil.h"
#include "script/ScriptFile.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString Fixture(const char* name) { return QStringLiteral(LUMIVANTA_FIXTURES "/") + QString::fromLatin1(name); }

// Loads from a read-only QBuffer over the given bytes and returns the loader's own result.
bool LoadBytes(CaptionScript& s, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ScriptFile::LoadFromStream(s, buffer);
}

// Returns false without calling the loader when the fixture cannot be opened.
bool LoadFixture(CaptionScript& s, const char* name) {
    QFile f(Fixture(name));
    return f.open(QIODevice::ReadOnly) && ScriptFile::LoadFromStream(s, f);
}

// Returns whatever bytes reached the buffer. SaveToStream's return value is not checked, and the
// optional report receives its counts.
QByteArray Save(const CaptionScript& s, ScriptFile::TSaveReport* report = nullptr) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ScriptFile::SaveToStream(s, buffer, report);
    return buffer.data();
}

// An independent model of what the reader makes of a byte the format carries unchanged:
// Windows-1252, the five undefined bytes standing for the C1 controls of the same number.
QChar ModelChar(unsigned char b) {
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Every byte below 0x80 or from 0xA0 up becomes the character with the same number. Only 0x80
    // to 0x9F go through the table.
    return b >= 0x80 && b < 0xA0 ? QChar(high[b - 0x80]) : QChar(b);
}

// Bytes the reader does not carry unchanged: the structure and its typographic replacements.
bool Carried(unsigned char b) {
    // 0x00 and 0x01 end cells and rows, so they cannot occur inside a cell.
    return b > 0x01 && b != 0x85 && b != 0x91 && b != 0x92 && b != 0x93 && b != 0x94 && b != 0x96;
}
} // namespace

class TestScriptFile : public QObject {
    Q_OBJECT
private slots:
    // Seven empty cells take six 0x00 bytes between them and one 0x01 at the end, so a row is 7
    // bytes and two rows are 14.
    void anEmptyTwoByOneTableIsFourteenBytes() {
        CaptionScript s;
        FillScript(s, {QStringList(7), QStringList(7)});
        const QByteArray row("\0\0\0\0\0\0\1", 7);
        QCOMPARE(Save(s), row + row);
    }

    void savedBytesAreExact() {
        CaptionScript s;
        FillScript(s, {CaptionScript::FixedHeaders(),
                       {"1", "", "Left", "100", "35", "", QString::fromUtf8("Caf\u00e9 \u20ac\x1f" "it\x1f")}});
        // The accented letter and the euro sign each become one Windows-1252 byte, and the 0x1F
        // markers around "it" pass through unchanged.
        QCOMPARE(Save(s), Bytes("Line\0CUE\0Justification\0Bright\0Speed\0Timing\0Caption\1"
                                "1\0\0Left\0" "100\0" "35\0\0Caf\xe9 \x80\x1fit\x1f\1"));
    }

    // Even with no bytes at all, the loader succeeds and supplies the fixed header row.
    void aZeroByteFileGivesTheHeaderRowOnly() {
        CaptionScript s;
        QVERIFY(LoadBytes(s, QByteArray()));
        QCOMPARE(s.RowCount(), 1);
        QCOMPARE(RowOf(s, 0), CaptionScript::FixedHeaders());
    }

    // A last row with no 0x01 is left out, so the file gives the header plus one line.
    void anUnterminatedLastRowIsDropped() {
        CaptionScript s;
        QVERIFY(LoadFixture(s, "lvc_last_row_unterminated.lvc"));
        QCOMPARE(s.RowCount(), 2);
        QCOMPARE(s.Cell(6, 1), QString("First"));
    }

    void typographicBytesBecomePlain() {
        CaptionScript s;
        QVERIFY(LoadFixture(s, "lvc_typographic_bytes.lvc"));
        QCOMPARE(s.Cell(6, 1), QString::fromUtf8("\"Hi\" `a' - wait... \u20ac caf\u00e9"));
    }

    void olderLayoutIsUpgraded() {
        CaptionScript s;
        QVERIFY(LoadFixture(s, "lvc_older_layout_with_timing.lvc"));
        // The older layout has no CUE column; the upgrade adds an empty one and keeps the extra
        // French column after Caption.
        QCOMPARE(RowOf(s, 0), CaptionScript::FixedHeaders() + QStringList{"French"});
        QCOMPARE(RowOf(s, 1), QStringList({"1", "", "Left", "100", "35", "   2.345", "Hello", "Bonjour"}));
        QCOMPARE(RowOf(s, 2), QStringList({"2", "", "Centre", "80", "20", "   1.000", "World", "Monde"}));
    }

    // Without a Timing column, the upgrade inserts both CUE and Timing as empty cells, bringing
    // the five old columns to seven.
    void olderLayoutWithoutTimingGetsAnEmptyTimingColumn() {
        CaptionScript s;
        const QByteArray bytes = Bytes("Line\0Justification\0Bright\0Speed\0Caption\1"
                                       "1\0Right\0" "90\0" "20\0Words here\1");
        QVERIFY(LoadBytes(s, bytes));
        QCOMPARE(s.ColCount(), 7);
        QCOMPARE(RowOf(s, 1), QStringList({"1", "", "Right", "90", "20", "", "Words here"}));
    }

    // A file already in the current layout keeps a non-numeric Speed as it is; the bad cell does
    // not make it be taken for the older layout.
    void aDamagedCurrentScriptIsNotUpgraded() {
        CaptionScript s;
        QVERIFY(LoadFixture(s, "lvc_damaged_speed_current_layout.lvc"));
        QCOMPARE(RowOf(s, 1), QStringList({"1", "5", "Left", "100", "fast", "", "Hello"}));
    }

    // The widest row has 9 cells, so every row is padded to 9.
    void raggedRowsMakeARectangularTable() {
        CaptionScript s;
        QVERIFY(LoadFixture(s, "lvc_ragged_rows.lvc"));
        QCOMPARE(s.ColCount(), 9);
        QCOMPARE(RowOf(s, 1), QStringList({"1", "", "Left", "", "", "", "", "", ""}));
        QCOMPARE(s.Cell(8, 2), QString("Zwei"));
        // Written back, every row has the same number of cells.
        QCOMPARE(Save(s).count('\0'), 3 * 8);
    }

    void roundTripKeepsEveryCell() {
        CaptionScript s;
        FillScript(s, {CaptionScript::FixedHeaders() + QStringList{"Deutsch"},
                       {"1", "12a", "Centre", "100", "35", "   2.345", QString::fromUtf8("\x1fItalic\x1f ^ \u00e9\u00df"), "Gr\u00fc\u00dfe"},
                       {"", "CLEAR", "Left", "100", "35", "", "", ""}});
        CaptionScript back;
        QVERIFY(LoadBytes(back, Save(s)));
        for (int r = 0; r < s.RowCount(); ++r) QCOMPARE(RowOf(back, r), RowOf(s, r));
    }

    // The log object is local, so the test uninstalls it before any check that could return early.
    void cellsTheFormatCannotCarry() {
        QTemporaryDir dir;
        TLog log(dir.path());
        log.LogFileInitialise();
        InstallLog(&log);
        CaptionScript s;
        const QString longCell(12000, QLatin1Char('x'));
        FillScript(s, {CaptionScript::FixedHeaders(), {"1", "", "Left", "100", "35", "",
                                                       QString("a") + QChar(0) + "b" + QChar(1) + "c", longCell}});
        CaptionScript back;
        QVERIFY(LoadBytes(back, Save(s)));
        InstallLog(nullptr);
        QCOMPARE(back.RowCount(), 2);
        // Characters 0 and 1 cannot be written inside a cell, so they are dropped and "a", "b",
        // "c" remain. The log names the cell as column, row.
        QCOMPARE(back.Cell(6, 1), QString("abc"));
        // A 12000-character cell is cut to 10000 when saved.
        QCOMPARE(back.Cell(7, 1), QString(10000, QLatin1Char('x')));
        const QByteArray logged = ReadAll(log.LogPath());
        QVERIFY(logged.contains("6, 1: control characters 0 and 1 left out"));
        QVERIFY(logged.contains("7, 1: cell cut to 10000 characters"));
    }

    void hostileFilesStayBounded_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        // A million 0x00 bytes never end a row, so only the header remains.
        QTest::newRow("a million 0x00 bytes") << QByteArray(1000000, '\0') << 1 << 7;
        QByteArray wide(100000, '\0');
        wide.append('\1');
        QTest::newRow("one row of 100000 cells") << wide << 1 << ScriptFile::kMaxReadColumns;
        // Every 0x01 ends an empty row, so a million of them give a million rows at the fixed
        // width.
        QTest::newRow("a million terminators") << QByteArray(1000000, '\1') << 1000000 << 7;
    }
    void hostileFilesStayBounded() {
        QFETCH(QByteArray, bytes);
        CaptionScript s;
        QVERIFY(LoadBytes(s, bytes));
        QTEST(s.RowCount(), "rows");
        QTEST(s.ColCount(), "cols");
        QCOMPARE(RowOf(s, 0).mid(0, 7), CaptionScript::FixedHeaders());
        // What the table stores may not exceed one cell per input byte plus the fixed header
        // cells.
        QVERIFY(s.StoredCellCount() <= bytes.size() + CaptionScript::kFixedColumns);
    }

    // Rows wide of empty cells, or with text beyond the column bound, cost no more than a
    // narrow script: what the table stores stays within the file's own size.
    void aWideHostileFileStaysCheap() {
        QByteArray bytes = Bytes("Line\0CUE\0Justification\0Bright\0Speed\0Timing\0Caption\1");
        QByteArray beyond(ScriptFile::kMaxReadColumns + 2000, '\0');
        beyond += "x\1";
        for (int r = 0; r < 3000; ++r)
            bytes += beyond;
        QByteArray inside(ScriptFile::kMaxReadColumns - 1, '\0');
        inside += "y\1";
        for (int r = 0; r < 10; ++r)
            bytes += inside;
        CaptionScript s;
        QVERIFY(LoadBytes(s, bytes));
        // One header row, 3000 rows of cells past the bound and 10 rows within it; the first of
        // the ten is row 3001.
        QCOMPARE(s.RowCount(), 1 + 3000 + 10);
        QCOMPARE(s.ColCount(), ScriptFile::kMaxReadColumns);
        QCOMPARE(s.Cell(ScriptFile::kMaxReadColumns - 1, 3001), QString("y"));
        // The 3000 rows hold nothing, not even room: their only text lies beyond the bound.
        QVERIFY2(s.StoredCellCount() <= 2 * (CaptionScript::kFixedColumns + 10 * ScriptFile::kMaxReadColumns),
                 qPrintable(QString::number(s.StoredCellCount())));
    }

    // A file in the older layout (no CUE or Timing column), `columns` wide: one line, "Hello" in
    // Caption and "text N" in each language column N.
    static QByteArray OlderLayoutFile(int columns) {
        QStringList header{"Line", "Justification", "Bright", "Speed", "Caption"};
        QStringList line{"1", "Left", "100", "fast", "Hello"};
        for (int c = header.size(); c < columns; ++c) {
            header << QStringLiteral("Lang%1").arg(c);
            line << QStringLiteral("text %1").arg(c);
        }
        CaptionScript older;
        FillScript(older, {header, line});
        return Save(older);
    }

    // The program writes tables wider than the 24 columns a new language may take: the
    // older-layout upgrade adds two columns to a 24-column file. Such a file reads back whole.
    void aScriptWiderThanTheLanguageLimitReadsBackWhole() {
        CaptionScript upgraded;
        QVERIFY(LoadBytes(upgraded, OlderLayoutFile(CaptionScript::kMaxColumns)));
        QCOMPARE(upgraded.ColCount(), CaptionScript::kMaxColumns + 2);
        QCOMPARE(upgraded.Cell(upgraded.ColCount() - 1, 1),
                 QStringLiteral("text %1").arg(CaptionScript::kMaxColumns - 1));
        const QByteArray saved = Save(upgraded);
        CaptionScript back;
        QVERIFY(LoadBytes(back, saved));
        QCOMPARE(back.ColCount(), upgraded.ColCount());
        for (int r = 0; r < upgraded.RowCount(); ++r)
            QCOMPARE(RowOf(back, r), RowOf(upgraded, r));
        // A second save of what was read gives the same bytes again.
        QCOMPARE(Save(back), saved);
    }

    // An older-layout file already at the read limit: the upgrade's two columns would take it past
    // the limit, so the table is cut at the limit when loaded and what is saved reads back whole.
    void anOlderScriptAtTheColumnLimitReadsBackAsLoaded() {
        CaptionScript upgraded;
        QVERIFY(LoadBytes(upgraded, OlderLayoutFile(ScriptFile::kMaxReadColumns)));
        QCOMPARE(upgraded.ColCount(), ScriptFile::kMaxReadColumns);
        QCOMPARE(upgraded.Cell(CaptionScript::ColCaption, 1), QString("Hello"));
        QCOMPARE(upgraded.Cell(upgraded.ColCount() - 1, 1),
                 QStringLiteral("text %1").arg(ScriptFile::kMaxReadColumns - 3));
        CaptionScript back;
        QVERIFY(LoadBytes(back, Save(upgraded)));
        QCOMPARE(back.ColCount(), upgraded.ColCount());
        for (int r = 0; r < upgraded.RowCount(); ++r)
            QCOMPARE(RowOf(back, r), RowOf(upgraded, r));
    }

    // Two cells of eight bytes that differ only in the top bits of their last byte are two
    // cells, however close together they stand.
    void eightByteCellsDifferingInTheirLastByte_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("Scene 1A / Scene 11") << QByteArray("Scene 1A") << QByteArray("Scene 11");
        QTest::newRow("Yes sir! / Yes sir1") << QByteArray("Yes sir!") << QByteArray("Yes sir1");
        QTest::newRow("high bit") << QByteArray("caf\xe9 aua") << QByteArray("caf\xe9 au\xe1");
    }
    void eightByteCellsDifferingInTheirLastByte() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QByteArray bytes = Bytes("Line\0CUE\0Justification\0Bright\0Speed\0Timing\0Caption\1");
        // The pair is repeated over three rows, so the second and third rows meet cells already
        // read. Each row puts "1" in Line, the pair in CUE and Justification, and four empty cells
        // after them.
        for (int r = 0; r < 3; ++r)
            bytes += Bytes("1\0") + first + '\0' + second + Bytes("\0\0\0\0\1");
        CaptionScript s;
        QVERIFY(LoadBytes(s, bytes));
        for (int r = 1; r <= 3; ++r) {
            QCOMPARE(s.Cell(1, r), Cp1252::Decode(first));
            QCOMPARE(s.Cell(2, r), Cp1252::Decode(second));
        }
        // Written back, the bytes match the input exactly, which also shows that no cell came back
        // as its neighbour.
        QCOMPARE(Save(s), bytes);
    }

    // Random scripts over every byte the format carries unchanged: read, they give the model's
    // text; written, the same bytes. Short cells repeat with one byte changed, as justification,
    // speed and cue cells do, so that the reader's sharing of short cells is put to the test.
    void randomScriptsRoundTripByteForByte() {
        // A fixed seed makes every round, and the count checked at the end, the same on every run.
        // That count needs at least 20000 cells; the smallest possible run would give 8 × 99 × 7 =
        // 5544.
        const quint32 seed = 20261213;
        QRandomGenerator rng(seed);
        std::vector<unsigned char> alphabet;
        for (int b = 0; b < 256; ++b)
            if (Carried(static_cast<unsigned char>(b))) alphabet.push_back(static_cast<unsigned char>(b));
        const auto randomByte = [&] { return char(alphabet[rng.bounded(quint32(alphabet.size()))]); };
        qsizetype cellsChecked = 0;
        for (int round = 0; round < 8; ++round) {
            // Between 7 and 39 columns, so some rounds have language columns past the fixed seven.
            const int cols = int(rng.bounded(7, 40));
            const int rows = int(rng.bounded(100, 400));
            QList<QByteArray> recent;
            QList<QList<QByteArray>> table;
            QList<QByteArray> header;
            for (const QString& h : CaptionScript::FixedHeaders())
                header << h.toLatin1();
            while (header.size() < cols)
                header << "Lang" + QByteArray::number(header.size());
            table << header;
            for (int r = 1; r < rows; ++r) {
                QList<QByteArray> row;
                for (int c = 0; c < cols; ++c) {
                    QByteArray cell;
                    // One draw in ten gives an empty cell. Four in ten give fresh random bytes, 1
                    // to 16 of them. The rest copy one of the last eight non-empty cells with one
                    // byte changed.
                    const quint32 kind = rng.bounded(10);
                    if (kind == 0) {
                        // empty
                    } else if (kind < 5 || recent.isEmpty()) {
                        cell.resize(int(rng.bounded(1, 17)));
                        for (char& b : cell)
                            b = randomByte();
                    } else {
                        cell = recent.at(int(rng.bounded(quint32(recent.size()))));
                        // Half of the copies change the last byte, the case the eight-byte test
                        // above singles out.
                        const int at =
                            rng.bounded(2) ? int(cell.size() - 1) : int(rng.bounded(quint32(cell.size())));
                        cell[at] = randomByte();
                    }
                    if (!cell.isEmpty()) {
                        // Only non-empty cells are remembered, so a copy always has a byte to
                        // change.
                        recent << cell;
                        if (recent.size() > 8) recent.removeFirst();
                    }
                    row << cell;
                }
                table << row;
            }
            QByteArray file;
            for (const QList<QByteArray>& row : table)
                file += row.join('\0') + '\1';
            CaptionScript s;
            QVERIFY2(LoadBytes(s, file), qPrintable(QStringLiteral("seed %1").arg(seed)));
            QVERIFY2(s.RowCount() == rows && s.ColCount() == cols,
                     qPrintable(QStringLiteral("seed %1, round %2: %3 x %4 read as %5 x %6")
                                    .arg(seed)
                                    .arg(round)
                                    .arg(cols)
                                    .arg(rows)
                                    .arg(s.ColCount())
                                    .arg(s.RowCount())));
            for (int r = 1; r < rows; ++r) {
                for (int c = 0; c < cols; ++c) {
                    QString expected;
                    // The expected text comes from ModelChar byte by byte, not from the code under
                    // test.
                    for (const char b : table.at(r).at(c))
                        expected += ModelChar(static_cast<unsigned char>(b));
                    if (s.Cell(c, r) != expected)
                        QFAIL(qPrintable(
                            QStringLiteral("seed %1, round %2: cell %3, %4 is \"%5\", the file holds \"%6\"")
                                .arg(seed)
                                .arg(round)
                                .arg(c)
                                .arg(r)
                                .arg(s.Cell(c, r), QString::fromLatin1(table.at(r).at(c).toHex(' ')))));
                    ++cellsChecked;
                }
            }
            QVERIFY2(
                Save(s) == file,
                qPrintable(QStringLiteral("seed %1, round %2: written bytes differ").arg(seed).arg(round)));
        }
        QVERIFY(cellsChecked > 20000);
    }

    // Characters Windows-1252 has no byte for are counted, with the first cell they are in.
    void replacedCharactersAreReported() {
        QTemporaryDir dir;
        TLog log(dir.path());
        log.LogFileInitialise();
        InstallLog(&log);
        CaptionScript s;
        FillScript(s, {CaptionScript::FixedHeaders() + QStringList{"Greek"},
                       {"1", "", "Left", "100", "35", "", QString::fromUtf8("Caf\u00e9 \u20ac"), "Plain"},
                       {"2", "", "Left", "100", "35", "", "Hello",
                        QString::fromUtf8("\u039a\u03b1\u03bb\u03b7 \u2014 \U0001F600")},
                       {"3", "", "Left", "100", "35", "", QString::fromUtf8("\u0416"), ""}});
        ScriptFile::TSaveReport report;
        const QByteArray bytes = Save(s, &report);
        InstallLog(nullptr);
        // The Greek cell is written as one replacement byte per unencodable character. The dash,
        // which the code page holds, keeps its own byte.
        QVERIFY(bytes.contains("\x3f\x3f\x3f\x3f \x97 \x3f\x01"));
        // Four Greek letters and the emoji (the dash is in the code page), then one Cyrillic.
        QCOMPARE(report.ReplacedCharacters, qsizetype(6));
        QCOMPARE(report.ReplacedCells, qsizetype(2));
        // The first replaced cell is given as column, row: the Greek cell at 7, 2.
        QCOMPARE(report.FirstCol, 7);
        QCOMPARE(report.FirstRow, 2);
        QVERIFY(ReadAll(log.LogPath())
                    .contains("6 characters in 2 cells written as best fit or \"?\"; the first at 7, 2"));
        // A script the code page holds whole reports nothing.
        CaptionScript plain;
        FillScript(plain, {CaptionScript::FixedHeaders(),
                           {"1", "", "Left", "100", "35", "", QString::fromUtf8("Caf\u00e9 \u20ac\u0081")}});
        // The same report object is reused, so the save must reset its counts. U+0081 is written
        // through one of the undefined bytes the model maps to C1 controls, so it is not counted.
        Save(plain, &report);
        QCOMPARE(report.ReplacedCharacters, qsizetype(0));
        // With no replaced character, FirstRow stays at -1.
        QCOMPARE(report.FirstRow, -1);
    }

    // Fifty rounds of 1 to 4095 random bytes. The width may exceed kMaxReadColumns by two, the two
    // columns an older-layout upgrade adds.
    void randomBytesNeverBreakTheReader() {
        QRandomGenerator rng(1234);
        for (int round = 0; round < 50; ++round) {
            QByteArray bytes(int(rng.bounded(1, 4096)), Qt::Uninitialized);
            for (char& b : bytes) b = char(rng.bounded(256));
            CaptionScript s;
            QVERIFY(LoadBytes(s, bytes));
            QVERIFY(s.RowCount() >= 1);
            QVERIFY(s.ColCount() >= 7 && s.ColCount() <= ScriptFile::kMaxReadColumns + 2);
            CaptionScript again;
            QVERIFY(LoadBytes(again, Save(s))); // what was read can be written and read again
            QCOMPARE(again.RowCount(), s.RowCount());
        }
    }

    void progressFollowsTheStream() {
        QByteArray bytes;
        for (int i = 0; i < 20000; ++i) bytes += Bytes("1\0\0Left\0" "100\0" "35\0\0Some caption text\1");
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QList<qint64> positions;
        CaptionScript s;
        // The callback receives the current position and the stream's total size.
        QVERIFY(ScriptFile::LoadFromStream(s, buffer, [&](qint64 pos, qint64 size) {
            QCOMPARE(size, qint64(bytes.size()));
            positions << pos;
        }));
        // The checks need more than two calls, positions that never go back, and a last call at
        // the very end of the stream.
        QVERIFY(positions.size() > 2);
        QVERIFY(std::is_sorted(positions.begin(), positions.end()));
        QCOMPARE(positions.last(), qint64(bytes.size()));
        QCOMPARE(s.RowCount(), 20000);
    }
};

QTEST_GUILESS_MAIN(TestScriptFile)
#include "tst_scriptfile.moc"
