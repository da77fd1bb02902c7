#include "ScriptTestUtil.h"
#include "script/ScriptFile.h"
#include "support/Log.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString Fixture(const char* name) { return QStringLiteral(LUMIVANTA_FIXTURES "/") + QString::fromLatin1(name); }

bool LoadBytes(CaptionScript& s, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ScriptFile::LoadFromStream(s, buffer);
}

bool LoadFixture(CaptionScript& s, const char* name) {
    QFile f(Fixture(name));
    return f.open(QIODevice::ReadOnly) && ScriptFile::LoadFromStream(s, f);
}

QByteArray Save(const CaptionScript& s) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ScriptFile::SaveToStream(s, buffer);
    return buffer.data();
}
} // namespace

class TestScriptFile : public QObject {
    Q_OBJECT
private slots:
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
        QCOMPARE(Save(s), Bytes("Line\0CUE\0Justification\0Bright\0Speed\0Timing\0Caption\1"
                                "1\0\0Left\0" "100\0" "35\0\0Caf\xe9 \x80\x1fit\x1f\1"));
    }

    void aZeroByteFileGivesTheHeaderRowOnly() {
        CaptionScript s;
        QVERIFY(LoadBytes(s, QByteArray()));
        QCOMPARE(s.RowCount(), 1);
        QCOMPARE(RowOf(s, 0), CaptionScript::FixedHeaders());
    }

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
        QCOMPARE(RowOf(s, 0), CaptionScript::FixedHeaders() + QStringList{"French"});
        QCOMPARE(RowOf(s, 1), QStringList({"1", "", "Left", "100", "35", "   2.345", "Hello", "Bonjour"}));
        QCOMPARE(RowOf(s, 2), QStringList({"2", "", "Centre", "80", "20", "   1.000", "World", "Monde"}));
    }

    void olderLayoutWithoutTimingGetsAnEmptyTimingColumn() {
        CaptionScript s;
        const QByteArray bytes = Bytes("Line\0Justification\0Bright\0Speed\0Caption\1"
                                       "1\0Right\0" "90\0" "20\0Words here\1");
        QVERIFY(LoadBytes(s, bytes));
        QCOMPARE(s.ColCount(), 7);
        QCOMPARE(RowOf(s, 1), QStringList({"1", "", "Right", "90", "20", "", "Words here"}));
    }

    void aDamagedCurrentScriptIsNotUpgraded() {
        CaptionScript s;
        QVERIFY(LoadFixture(s, "lvc_damaged_speed_current_layout.lvc"));
        QCOMPARE(RowOf(s, 1), QStringList({"1", "5", "Left", "100", "fast", "", "Hello"}));
    }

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
        QCOMPARE(back.Cell(6, 1), QString("abc"));
        QCOMPARE(back.Cell(7, 1), QString(10000, QLatin1Char('x')));
        const QByteArray logged = ReadAll(log.LogPath());
        QVERIFY(logged.contains("6, 1: control characters 0 and 1 left out"));
        QVERIFY(logged.contains("7, 1: cell cut to 10000 characters"));
    }

    void hostileFilesStayBounded_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::newRow("a million 0x00 bytes") << QByteArray(1000000, '\0') << 1 << 7;
        QByteArray wide(100000, '\0');
        wide.append('\1');
        QTest::newRow("one row of 100000 cells") << wide << 1 << 24;
        QTest::newRow("a million terminators") << QByteArray(1000000, '\1') << 1000000 << 7;
    }
    void hostileFilesStayBounded() {
        QFETCH(QByteArray, bytes);
        CaptionScript s;
        QVERIFY(LoadBytes(s, bytes));
        QTEST(s.RowCount(), "rows");
        QTEST(s.ColCount(), "cols");
        QCOMPARE(RowOf(s, 0).mid(0, 7), CaptionScript::FixedHeaders());
    }

    void randomBytesNeverBreakTheReader() {
        QRandomGenerator rng(1234);
        for (int round = 0; round < 50; ++round) {
            QByteArray bytes(int(rng.bounded(1, 4096)), Qt::Uninitialized);
            for (char& b : bytes) b = char(rng.bounded(256));
            CaptionScript s;
            QVERIFY(LoadBytes(s, bytes));
            QVERIFY(s.RowCount() >= 1);
            QVERIFY(s.ColCount() >= 7 && s.ColCount() <= 26);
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
        QVERIFY(ScriptFile::LoadFromStream(s, buffer, [&](qint64 pos, qint64 size) {
            QCOMPARE(size, qint64(bytes.size()));
            positions << pos;
        }));
        QVERIFY(positions.size() > 2);
        QVERIFY(std::is_sorted(positions.begin(), positions.end()));
        QCOMPARE(positions.last(), qint64(bytes.size()));
        QCOMPARE(s.RowCount(), 20000);
    }
};

QTEST_GUILESS_MAIN(TestScriptFile)
#include "tst_scriptfile.moc"
