// Spreadsheet import and export: the .xls writer against FreeXL and LibreOffice, the .xlsx
// writer and reader against Python's own zip and XML reading and openpyxl, hostile workbooks,
// and the table the import makes.
#include "outputs/Dispatcher.h"
#include "script/CaptionScript.h"
#include "script/ScriptConvert.h"
#include "script/ScriptDocument.h"
#include "script/ScriptFile.h"
#include "script/ScriptSpreadsheet.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include "script/ScriptTestUtil.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

using namespace ScriptSpreadsheet;

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

QString Model() {
    return QStringLiteral(LUMIVANTA_SOURCE_DIR "/tests/script/sheet_model.py");
}

// Rows without their trailing empty cells, and without empty rows at the end: how two tables
// are compared (a format need not keep what is empty).
std::vector<QStringList> Normalised(const std::vector<QStringList>& rows) {
    std::vector<QStringList> out = rows;
    for (QStringList& r : out)
        while (!r.isEmpty() && r.last().isEmpty())
            r.removeLast();
    while (!out.empty() && out.back().isEmpty())
        out.pop_back();
    return out;
}

QString Describe(const std::vector<QStringList>& rows) {
    QString s;
    for (const QStringList& r : rows)
        s += QLatin1Char('[') + r.join(QLatin1Char('|')) + QStringLiteral("]\n");
    return s;
}

bool SameTable(const std::vector<QStringList>& a, const std::vector<QStringList>& b, QString* where) {
    const auto na = Normalised(a);
    const auto nb = Normalised(b);
    if (na.size() != nb.size()) {
        *where = QStringLiteral("%1 rows against %2").arg(na.size()).arg(nb.size());
        return false;
    }
    for (size_t r = 0; r < na.size(); ++r)
        if (na[r] != nb[r]) {
            *where = QStringLiteral("row %1:\n  %2\n  %3")
                         .arg(r)
                         .arg(na[r].join(QLatin1Char('|')), nb[r].join(QLatin1Char('|')));
            return false;
        }
    return true;
}

std::vector<QStringList> FromJson(const QByteArray& json) {
    std::vector<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(json).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows.push_back(cells);
    }
    return rows;
}

QByteArray ToJson(const std::vector<QStringList>& rows) {
    QJsonArray array;
    for (const QStringList& r : rows)
        array.append(QJsonArray::fromStringList(r));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Runs the Python model; Output receives its standard output.
bool RunModel(const QStringList& args, const QByteArray& input, QByteArray& output) {
    QProcess p;
    p.start(kPython, QStringList{Model()} + args);
    if (!p.waitForStarted(10000)) return false;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) return false;
    output = p.readAllStandardOutput();
    if (p.exitCode() != 0) qWarning("%s", p.readAllStandardError().constData());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Random cell texts: plain words, accented and typographic characters, characters outside
// Windows-1252 (CJK, a character outside the basic plane), the italic toggle, and now and then
// a long text that makes the shared string table continue over several records.
class TRandomText {
public:
    explicit TRandomText(quint32 seed, bool forOpenpyxl = false) : FRandom(seed), FForOpenpyxl(forOpenpyxl) {}

    QString Cell() {
        if (FRandom.bounded(4) == 0) return {};
        const int kind = int(FRandom.bounded(20));
        // Long texts continue the shared string table into the next record; FreeXL reads a
        // string spread over at most two records (up to 8223 bytes: 4111 UTF-16 characters).
        const int length = kind == 0 ? int(FRandom.bounded(2000, 4000)) : int(FRandom.bounded(1, 40));
        static const QString pool =
            QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?'-()&<>\""
                           "\u00E9\u00E8\u00E0\u00FC\u00F6\u00DF\u00F1\u00C9\u00E7\u00E2\u00A9\u00BD"
                           "\u201C\u201D\u2018\u2019\u2026\u2013\u2014\u20AC\u00A8\u266A\u0151\u6F22\u5B57");
        QString s;
        for (int i = 0; i < length; ++i) {
            const int pick = int(FRandom.bounded(100));
            if (pick == 0 && !FForOpenpyxl)
                s += QChar(0x1F); // italic toggle
            else if (pick == 1)
                s += QString::fromUcs4(U"\U0001F600");
            else
                s += pool.at(FRandom.bounded(pool.size()));
        }
        if (FForOpenpyxl) {
            while (s.startsWith(QLatin1Char('=')))
                s.remove(0, 1);
            s = s.trimmed();
        }
        return s;
    }

    std::vector<QStringList> Table(int maxRows, int maxCols) {
        std::vector<QStringList> rows(size_t(FRandom.bounded(1, maxRows + 1)));
        const int cols = int(FRandom.bounded(1, maxCols + 1));
        for (QStringList& r : rows)
            for (int c = 0; c < cols; ++c)
                r << Cell();
        return rows;
    }

    QRandomGenerator FRandom;
    bool FForOpenpyxl;
};

