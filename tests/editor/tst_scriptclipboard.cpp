// Caption lines to and from clipboard text, without a window: only the Caption cells, CR LF
// after every line, the 8-bit code page both ways, the paste's fixed-column rule, text after
// the last CR LF and LF-only text left out, and a randomised copy/paste round trip.
#include "editor/ScriptClipboard.h"
#include "script/CaptionScript.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
// Gives every line distinct values in each fixed column, plus one extra column headed "French" on
// row 0. This lets the tests see which cells a copy takes and which cells a paste fills or leaves
// empty. Justification cycles through the first three entries of Justifications().
void MakeScript(CaptionScript& s, int lines) {
    s.SetColCount(CaptionScript::kFixedColumns + 1);
    s.SetFixedHeaders();
    s.SetCell(CaptionScript::ColCaption + 1, 0, QStringLiteral("French"));
    for (int i = 1; i <= lines; ++i) {
        s.SetCell(CaptionScript::ColLine, i, QString::number(i));
        s.SetCell(CaptionScript::ColCue, i, QStringLiteral("Q%1").arg(i));
        s.SetCell(CaptionScript::ColJustification, i, CaptionScript::Justifications().at(i % 3));
        s.SetCell(CaptionScript::ColBright, i, QString::number(50 + i));
        s.SetCell(CaptionScript::ColSpeed, i, QString::number(10 + i));
        s.SetCell(CaptionScript::ColTiming, i, QStringLiteral("1.5"));
        s.SetCell(CaptionScript::ColCaption, i, QStringLiteral("line %1").arg(i));
        s.SetCell(CaptionScript::ColCaption + 1, i, QStringLiteral("ligne %1").arg(i));
    }
}
} // namespace

class TstScriptClipboard : public QObject {
    Q_OBJECT
private slots:
    void copyTakesOnlyTheCaptions();
    void copyPassesTheCodePage();
    void pasteInsertsAtTheRowWithFixedColumns_data();
    void pasteInsertsAtTheRowWithFixedColumns();
    void pasteOfTextWithoutCrLf_data();
    void pasteOfTextWithoutCrLf();
    void removeLines();
    void randomCopyThenPasteRoundTrip();
};

// The row range is inclusive, and each Caption cell is followed by CR LF, the last one included.
void TstScriptClipboard::copyTakesOnlyTheCaptions() {
    CaptionScript s;
    MakeScript(s, 8);
    QCOMPARE(ScriptClipboard::CopyText(s, 3, 5), QStringLiteral("line 3\r\nline 4\r\nline 5\r\n"));
    QCOMPARE(ScriptClipboard::CopyText(s, 8, 8), QStringLiteral("line 8\r\n"));
    // The header row is never copied.
    QCOMPARE(ScriptClipboard::CopyText(s, 0, 1), QStringLiteral("line 1\r\n"));
}

// Text passes through the 8-bit code page in both directions. Characters with a byte come back as
// they were, and others become "?".
void TstScriptClipboard::copyPassesTheCodePage() {
    CaptionScript s;
    MakeScript(s, 2);
    s.SetCell(CaptionScript::ColCaption, 1, QStringLiteral("déjà € \u2014 \u4e2d"));
    // The dash has a byte of its own in the code page; the ideograph has none.
    QCOMPARE(ScriptClipboard::CopyText(s, 1, 1), QStringLiteral("déjà € \u2014 ?\r\n"));
    // PasteLines returns the number of lines it inserted. The pasted ideograph is replaced by "?"
    // the same way, while the ï, which has a byte, survives.
    const int n = ScriptClipboard::PasteLines(s, 1, QStringLiteral("na\u00efve \u4e2d\r\n"));
    QCOMPARE(n, 1);
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 1), QStringLiteral("na\u00efve ?"));
}

// Row 13 is one past the last of the 12 lines, which is an insertion after the end.
void TstScriptClipboard::pasteInsertsAtTheRowWithFixedColumns_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("line 10: repeats line 9") << 10;
    QTest::newRow("line 1: the defaults") << 1;
    QTest::newRow("line 2: the defaults") << 2;
    QTest::newRow("line 3: repeats line 2") << 3;
    QTest::newRow("after the last line") << 13;
}

