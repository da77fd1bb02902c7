/*
 * Tests CaptionScript, a table whose row 0 holds the column headers and whose rows from 1 on are
 * caption lines. Each test builds its own script, either the default one or one filled by
 * FillScript, which pads every row to the widest row's length. It then reads cells back through
 * RowOf and Cell, or asks the line predicates. No state is carried between test functions.
 */
#include "ScriptTestUtil.h"

#include <QtTest>

class TestCaptionScript : public QObject {
    Q_OBJECT
private slots:
    // RowOf reads ColCount cells, so the seven entries expected here also show that a new script
    // has seven columns, with only bright "100" and speed "35" filled in.
    void aNewScriptHasOneEmptyLine() {
        CaptionScript s;
        QCOMPARE(s.RowCount(), 2);
        QCOMPARE(RowOf(s, 0), CaptionScript::FixedHeaders());
        QCOMPARE(RowOf(s, 1), QStringList({"", "", "", "100", "35", "", ""}));
        QVERIFY(!s.Changed());
    }

    void lineKinds_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("bright");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<bool>("comment");
        QTest::addColumn<bool>("autoStart");
        QTest::addColumn<bool>("autoStop");
        QTest::newRow("comment") << "CO:" << "100" << "35" << true << false << false;
        QTest::newRow("comment with text") << "CO: lights" << "100" << "35" << true << false << false;
        QTest::newRow("lower case is no comment") << "co:" << "100" << "35" << false << false << false;
        QTest::newRow("leading blank is no comment") << " CO:" << "100" << "35" << false << false << false;
        QTest::newRow("too short") << "CO" << "100" << "35" << false << false << false;
        QTest::newRow("start marker with words") << "START AUTO act 2" << "0" << "0" << false << true << false;
        QTest::newRow("start words on a caption line") << "START AUTO" << "100" << "0" << false << false << false;
        QTest::newRow("start needs speed 0") << "START AUTO" << "0" << "35" << false << false << false;
        QTest::newRow("stop marker followed by letters") << "STOP AUTOMATIC" << "0" << "0" << false << false << true;
        QTest::newRow("stop cut short") << "STOP AUT" << "0" << "0" << false << false << false;
        QTest::newRow("empty") << "" << "0" << "0" << false << false << false;
    }
    void lineKinds() {
        QFETCH(QString, caption);
        QFETCH(QString, bright);
        QFETCH(QString, speed);
        CaptionScript s;
        s.SetCell(CaptionScript::ColCaption, 1, caption);
        s.SetCell(CaptionScript::ColBright, 1, bright);
        s.SetCell(CaptionScript::ColSpeed, 1, speed);
        QTEST(s.IsComment(1), "comment");
        QTEST(s.IsAutoStart(1), "autoStart");
        QTEST(s.IsAutoStop(1), "autoStop");
    }

    void clearAndContinuationLines() {
        CaptionScript s;
        // Row 1 has a number and "CLEAR" in the second column, row 2 has lower-case "clear" and no
        // number. Only row 1 reads as a clear line and only row 2 as a continuation.
        FillScript(s, {CaptionScript::FixedHeaders(), {"1", "CLEAR"}, {"", "clear"}, {"3"}});
        QVERIFY(s.IsClearLine(1));
        QVERIFY(!s.IsClearLine(2));
        QVERIFY(!s.IsContinuationLine(1));
        QVERIFY(s.IsContinuationLine(2));
        QVERIFY(!s.IsClearLine(99)); // a missing line reads as empty
    }

    void checkCaptionsCleansAndFillsIn() {
        CaptionScript s;
        FillScript(s, {CaptionScript::FixedHeaders(),
                       {"", "", "", "", "", "", "A\r\nB\tC", "x\r\ny"},
                       {"", "", "Right", "50", "10", "", "lone\rCR and\nLF"}});
        s.CheckCaptions();
        QCOMPARE(RowOf(s, 1), QStringList({"1", "", "Left", "100", "35", "", "ABC", "x\r\ny"}));
        QCOMPARE(RowOf(s, 2), QStringList({"2", "", "Right", "50", "10", "", "lone\rCR and\nLF", ""}));
    }

    void checkCaptionsKeepsNumberingWhenOneLineHasANumber() {
        CaptionScript s;
        FillScript(s, {CaptionScript::FixedHeaders(), {""}, {"7"}, {""}});
        s.CheckCaptions();
        QCOMPARE(s.Cell(0, 1), QString());
        QCOMPARE(s.Cell(0, 2), QString("7"));
        QCOMPARE(s.Cell(0, 3), QString());
    }

    // A table with only the header row gains no line from CheckCaptions.
    void checkCaptionsOnAHeaderOnlyTable() {
        CaptionScript s;
        FillScript(s, {CaptionScript::FixedHeaders()});
        s.CheckCaptions();
        QCOMPARE(s.RowCount(), 1);
        QCOMPARE(RowOf(s, 0), CaptionScript::FixedHeaders());
    }

    void addARow() {
        CaptionScript s;
        s.AddARow();
        QCOMPARE(s.RowCount(), 3);
        QCOMPARE(RowOf(s, 2), QStringList({"", "", "Left", "100", "35", "", ""}));
    }

    void insertLineKeepsCueAndSpeed() {
        CaptionScript s;
        FillScript(s, {CaptionScript::FixedHeaders(),
                       {"1", "1", "Centre", "100", "35", "", "one"},
                       {"2", "", "Right", "100", "35", "", "two"},
                       {"3", "", "Left", "100", "35", "", "three"},
                       {"4", "", "Left", "100", "35", "", "four"},
                       {"5", "12", "Right", "90", "20", "  1.000", "five", "cinq"}});
        s.InsertLine(5);
        QCOMPARE(RowOf(s, 5), QStringList({"", "12", "Left", "90", "20", "  1.000", "", ""}));
        QCOMPARE(RowOf(s, 6), QStringList({"5", "12", "Right", "90", "20", "  1.000", "five", "cinq"}));
        // At line 1 the new line keeps the pushed-down line's justification.
        s.InsertLine(1);
        QCOMPARE(RowOf(s, 1), QStringList({"", "1", "Centre", "100", "35", "", "", ""}));
        QCOMPARE(RowOf(s, 2), QStringList({"1", "1", "Centre", "100", "35", "", "one", ""}));
        QCOMPARE(s.RowCount(), 8);
    }

    void markersAndComments() {
        CaptionScript s;
        FillScript(s, {CaptionScript::FixedHeaders(), {"1", "4", "Right", "80", "20", "  2.000", "one", "un"}});
        s.AddMarkerToCaptions(1, "START AUTO");
        QCOMPARE(RowOf(s, 1), QStringList({"", "", "", "0", "0", "", "START AUTO", ""}));
        QVERIFY(s.IsAutoStart(1));
        s.AddCommentMarker(2);
        QCOMPARE(RowOf(s, 2), QStringList({"", "4", "Left", "100", "35", "  2.000", "CO:", ""}));
        QVERIFY(s.IsComment(2));
        QCOMPARE(RowOf(s, 3), QStringList({"1", "4", "Right", "80", "20", "  2.000", "one", "un"}));
    }

    // Exactly kMaxColumns - kFixedColumns language columns fit, bringing ColCount to 24, and the
    // first name lands in header cell 7. One more is refused and adds no column.
    void languageColumnsStopAtTheLimit() {
        CaptionScript s;
        for (int i = 0; i < CaptionScript::kMaxColumns - CaptionScript::kFixedColumns; ++i)
            QVERIFY(s.AddLanguageColumn(QString("L%1").arg(i)));
        QCOMPARE(s.ColCount(), 24);
        QCOMPARE(s.Cell(7, 0), QString("L0"));
        QVERIFY(!s.AddLanguageColumn("one too many"));
        QCOMPARE(s.ColCount(), 24);
    }

    // Only the other script's lines, not its header, go in, placed in order before row 2.
    void insertLinesFromAnotherScript() {
        CaptionScript s;
        FillScript(s, {CaptionScript::FixedHeaders(), {"1"}, {"2"}, {"3"}, {"4"}, {"5"}});
        CaptionScript other;
        FillScript(other, {CaptionScript::FixedHeaders(), {"a"}, {"b"}, {"c"}});
        s.InsertLinesFrom(other, 2);
        QStringList lines;
        for (int r = 1; r < s.RowCount(); ++r) lines << s.Cell(0, r);
        QCOMPARE(lines, QStringList({"1", "a", "b", "c", "2", "3", "4", "5"}));
    }

    // FindFirstRow skips the header and returns -1 on no match. Traced: after row 1's cue is
    // cleared the match is row 3. InsertRows(1, 1) moves it to 4. DeleteRows(1, 3) brings it back
    // to 1. InsertColumn at ColCue shifts the cues one column right.
    void firstRowLookupsFollowEveryChange() {
        CaptionScript s;
        FillScript(s, {CaptionScript::FixedHeaders(), {"1", "12"}, {"2", "7"}, {"3", "12"}});
        QCOMPARE(s.FindFirstRow(CaptionScript::ColCue, "12"), 1);
        QCOMPARE(s.FindFirstRow(CaptionScript::ColCue, "CUE"), -1); // the header row is no line
        QCOMPARE(s.FindFirstRow(CaptionScript::ColCue, "99"), -1);
        s.SetCell(CaptionScript::ColCue, 1, "");
        QCOMPARE(s.FindFirstRow(CaptionScript::ColCue, "12"), 3);
        s.InsertRows(1, 1);
        s.SetCell(CaptionScript::ColLine, 1, "0");
        QCOMPARE(s.FindFirstRow(CaptionScript::ColCue, "12"), 4);
        QCOMPARE(s.FindFirstRow(CaptionScript::ColLine, "0"), 1);
        s.DeleteRows(1, 3);
        QCOMPARE(s.FindFirstRow(CaptionScript::ColCue, "12"), 1);
        s.InsertColumn(CaptionScript::ColCue);
        QCOMPARE(s.FindFirstRow(CaptionScript::ColCue, "12"), -1);
        QCOMPARE(s.FindFirstRow(CaptionScript::ColCue + 1, "12"), 1);
    }

    void theCurrentRowStaysOnALine() {
        CaptionScript s;
        FillScript(s, {CaptionScript::FixedHeaders(), {"1"}, {"2"}, {"3"}});
        s.SetCurrentRow(3);
        s.DeleteRows(2, 2);
        QCOMPARE(s.CurrentRow(), 1);
        s.SetCurrentRow(0);
        QCOMPARE(s.CurrentRow(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCaptionScript)
#include "tst_captionscript.moc"