TSheetTable Sheet(const std::vector<QStringList>& rows) {
    TSheetTable t;
    t.Rows = rows;
    for (const QStringList& r : rows)
        t.Cols = std::max(t.Cols, int(r.size()));
    return t;
}

void ScriptOf(CaptionScript& script, const std::vector<QStringList>& rows) {
    FillScript(script, QList<QStringList>(rows.begin(), rows.end()));
}

QString SofficeOrSkip() {
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Converts File with LibreOffice into OutDir as Format ("csv:..." or "xls"); true on success.
bool LibreOffice(const QString& file, const QString& format, const QString& outDir, const QString& profile,
                 const QString& inFilter = QString()) {
    QProcess p;
    QStringList args = {QStringLiteral("-env:UserInstallation=file://") + profile,
                        QStringLiteral("--headless"), QStringLiteral("--norestore")};
    if (!inFilter.isEmpty()) args << QStringLiteral("--infilter=") + inFilter;
    args << QStringLiteral("--convert-to") << format << QStringLiteral("--outdir") << outDir << file;
    p.start(SofficeOrSkip(), args);
    // LibreOffice's first start under a busy machine takes long: the bound is generous.
    return p.waitForFinished(240000) && p.exitCode() == 0;
}

} // namespace

class TestScriptSpreadsheet : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString Path(const QString& name) const { return FDir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(FDir.isValid()); }

    void overwriteQuestion() {
        QCOMPARE(OverwriteQuestion(QStringLiteral("/tmp/a.xls")),
                 QStringLiteral("File /tmp/a.xls already exists\rOk to overwrite ?"));
    }

    // Every cell, header row included, written to .xls and read back with FreeXL, over random
    // tables: accents, typographic marks, characters outside the basic plane, long strings that
    // continue the shared string table over several records.
    void xlsRoundTripRandom() {
        for (quint32 seed = 1; seed <= 40; ++seed) {
            TRandomText random(seed);
            const std::vector<QStringList> rows = random.Table(seed % 5 == 0 ? 400 : 30, 12);
            QByteArray bytes;
            QString error;
            QVERIFY2(BuildXls(Sheet(rows), bytes, &error), qPrintable(error));
            const QString file = Path(QStringLiteral("random%1.xls").arg(seed));
            QVERIFY(WriteAll(file, bytes));
            TSheetTable back;
            if (!ReadXls(file, back, &error)) QFile::copy(file, QStringLiteral("/tmp/tx/fail.xls"));
            QVERIFY2(ReadXls(file, back, &error),
                     qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(error)));
            QString where;
            QVERIFY2(SameTable(rows, back.Rows, &where),
                     qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(where)));
        }
    }

    // Texts the shared string table continues into the next record at chosen places: within
    // 8-bit text, within UTF-16 text, right where a string's header would straddle, and where
    // a character outside the basic plane (two UTF-16 units) would be cut in half.
    void xlsSharedStringContinuation_data() {
        QTest::addColumn<QStringList>("cells");
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("8-bit") << QStringList{QString(8000, QLatin1Char('a')),
                                              QString(900, QLatin1Char('b'))};
        QTest::newRow("utf-16") << QStringList{QString(4100, QChar(0x20AC)), QString(300, QChar(0x6F22))};
        // 8 bytes of counts, then 3 + 8210 bytes: 3 bytes are left, too few for the next header.
        QTest::newRow("header at the end")
            << QStringList{QString(8210, QLatin1Char('c')), QStringLiteral("next")};
        QTest::newRow("surrogate pair")
            << QStringList{QStringLiteral("a") + emoji.repeated(2500), QStringLiteral("z")};
    }
    void xlsSharedStringContinuation() {
        QFETCH(QStringList, cells);
        std::vector<QStringList> rows = {cells};
        QByteArray bytes;
        QVERIFY(BuildXls(Sheet(rows), bytes));
        const QString file = Path(QStringLiteral("continued.xls"));
        QVERIFY(WriteAll(file, bytes));
        TSheetTable back;
        QString error;
        QVERIFY2(ReadXls(file, back, &error), qPrintable(error));
        QString where;
        QVERIFY2(SameTable(rows, back.Rows, &where), qPrintable(where.left(300)));
    }

    // The same through the files and the script: export, import, compare with the table the
    // import must make (cells through the imported-cell clean-up).
    void xlsAndXlsxExportImportThroughScript() {
        for (const QString suffix : {QStringLiteral("xls"), QStringLiteral("xlsx")}) {
            TRandomText random(7);
            const std::vector<QStringList> rows = random.Table(50, 10);
            CaptionScript script;
            ScriptOf(script, rows);
            const QString file = Path(QStringLiteral("script.") + suffix);
            QString error;
            QVERIFY2(WriteSpreadsheet(script, file, &error), qPrintable(error));
            TSheetTable sheet;
            QVERIFY2(ReadSpreadsheet(file, sheet, &error), qPrintable(error));
            CaptionScript back;
            back.SetChanged(true);
            ApplySheetTable(back, std::move(sheet));
            QVERIFY(back.Changed()); // the import leaves the flag alone
            for (int r = 0; r < script.RowCount(); ++r)
                for (int c = 0; c < script.ColCount(); ++c) {
                    const QString expected =
                        Cp1252::Decode(RemoveInvalidCharacter(Cp1252::Encode(script.Cell(c, r))));
                    QVERIFY2(back.Cell(c, r) == expected, qPrintable(QStringLiteral("%1 cell %2,%3: %4 / %5")
                                                                         .arg(suffix)
                                                                         .arg(c)
                                                                         .arg(r)
                                                                         .arg(back.Cell(c, r), expected)));
                }
        }
    }

    // Our .xls as LibreOffice reads it (to CSV), and a .xls LibreOffice writes as we read it.
    void xlsAgainstLibreOffice() {
        if (SofficeOrSkip().isEmpty()) QSKIP("LibreOffice (libreoffice-calc-nogui) is not installed");
        const QString profile = Path(QStringLiteral("lo-profile"));
        // Ours to LibreOffice.
        TRandomText random(11, true);
        std::vector<QStringList> rows = random.Table(25, 8);
        rows.insert(rows.begin(), CaptionScript::FixedHeaders());
        rows.push_back({QStringLiteral("3"), QString(), QStringLiteral("Centre"), QStringLiteral("100"),
                        QStringLiteral("35"), QStringLiteral("   2.345"),
                        QStringLiteral("\u201CCaf\u00E9\u201D \u2014 na\u00EFve \u2026 \u20AC5 \u266A")});
        // A text spread over three records of the shared string table.
        rows.push_back({QStringLiteral("4"), QString(QStringLiteral("\u20AC\u00E9")).repeated(4500)});
        QByteArray bytes;
        QVERIFY(BuildXls(Sheet(rows), bytes, nullptr));
        const QString ours = Path(QStringLiteral("ours.xls"));
        QVERIFY(WriteAll(ours, bytes));
        const QString outDir = Path(QStringLiteral("lo-out"));
        QVERIFY(
            LibreOffice(ours, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), outDir, profile));
        QByteArray json;
        QVERIFY(RunModel({QStringLiteral("read-csv"), outDir + QStringLiteral("/ours.csv")}, {}, json));
        QString where;
        QVERIFY2(SameTable(rows, FromJson(json), &where), qPrintable(QStringLiteral("seed 11: ") + where));

        // LibreOffice's to ours: a CSV named after the sheet becomes a workbook with that sheet.
        TRandomText other(12, true);
        std::vector<QStringList> theirs = other.Table(25, 8);
        theirs.push_back({QStringLiteral(
            "\u00C9l\u00E8ve \u201Cdr\u00F4le\u201D \u2018x\u2019 \u2026 \u2013 \u00DF\u00F1")});
        const QString csvDir = Path(QStringLiteral("lo-in"));
        QDir().mkpath(csvDir);
        const QString csv = csvDir + QStringLiteral("/Captions.csv");
        QVERIFY(RunModel({QStringLiteral("write-csv"), csv}, ToJson(theirs), json));
        QVERIFY(LibreOffice(csv, QStringLiteral("xls"), outDir, profile,
                            QStringLiteral("Text - txt - csv (StarCalc):44,34,76,1,,0,true,false")));
        TSheetTable read;
        QString error;
        QVERIFY2(ReadXls(outDir + QStringLiteral("/Captions.xls"), read, &error), qPrintable(error));
        QVERIFY2(SameTable(theirs, read.Rows, &where), qPrintable(QStringLiteral("seed 12: ") + where));
    }

    // Our .xlsx read by Python's zip and XML libraries; openpyxl's .xlsx read by us.
    void xlsxAgainstPython() {
        for (quint32 seed = 100; seed < 110; ++seed) {
            TRandomText random(seed);
            const std::vector<QStringList> rows = random.Table(seed == 105 ? 300 : 30, 10);
            CaptionScript script;
            ScriptOf(script, rows);
            const QString file = Path(QStringLiteral("ours%1.xlsx").arg(seed));
            QString error;
            QVERIFY2(WriteXlsx(script, file, &error), qPrintable(error));
            QByteArray json;
            QVERIFY(RunModel({QStringLiteral("read-xlsx"), file}, {}, json));
            QString where;
            QVERIFY2(SameTable(rows, FromJson(json), &where),
                     qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(where)));

            TRandomText other(seed + 1000, true);
            const std::vector<QStringList> theirs = other.Table(30, 10);
            const QString theirFile = Path(QStringLiteral("theirs%1.xlsx").arg(seed));
            QVERIFY(RunModel({QStringLiteral("write-xlsx"), theirFile}, ToJson(theirs), json));
            TSheetTable read;
            QVERIFY2(ReadXlsx(theirFile, read, &error), qPrintable(error));
            QVERIFY2(SameTable(theirs, read.Rows, &where),
                     qPrintable(QStringLiteral("seed %1: %2").arg(seed + 1000).arg(where)));
        }
    }

    // Parts written by hand the way other programs write them: inline strings, rich text runs
    // with phonetic text, cells and rows without references, numbers and booleans, a sheet
    // listed first that is not "Captions".
    void xlsxOtherWriters() {
        const QString file = Path(QStringLiteral("hand.xlsx"));
        QByteArray out;
        QVERIFY(RunModel({QStringLiteral("write-zip"), file}, {}, out));
        TSheetTable sheet;
        QString error;
        QVERIFY2(ReadXlsx(file, sheet, &error), qPrintable(error));
        const std::vector<QStringList> expected = {
            {QStringLiteral("Line"), QStringLiteral("CUE"), QString(), QString(), QString(), QString(),
             QStringLiteral("Caption")},
            {QStringLiteral("1"), QStringLiteral("2.5"), QStringLiteral("TRUE"), QString(), QString(),
             QString(), QStringLiteral("Bold and plain")},
            {QStringLiteral("inline \u00E9"), QStringLiteral("next"), QStringLiteral("a_b\u001Fc")},
        };
        QString where;
        QVERIFY2(SameTable(expected, sheet.Rows, &where),
                 qPrintable(where + QLatin1Char('\n') + Describe(sheet.Rows)));
    }

    // What the import makes of a sheet: the clean-up, at least the fixed columns, no empty
    // rows at the end, and at least the header row.
    void applySheetTable() {
        CaptionScript script;
        TSheetTable sheet = Sheet({{QStringLiteral("Line"), QStringLiteral("CUE")},
                                   {QStringLiteral("1"), QStringLiteral("\u201CHi\u201D \u2026")},
                                   {},
                                   {QString(), QString()}});
        ApplySheetTable(script, std::move(sheet));
        QCOMPARE(script.ColCount(), int(CaptionScript::kFixedColumns));
        QCOMPARE(script.RowCount(), 2);
        QCOMPARE(script.Cell(1, 1), QStringLiteral("\u00A8Hi\u00A8 ..."));
        ApplySheetTable(script, TSheetTable{});
        QCOMPARE(script.RowCount(), 1);
    }

    // Files that are no workbook, damaged workbooks and workbooks that would take too much:
    // refused with a reason, nothing read.
    void badWorkbooks_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("reason");
        QTest::newRow("binary") << "xls_binary_not_a_workbook.xls"
                                << "not an Excel 97-2003 workbook";
        QTest::newRow("truncated") << "xls_truncated_workbook.xls"
                                   << "";
        QTest::newRow("no sheet") << "xls_no_captions_sheet.xls"
                                  << "no worksheet \"Captions\"";
        QTest::newRow("huge sheet") << "xls_declares_huge_sheet.xls"
                                    << "larger than";
        // Crashes the workbook library itself (found by fuzzing): the reader's own process ends,
        // this one reads on.
        QTest::newRow("crashes the library") << "xls_crashes_the_workbook_library.xls"
                                             << "the workbook cannot be read";
        QTest::newRow("xlsx binary") << "xls_binary_not_a_workbook.xlsx"
                                     << "not an Excel workbook";
        QTest::newRow("xlsx truncated") << "xlsx_truncated_zip.xlsx"
                                        << "";
        QTest::newRow("xlsx bad string index") << "xlsx_shared_string_index_out_of_range.xlsx"
                                               << "shared string";
        QTest::newRow("xlsx bad reference") << "xlsx_cell_reference_out_of_range.xlsx"
                                            << "reference";
    }
    void badWorkbooks() {
        QFETCH(QString, fixture);
        QFETCH(QString, reason);
        const QString path = QFINDTESTDATA(QStringLiteral("../fixtures/") + fixture);
        QVERIFY2(!path.isEmpty(), qPrintable(fixture));
        TSheetTable sheet;
        QString error;
        QVERIFY(!ReadSpreadsheet(path, sheet, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(sheet.Rows.empty());
    }

    // A workbook of 35 KB whose sheet declares 65536 rows of 256 columns is refused before a
    // cell is allocated for each: read with 100 MB of heap to spare, it is refused for its size
    // (FreeXL alone would ask for some 260 MB and fail for want of memory).
    void aDeclaredHugeSheetIsRefusedBeforeAllocating() {
        const QString path = QFINDTESTDATA("../fixtures/xls_declares_huge_sheet.xls");
        QVERIFY(!path.isEmpty());
        QFile status(QStringLiteral("/proc/self/status"));
        QVERIFY(status.open(QIODevice::ReadOnly));
        qint64 dataKb = 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmData:")) dataKb = line.mid(7).trimmed().split(' ').first().toLongLong();
        QVERIFY(dataKb > 0);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_DATA, &old), 0);
        rlimit tight = old;
        tight.rlim_cur = rlim_t(dataKb * 1024 + 100 * 1024 * 1024);
        QCOMPARE(setrlimit(RLIMIT_DATA, &tight), 0);
        TSheetTable sheet;
        QString error;
        const bool read = ReadXls(path, sheet, &error);
        setrlimit(RLIMIT_DATA, &old);
        QVERIFY(!read);
        QVERIFY2(error.contains(QLatin1String("larger than")), qPrintable(error));
    }

    // A part that inflates to more than the bound is refused before it is all in memory.
    void xlsxZipBomb() {
        const QString file = Path(QStringLiteral("bomb.xlsx"));
        QByteArray out;
        QVERIFY(RunModel({QStringLiteral("write-bomb"), file}, {}, out));
        QVERIFY(QFileInfo(file).size() < 2 * 1024 * 1024);
        TSheetTable sheet;
        QString error;
        QVERIFY(!ReadXlsx(file, sheet, &error));
        QVERIFY2(error.contains(QLatin1String("larger than")), qPrintable(error));
    }

    // Random damage to good workbooks: never a crash, either a table or a refusal.
    void damagedWorkbooksRandom() {
        for (const QString suffix : {QStringLiteral("xls"), QStringLiteral("xlsx")}) {
            TRandomText random(3);
            CaptionScript script;
            ScriptOf(script, random.Table(40, 8));
            const QString good = Path(QStringLiteral("good.") + suffix);
            QVERIFY(WriteSpreadsheet(script, good));
            const QByteArray bytes = ReadAll(good);
            QRandomGenerator damage(99);
            for (int i = 0; i < 150; ++i) {
                QByteArray bad = bytes;
                const int kind = int(damage.bounded(3));
                if (kind == 0) {
                    bad.truncate(damage.bounded(bad.size()));
                } else {
                    for (int k = 0; k < 1 + int(damage.bounded(8)); ++k)
                        bad[damage.bounded(bad.size())] = char(damage.bounded(256));
                }
                const QString file = Path(QStringLiteral("bad.") + suffix);
                QVERIFY(WriteAll(file, bad));
                TSheetTable sheet;
                ReadSpreadsheet(file, sheet);
                QVERIFY(sheet.Cols <= kMaxXlsColumns);
            }
        }
    }

    // The Excel 97-2003 limits are said, not overrun.
    void xlsTooLarge() {
        TSheetTable sheet;
        sheet.Cols = 7;
        sheet.Rows.resize(size_t(kMaxXlsRows) + 1);
        QByteArray bytes;
        QString error;
        QVERIFY(!BuildXls(sheet, bytes, &error));
        QVERIFY(error.contains(QLatin1String("65536")));
    }

    // --convert between the script, text and spreadsheet files.
    void convert() {
        CaptionScript script;
        ScriptOf(script, {CaptionScript::FixedHeaders(),
                          {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("Left"),
                           QStringLiteral("100"), QStringLiteral("35"), QString(),
                           QStringLiteral("Caf\u00E9 \u00E0 \u00FC"), QStringLiteral("Fran\u00E7ais")},
                          {QStringLiteral("2"), QString(), QStringLiteral("Centre"), QStringLiteral("0"),
                           QStringLiteral("0"), QString(), QStringLiteral("START AUTO")}});
        script.SetCell(7, 0, QStringLiteral("French"));
        const QString lvc = Path(QStringLiteral("conv.lvc"));
        {
            QFile f(lvc);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(ScriptFile::SaveToStream(script, f));
        }
        QString error;
        for (const QString suffix : {QStringLiteral("xls"), QStringLiteral("xlsx")}) {
            const QString sheet = Path(QStringLiteral("conv.") + suffix);
            const QString back = Path(QStringLiteral("back-") + suffix + QStringLiteral(".lvc"));
            QVERIFY(IsTextOrSpreadsheetConversion(lvc, sheet));
            QCOMPARE(ConvertScriptFile(lvc, sheet, &error), 0);
            QCOMPARE(ConvertScriptFile(sheet, back, &error), 0);
            CaptionScript read;
            QFile f(back);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(ScriptFile::LoadFromStream(read, f));
            for (int r = 0; r < script.RowCount(); ++r)
                for (int c = 0; c < script.ColCount(); ++c)
                    QCOMPARE(read.Cell(c, r), script.Cell(c, r));
        }
        const QString txt = Path(QStringLiteral("conv.txt"));
        QCOMPARE(ConvertScriptFile(lvc, txt, &error), 0);
        QCOMPARE(ReadAll(txt), QByteArray("Caf\xE9 \xE0 \xFC\r\nSTART AUTO\r\n"));
        const QString fromText = Path(QStringLiteral("fromtext.xlsx"));
        QCOMPARE(ConvertScriptFile(txt, fromText, &error), 0);
        TSheetTable sheet;
        QVERIFY(ReadXlsx(fromText, sheet));
        QCOMPARE(sheet.Rows.at(2).value(CaptionScript::ColCaption), QStringLiteral("START AUTO"));
        QCOMPARE(sheet.Rows.at(2).value(CaptionScript::ColLine), QStringLiteral("2"));
        // Failures say which side failed.
        QCOMPARE(ConvertScriptFile(Path(QStringLiteral("missing.xls")), lvc, &error), 2);
        QCOMPARE(ConvertScriptFile(lvc, Path(QStringLiteral("no/such/folder/x.xlsx")), &error), 3);
        QVERIFY(!IsTextOrSpreadsheetConversion(lvc, Path(QStringLiteral("x.lvc"))));
    }
};

QTEST_GUILESS_MAIN(TestScriptSpreadsheet)
#include "tst_scriptspreadsheet.moc"