// pushed and above are read before the paste, because the paste moves the line at row down and
// changes what sits above the later rows.
void TstScriptClipboard::pasteInsertsAtTheRowWithFixedColumns() {
    QFETCH(int, row);
    CaptionScript s;
    MakeScript(s, 12);
    const QStringList pushed = {s.Cell(CaptionScript::ColCaption, row), s.Cell(CaptionScript::ColLine, row)};
    const QStringList above = {s.Cell(CaptionScript::ColJustification, row - 1),
                               s.Cell(CaptionScript::ColBright, row - 1),
                               s.Cell(CaptionScript::ColSpeed, row - 1)};
    // "not pasted" has no CR LF after it, so it is dropped and only three lines are inserted,
    // making 12 + 3 = 15.
    QCOMPARE(ScriptClipboard::PasteLines(s, row, QStringLiteral("one\r\ntwo\r\nthree\r\nnot pasted")), 3);
    QCOMPARE(s.LineCount(), 15);
    const QStringList texts = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    for (int i = 0; i < 3; ++i) {
        const int r = row + i;
        QCOMPARE(s.Cell(CaptionScript::ColCaption, r), texts.at(i));
        const QStringList fixed = {s.Cell(CaptionScript::ColJustification, r),
                                   s.Cell(CaptionScript::ColBright, r), s.Cell(CaptionScript::ColSpeed, r)};
        // Rows 1 and 2 get the defaults Left, 100 and 35. The first pasted row from row 3 on takes
        // Justification, Bright and Speed from the line above the insertion point. Each later
        // pasted row takes them from the pasted row before it.
        if (r <= 2)
            QCOMPARE(fixed,
                     (QStringList{QStringLiteral("Left"), QStringLiteral("100"), QStringLiteral("35")}));
        else if (i == 0)
            QCOMPARE(fixed, above);
        else
            QCOMPARE(fixed, (QStringList{s.Cell(CaptionScript::ColJustification, r - 1),
                                         s.Cell(CaptionScript::ColBright, r - 1),
                                         s.Cell(CaptionScript::ColSpeed, r - 1)}));
        // A pasted row gets none of the Line, Cue, Timing or extra-column values; only its caption
        // and the three repeated columns are filled.
        for (int c : {int(CaptionScript::ColLine), int(CaptionScript::ColCue), int(CaptionScript::ColTiming),
                      CaptionScript::ColCaption + 1})
            QVERIFY(s.Cell(c, r).isEmpty());
    }
    // The old line moved down by three.
    QCOMPARE(
        (QStringList{s.Cell(CaptionScript::ColCaption, row + 3), s.Cell(CaptionScript::ColLine, row + 3)}),
        pushed);
}

// None of these texts holds a CR LF pair, so none counts as a line, whether it has a bare LF, a
// bare CR, no break, or nothing at all.
void TstScriptClipboard::pasteOfTextWithoutCrLf_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("LF only") << QStringLiteral("one\ntwo\nthree\n");
    QTest::newRow("CR only") << QStringLiteral("one\rtwo\r");
    QTest::newRow("no break") << QStringLiteral("one");
    QTest::newRow("empty") << QString();
}

void TstScriptClipboard::pasteOfTextWithoutCrLf() {
    QFETCH(QString, text);
    CaptionScript s;
    MakeScript(s, 4);
    QCOMPARE(ScriptClipboard::LineCount(text), 0);
    QCOMPARE(ScriptClipboard::PasteLines(s, 2, text), 0);
    QCOMPARE(s.LineCount(), 4);
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 2), QStringLiteral("line 2"));
}

void TstScriptClipboard::removeLines() {
    CaptionScript s;
    MakeScript(s, 6);
    ScriptClipboard::RemoveLines(s, 2, 4);
    QCOMPARE(s.LineCount(), 3);
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 1), QStringLiteral("line 1"));
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 2), QStringLiteral("line 5"));
    // Every line: one empty line stays.
    ScriptClipboard::RemoveLines(s, 1, 3);
    QCOMPARE(s.LineCount(), 1);
    QVERIFY(s.Cell(CaptionScript::ColCaption, 1).isEmpty());
    QCOMPARE(s.Cell(CaptionScript::ColBright, 1), QStringLiteral("100"));
}

// Copy of random lines pasted elsewhere gives the same captions; independent model: the list of
// caption strings with the same insert.
void TstScriptClipboard::randomCopyThenPasteRoundTrip() {
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator rng(seed);
    // Apart from the CR LF pair, the letters include a lone CR, LF, tab, quote, é and €. All of
    // these must survive the round trip, the last two through the code page.
    const QString letters = QStringLiteral("ab \u00e9\u20ac\r\n\t\"");
    for (int run = 0; run < 200; ++run) {
        CaptionScript s;
        const int lines = 1 + rng.bounded(10);
        MakeScript(s, lines);
        QStringList model;
        for (int i = 1; i <= lines; ++i) {
            QString t;
            for (int k = rng.bounded(5); k > 0; --k)
                t += letters.at(rng.bounded(int(letters.size())));
            // A loop is needed because removing one pair can join its neighbours into a new pair,
            // as "\r\r\n\n" becomes "\r\n".
            while (t.contains(QStringLiteral("\r\n")))
                t.remove(QStringLiteral("\r\n")); // no line break of its own
            s.SetCell(CaptionScript::ColCaption, i, t);
            model << t;
        }
        // top is in 1..lines and bottom is in top..lines. at is in 1..lines + 1, so pasting after
        // the last line is covered too.
        const int top = 1 + rng.bounded(lines);
        const int bottom = top + rng.bounded(lines - top + 1);
        const int at = 1 + rng.bounded(lines + 1);
        const QString text = ScriptClipboard::CopyText(s, top, bottom);
        const QStringList copied = model.mid(top - 1, bottom - top + 1);
        QCOMPARE(ScriptClipboard::PasteLines(s, at, text), int(copied.size()));
        // Inserting the copied captions last to first at the same index leaves them in their
        // original order.
        for (int i = copied.size() - 1; i >= 0; --i)
            model.insert(at - 1, copied.at(i));
        QStringList got;
        // Row 0 is the header, so the lines are rows 1 to RowCount() - 1.
        for (int r = 1; r < s.RowCount(); ++r)
            got << s.Cell(CaptionScript::ColCaption, r);
        QVERIFY2(got == model, qPrintable(QStringLiteral("seed %1 run %2").arg(seed).arg(run)));
    }
}

QTEST_GUILESS_MAIN(TstScriptClipboard)
#include "tst_scriptclipboard.moc"
