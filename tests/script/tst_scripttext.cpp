// Text import and export of the captions.
#include "script/CaptionScript.h"
#include "script/ScriptText.h"
#include "support/Cp1252.h"

#include "script/ScriptTestUtil.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace ScriptText;

namespace {

// Builds a script of eleven rows: a header row of the fixed headers plus French and German, and
// ten rows numbered 1..10 with their CUE set to ten times the number, Right, 50, 20 and Timing "
// 1.000". Each row also has its own caption and French and German texts. Each row has nine cells,
// and the tests read French as column 7 and German as column 8. It returns the script passed in so
// a call can be used inline.
CaptionScript* TenLineScript(CaptionScript& s) {
    QList<QStringList> rows = {QStringList(CaptionScript::FixedHeaders())
                               << QStringLiteral("French") << QStringLiteral("German")};
    // Rows 1..10 give captions "cap 1" .. "cap 10", so a test can tell which row a cell came from.
    for (int i = 1; i <= 10; ++i)
        rows << QStringList{QString::number(i),
                            QString::number(i * 10),
                            QStringLiteral("Right"),
                            QStringLiteral("50"),
                            QStringLiteral("20"),
                            QStringLiteral("   1.000"),
                            QStringLiteral("cap %1").arg(i),
                            QStringLiteral("fr %1").arg(i),
                            QStringLiteral("de %1").arg(i)};
    // After this the script has eleven rows, header included, which importToColumn relies on.
    FillScript(s, rows);
    return &s;
}

// What the clean-up makes of the typographic marks this test uses.
const std::pair<QString, QString> kTypographic[] = {
    {QStringLiteral("\u2018"), QStringLiteral("'")},
    {QStringLiteral("\u2019"), QStringLiteral("'")},
    {QStringLiteral("\u201C"), QStringLiteral("\u00A8")},
    {QStringLiteral("\u201D"), QStringLiteral("\u00A8")},
    {QStringLiteral("\""), QStringLiteral("\u00A8")},
    {QStringLiteral("\u2026"), QStringLiteral("...")},
    {QStringLiteral("\u2013"), QStringLiteral("-")},
};

// Returns prefix+"1" .. prefix+n, so Lines(3, "x") gives x1, x2, x3; n of zero or less gives an
// empty list.
QStringList Lines(int n, const QString& prefix) {
    QStringList l;
    for (int i = 1; i <= n; ++i)
        l << prefix + QString::number(i);
    return l;
}

} // namespace

// Tests the plain-text side of the captions: decoding bytes to lines, cleaning imported captions,
// importing into the Caption column or a language column, choosing the target column, and
// exporting to Windows-1252.
class TestScriptText : public QObject {
    Q_OBJECT
private slots:
    // A break is CR, LF or CR LF, and a break at the very end adds no empty line: "a\r\nb\r\n"
    // gives two lines, not three.
    void decodeLines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        // A last line without a break still counts, and lone CR and lone LF both end a line.
        QTest::newRow("lf, cr, no final break") << QByteArray("a\nb\rc") << QStringList{"a", "b", "c"};
        QTest::newRow("empty lines kept") << QByteArray("a\r\n\r\nb") << QStringList{"a", "", "b"};
        // CR followed by CR LF is two breaks, the lone CR and then the pair, so an empty line sits
        // between "a" and "b".
        QTest::newRow("cr cr lf") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
        // Without a BOM the bytes are read as Windows-1252. The literal is split because a hex
        // escape would otherwise run on into the following hex digit "C".
        QTest::newRow("windows-1252") << QByteArray("\x93"
                                                    "Caf\xE9\x94 \x85")
                                      << QStringList{QStringLiteral("\u201CCaf\u00E9\u201D \u2026")};
        // The BOM is dropped and the rest is read as UTF-8, with the same literal split as in the
        // row above.
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF"
                                                 "Caf\xC3\xA9\n\xE2\x99\xAA")
                                   << QStringList{QStringLiteral("Caf\u00E9"), QStringLiteral("\u266A")};
        // The length is given because the bytes contain NUL. QByteArray from a plain char pointer
        // stops at the first NUL, so without the 12 the data would end after "a".
        QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE"
                                                    "a\0\xE9\0\r\0\n\0\x6A\x26",
                                                    12)
                                      << QStringList{QStringLiteral("a\u00E9"), QStringLiteral("\u266A")};
        // Same as the little-endian row: eight bytes, with NULs inside, in big-endian order after
        // the FE FF BOM.
        QTest::newRow("utf-16be bom") << QByteArray("\xFE\xFF\0a\0\n\x26\x6A", 8)
                                      << QStringList{QStringLiteral("a"), QStringLiteral("\u266A")};
        // No bytes give no lines, not one empty line.
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void decodeLines() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(DecodeLines(bytes), lines);
    }

    // On import the clean-up deletes a tab rather than turning it into a space, and it also drops
    // 0x1F and other C0 controls. DEL (0x7F) is not among them and stays.
    void cleanImportedCaption_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("tab joins words") << QStringLiteral("one\ttwo") << QStringLiteral("onetwo");
        // The literal is split so that "\x1F" does not swallow the following "b" as another hex
        // digit.
        QTest::newRow("italic toggle and controls") << QStringLiteral("a\x1F"
                                                                      "b\x01\x7F")
                                                    << QStringLiteral("ab\x7F");
        QTest::newRow("accents kept")
            << QStringLiteral("\u00E9t\u00E9 \u00FC") << QStringLiteral("\u00E9t\u00E9 \u00FC");
        // Curly double quotes become U+00A8, the ellipsis becomes three dots, the en dash a hyphen
        // and the right single quote an apostrophe, matching kTypographic.
        QTest::newRow("typographic") << QStringLiteral("\u201CHi\u201D \u2026 \u2013 \u2019")
                                     << QStringLiteral("\u00A8Hi\u00A8 ... - '");
        // Characters outside Windows-1252 get a best fit where one exists: U+0151 becomes "o" and
        // the CJK character becomes "?".
        QTest::newRow("outside windows-1252") << QStringLiteral("\u0151\u6F22") << QStringLiteral("o?");
    }
    void cleanImportedCaption() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(CleanImportedCaption(in), out);
    }

    // Three text lines into the Caption column of a ten-line script: three lines numbered
    // 1..3, Left, 100, 35, everything else empty; the header row and the columns stay.
    void importToCaptions() {
        CaptionScript s;
        TenLineScript(s);
        // The third line is an empty string and still makes a row, which is why there are three
        // rows and not two.
        ImportToCaptions(s, {QStringLiteral("first"), QStringLiteral("sec\tond"), QString()});
        // The ten old rows are replaced, not merged: header plus three lines.
        QCOMPARE(s.RowCount(), 4);
        QCOMPARE(s.ColCount(), 9);
        // The header row, including the language headers, survives the import.
        QCOMPARE(s.Cell(7, 0), QStringLiteral("French"));
        for (int r = 1; r <= 3; ++r) {
            // Columns 0..5 are Line, CUE, Justification, Bright, Speed and Timing. The old CUE and
            // Timing values are gone, not carried over.
            QCOMPARE(RowOf(s, r).mid(0, 6), (QStringList{QString::number(r), "", "Left", "100", "35", ""}));
            // The language cells of the new rows are empty; they do not keep row r's old French
            // and German.
            QCOMPARE(s.Cell(7, r), QString());
            QCOMPARE(s.Cell(8, r), QString());
        }
        // "sec\tond" comes back as "second" because the import runs the same clean-up that deletes
        // tabs.
        QCOMPARE(s.Cell(6, 2), QStringLiteral("second"));
        QCOMPARE(s.Cell(6, 3), QString());
    }

    // Twelve text lines into a language column of a ten-line script: lines 1..10 filled, the
    // last two dropped; fewer lines leave the rest as they were.
    void importToColumn() {
        CaptionScript s;
        TenLineScript(s);
        // Column 7 is French in TenLineScript, and twelve lines go into its ten rows.
        ImportToColumn(s, 7, Lines(12, QStringLiteral("neu ")));
        // Lines beyond the last row are dropped, so the row count stays at eleven.
        QCOMPARE(s.RowCount(), 11);
        for (int r = 1; r <= 10; ++r)
            QCOMPARE(s.Cell(7, r), QStringLiteral("neu %1").arg(r));
        // Three lines into German fill only rows 1..3.
        ImportToColumn(s, 8, Lines(3, QStringLiteral("x")));
        QCOMPARE(s.Cell(8, 3), QStringLiteral("x3"));
        // Row 4 keeps the German text TenLineScript gave it.
        QCOMPARE(s.Cell(8, 4), QStringLiteral("de 4"));
        // A column import leaves the Caption column alone.
        QCOMPARE(s.Cell(6, 5), QStringLiteral("cap 5"));
    }

    void columnChoice() {
        CaptionScript s;
        TenLineScript(s);
        // German (column 8) is renamed French, so two language columns share one header.
        s.SetCell(8, 0, QStringLiteral("French"));
        // The choices list Caption, then each language header in column order with duplicates
        // repeated, then "New column".
        QCOMPARE(ImportColumnChoices(s), (QStringList{"Caption", "French", "French", "New column"}));
        QCOMPARE(ImportTargetColumn(s, QStringLiteral("French")), 8); // the last of equal headers
        QCOMPARE(ImportTargetColumn(s, QStringLiteral("Caption")), 6);
        // "New column" and a fixed header that is not offered both give -1.
        QCOMPARE(ImportTargetColumn(s, QStringLiteral("New column")), -1);
        QCOMPARE(ImportTargetColumn(s, QStringLiteral("Line")), -1); // fixed columns are not offered
    }

    // Every line's Caption, markers and empty captions included, in Windows-1252 with CR LF;
    // the italic toggle as 0x1F.
    void exportCaptions() {
        CaptionScript s;
        // Only the Caption cell of each row is written. The Line, CUE and Timing values never
        // reach the bytes.
        FillScript(s,
                   {CaptionScript::FixedHeaders(),
                    {"1", "", "Left", "100", "35", "", QStringLiteral("Caf\u00E9 \x1Fit\x1F \u201Cq\u201D")},
                    {"", "", "", "0", "0", "", "START AUTO"},
                    {"3", "", "Left", "100", "35", "", ""},
                    {"4", "", "Left", "100", "35", "", QStringLiteral("CO: \u0151")}});
        // The toggle stays as byte 0x1F, and é and the curly quotes take their single-byte
        // Windows-1252 forms. U+0151 has the best fit "o".
        QCOMPARE(ExportCaptions(s),
                 QByteArray("Caf\xE9 \x1Fit\x1F \x93q\x94\r\nSTART AUTO\r\n\r\nCO: o\r\n"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        // The file is filled with 100 bytes first. The export is 36 bytes (15 + 12 + 2 + 7), so
        // any leftover 'x' at 164 would show a write that did not truncate.
        QVERIFY(WriteAll(path, QByteArray(100, 'x')));
        QVERIFY(WriteTextFile(s, path));
        QCOMPARE(ReadAll(path), ExportCaptions(s)); // overwritten
        QString error;
        // The folder "none" does not exist, so the write fails and fills the error text.
        QVERIFY(!WriteTextFile(s, dir.filePath(QStringLiteral("none/out.txt")), &error));
        QVERIFY(!error.isEmpty());
    }

    // Random captions exported and imported again come back as the reference model says: the
    // text split at CR, LF and CR LF by a regular expression, controls removed, Windows-1252
    // best fit, typographic marks cleaned.
    void roundTripRandom() {
        // The pool mixes plain ASCII, tab, the 0x1F toggle, accents, the euro sign, typographic
        // marks, U+0151 (outside Windows-1252) and raw CR and LF. Those breaks split a caption
        // into several lines on the way back.
        static const QString pool = QStringLiteral(
            "abcdefXYZ "
            "0123.,;!?'\"-"
            "\t\x1F\u00E9\u00E0\u00FC\u00DF\u20AC\u201C\u201D\u2018\u2019\u2026\u2013\u0151\r\n");
        // Fixed seeds 1..200 make every run the same, and the failure message names the seed.
        for (quint32 seed = 1; seed <= 200; ++seed) {
            QRandomGenerator random(seed);
            CaptionScript s;
            QList<QStringList> rows = {CaptionScript::FixedHeaders()};
            // QRandomGenerator::bounded(1, 30) excludes the upper bound, giving 1..29 lines of
            // 0..24 characters each.
            const int lines = int(random.bounded(1, 30));
            for (int i = 0; i < lines; ++i) {
                QString text;
                for (int k = int(random.bounded(0, 25)); k > 0; --k)
                    text += pool.at(random.bounded(pool.size()));
                // Only the Caption cell (index 6) carries text; the other six fixed cells are
                // empty.
                rows << QStringList{QString(), QString(), QString(), QString(), QString(), QString(), text};
            }
            FillScript(s, rows);
            const QByteArray bytes = ExportCaptions(s);
            // The model: the Windows-1252 text split at every line break.
            QStringList expected =
                Cp1252::Decode(bytes).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
            // Splitting text that ends in CR LF leaves one empty string after it, which is not a
            // line.
            expected.removeLast(); // after the final CR LF
            for (QString& e : expected) {
                // Deleting every character from 0x00 to 0x1F models the clean-up, which drops
                // tabs, the italic toggle and any stray controls.
                e.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1F]")));
                // Encoding to Windows-1252 and decoding back applies the best fit, so U+0151
                // becomes "o" before the typographic marks are replaced.
                e = Cp1252::Decode(Cp1252::Encode(e));
                for (const auto& [from, to] : kTypographic)
                    e.replace(from, to);
            }
            CaptionScript back;
            // The import goes into a fresh script, so every row after the header comes from the
            // exported bytes.
            ImportToCaptions(back, DecodeLines(bytes));
            QStringList got;
            // Row 0 is the header, so captions start at row 1.
            for (int r = 1; r < back.RowCount(); ++r)
                got << back.Cell(CaptionScript::ColCaption, r);
            QVERIFY2(got == expected, qPrintable(QStringLiteral("seed %1").arg(seed)));
        }
    }

    // A text file beyond the bound is read up to it and reported as not read whole; a missing
    // file reads nothing.
    void readTextFileBounds() {
        QTemporaryDir dir;
        QStringList lines;
        // A file that does not exist reads as false and leaves the list empty.
        QVERIFY(!ReadTextFile(dir.filePath(QStringLiteral("missing.txt")), lines));
        QVERIFY(lines.isEmpty());
        const QString big = dir.filePath(QStringLiteral("big.txt"));
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray line(99, 'a');
            // Writes 100-byte lines (99 'a' plus LF) while the count so far is at most the bound.
            // The file therefore ends at least one line past kMaxTextFileBytes.
            for (qint64 written = 0; written <= kMaxTextFileBytes; written += 100)
                f.write(line + '\n');
        }
        // Reading a file past the bound reports false even though lines were read.
        QVERIFY(!ReadTextFile(big, lines));
        // Exactly kMaxTextFileBytes / 100 lines come back, and the last of them is whole.
        QCOMPARE(lines.size(), qsizetype(kMaxTextFileBytes / 100));
        QCOMPARE(lines.last(), QString(99, QLatin1Char('a')));
        const QString binary = dir.filePath(QStringLiteral("binary.txt"));
        // 4096 random bytes from seed 5 give the same contents on every run. The file is under the
        // bound, so it reads as true however the bytes decode.
        QByteArray junk(4096, 0);
        QRandomGenerator r(5);
        for (char& c : junk)
            c = char(r.bounded(256));
        QVERIFY(WriteAll(binary, junk));
        QVERIFY(ReadTextFile(binary, lines));
        CaptionScript s;
        ImportToCaptions(s, lines);
        // Whatever characters the random bytes decode to, no caption character is below 32 after
        // the import's clean-up.
        for (int row = 1; row < s.RowCount(); ++row)
            for (QChar c : s.Cell(CaptionScript::ColCaption, row))
                QVERIFY(c.unicode() >= 32);
    }
};

QTEST_GUILESS_MAIN(TestScriptText)
#include "tst_scripttext.moc"
