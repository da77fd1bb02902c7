// What the cell editors do to the table: the brightness and speed limits, the caption editor's
// exit, Enter's split (blank rule, comment line below, empty last line, Alt) and Delete's join,
// checked on tables and against a plain list-of-captions model with random scripts.
#include "editor/CaptionEditRules.h"
#include "editor/ScriptCommands.h"
#include "script/CaptionScript.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

using namespace CaptionEditRules;

namespace {
// Script column holding the caption text.
constexpr int kCap = CaptionScript::ColCaption;

// A script whose lines have these captions, each with its own line number, CUE and timing.
void Fill(CaptionScript& s, const QStringList& captions) {
    // Row count 1 leaves only the header row; each caption gets a timing "t<n>" so copies can be
    // traced.
    s.SetRowCount(1);
    s.SetFixedHeaders();
    for (int i = 0; i < captions.size(); ++i) {
        s.AddARow();
        const int row = i + 1;
        s.SetCell(CaptionScript::ColLine, row, QString::number(row));
        s.SetCell(CaptionScript::ColCue, row, QStringLiteral("c%1").arg(row));
        s.SetCell(CaptionScript::ColTiming, row, QStringLiteral("t%1").arg(row));
        s.SetCell(kCap, row, captions.at(i));
    }
}

// Enter's split with the line commands of S (Alt's new line is their InsertLineLeaveCol).
QString Split(CaptionScript& s, int col, int row, const QString& text, int caret, bool alt) {
    // A fresh command object with no hooks set, built for this split only.
    TScriptCommands commands(s);
    return SplitAtCaret(commands, col, row, text, caret, alt);
}

// Captions of rows 1 to RowCount - 1, leaving out header row 0.
QStringList Captions(const CaptionScript& s) {
    QStringList out;
    for (int row = 1; row < s.RowCount(); ++row)
        out << s.Cell(kCap, row);
    return out;
}

// Every column of one row, so whole-row copies and restores can be compared.
QStringList Row(const CaptionScript& s, int row) {
    QStringList out;
    for (int col = 0; col < s.ColCount(); ++col)
        out << s.Cell(col, row);
    return out;
}
} // namespace

class TstCaptionEditRules : public QObject {
    Q_OBJECT
private slots:
    void spinValues_data();
    void spinValues();
    void editorText();
    void prependTail_data();
    void prependTail();
    void enterSplit_data();
    void enterSplit();
    void enterCopiesEmptyLastLine();
    void altEnterKeepsOtherColumns();
    void deleteJoinsNextLine();
    void deleteCellShiftsColumnUp();
    void exitAppendsEmptyLine();
    void randomSplitAgainstModel();
    void randomAltSplitThenJoinRoundTrip();
};

// Brightness caps at 100 and keeps 0; speed caps at 64 and raises 0 to 1.
void TstCaptionEditRules::spinValues_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("bright");
    QTest::addColumn<QString>("speed");
    QTest::newRow("250") << 250 << "100"
                         << "64";
    QTest::newRow("100") << 100 << "100"
                         << "64";
    QTest::newRow("80") << 80 << "80"
                        << "64";
    QTest::newRow("64") << 64 << "64"
                        << "64";
    QTest::newRow("20") << 20 << "20"
                        << "20";
    QTest::newRow("1") << 1 << "1"
                       << "1";
    QTest::newRow("0") << 0 << "0"
                       << "1";
    QTest::newRow("9999") << 9999 << "100"
                          << "64";
}

void TstCaptionEditRules::spinValues() {
    QFETCH(int, field);
    QFETCH(QString, bright);
    QFETCH(QString, speed);
    QCOMPARE(BrightText(field), bright);
    QCOMPARE(SpeedText(field), speed);
    // An empty or non-numeric field reads as kSpinFieldMax; a number reads as itself.
    QCOMPARE(SpinFieldValue(QString()), kSpinFieldMax);
    QCOMPARE(SpinFieldValue(QStringLiteral("x")), kSpinFieldMax);
    QCOMPARE(SpinFieldValue(QStringLiteral("35")), 35);
}

void TstCaptionEditRules::editorText() {
    // A pasted line break shows as a blank; CRs go.
    QCOMPARE(EditorTextFromCell(QStringLiteral("A\r\nB\rC\nD")), QStringLiteral("A BC D"));
}

// A blank is put between tail and next only when both are non-empty, the tail does not end in one
// and next does not start with one.
void TstCaptionEditRules::prependTail_data() {
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("result");
    QTest::newRow("word and word") << "two"
                                   << "three"
                                   << "two three";
    QTest::newRow("tail ends in blank") << "two "
                                        << "three"
                                        << "two three";
    QTest::newRow("next begins with blank") << "lo"
                                            << " World"
                                            << "lo World";
    QTest::newRow("next empty") << "lo"
                                << ""
                                << "lo";
    QTest::newRow("tail empty") << ""
                                << "World"
                                << "World";
    QTest::newRow("both empty") << ""
                                << ""
                                << "";
    QTest::newRow("tail empty, next blank") << ""
                                            << " x"
                                            << " x";
}

void TstCaptionEditRules::prependTail() {
    QFETCH(QString, tail);
    QFETCH(QString, next);
    QFETCH(QString, result);
    QCOMPARE(PrependTail(tail, next), result);
}

// Each row: captions before, the line edited, the editor's text and caret, Alt, captions after and
// the head the split returns.
void TstCaptionEditRules::enterSplit_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text"); // the editor's text
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("head");
    QTest::newRow("after first word and its blank")
        << QStringList{"one two", "three", ""} << 1 << "one two" << 4 << false
        << QStringList{"one ", "two three", ""} << "one ";
    QTest::newRow("inside a word") << QStringList{"Hello", "World", ""} << 1 << "Hello" << 3 << false
                                   << QStringList{"Hel", "lo World", ""} << "Hel";
    QTest::newRow("next begins with blank") << QStringList{"Hello", " World", ""} << 1 << "Hello" << 3
                                            << false << QStringList{"Hel", "lo World", ""} << "Hel";
    QTest::newRow("nothing moved") << QStringList{"Hello", "World", ""} << 1 << "Hello" << 5 << false
                                   << QStringList{"Hello", "World", ""} << "Hello";
    QTest::newRow("end of non-empty last line") << QStringList{"a", "Hello"} << 2 << "Hello" << 5 << false
                                                << QStringList{"a", "Hello", ""} << "Hello";
    QTest::newRow("comment line below") << QStringList{"abcd", "CO:note", ""} << 1 << "abcd" << 2 << false
                                        << QStringList{"ab", "cd", "CO:note", ""} << "ab";
    QTest::newRow("comment line below, Alt") << QStringList{"abcd", "CO:note", ""} << 1 << "abcd" << 2 << true
                                             << QStringList{"ab", "cd", "CO:note", ""} << "ab";
    QTest::newRow("Alt") << QStringList{"abcd", "next", ""} << 1 << "abcd" << 2 << true
                         << QStringList{"ab", "cd", "next", ""} << "ab";
    QTest::newRow("typed text not yet in the cell")
        << QStringList{"old", "next", ""} << 1 << "new text" << 4 << false
        << QStringList{"new ", "text next", ""} << "new ";
}

void TstCaptionEditRules::enterSplit() {
    QFETCH(QStringList, before);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(bool, alt);
    QFETCH(QStringList, after);
    QFETCH(QString, head);
    CaptionScript s;
    Fill(s, before);
    // The exit is committed before the split, as Enter does, so the split works on the editor's
    // text.
    CommitCaptionExit(s, kCap, row, text);
    QCOMPARE(Split(s, kCap, row, text, caret, alt), head);
    QCOMPARE(Captions(s), after);
}

void TstCaptionEditRules::enterCopiesEmptyLastLine() {
    CaptionScript s;
    Fill(s, {"a", ""});
    s.SetCell(CaptionScript::ColJustification, 2, QStringLiteral("Right"));
    s.SetCell(CaptionScript::ColBright, 2, QStringLiteral("50"));
    s.SetCell(CaptionScript::ColSpeed, 2, QStringLiteral("20"));
    // An empty last line needs no new line after it, so the exit reports that it appended nothing.
    QVERIFY(!CommitCaptionExit(s, kCap, 2, QString()));
    Split(s, kCap, 2, QString(), 0, false);
    // The copy is the whole row, even line number "2" and timing "t2".
    QCOMPARE(s.RowCount(), 4);
    QCOMPARE(Row(s, 3), Row(s, 2));
    QCOMPARE(s.Cell(CaptionScript::ColLine, 3), QStringLiteral("2"));
    QCOMPARE(s.Cell(CaptionScript::ColTiming, 3), QStringLiteral("t2"));
}

void TstCaptionEditRules::altEnterKeepsOtherColumns() {
    CaptionScript s;
    Fill(s, {"abcd", "next", ""});
    // Eight columns give the script a language column 7.
    s.SetColCount(8);
    s.SetCell(7, 1, QStringLiteral("lang"));
    Split(s, kCap, 1, QStringLiteral("abcd"), 2, true);
    // The new line copies the line above, with no line number and no other caption text.
    QCOMPARE(s.Cell(CaptionScript::ColLine, 2), QString());
    QCOMPARE(s.Cell(CaptionScript::ColCue, 2), QStringLiteral("c1"));
    QCOMPARE(s.Cell(CaptionScript::ColTiming, 2), QStringLiteral("t1"));
    // The new line copies the line above but leaves out its line number and other caption text.
    QCOMPARE(s.Cell(7, 2), QString());
    QCOMPARE(s.Cell(7, 1), QStringLiteral("lang"));
    // Splitting a language column keeps that column's text on the new line.
    CaptionScript t;
    Fill(t, {"cap", "next", ""});
    t.SetColCount(8);
    t.SetCell(7, 1, QStringLiteral("hola mundo"));
    Split(t, 7, 1, QStringLiteral("hola mundo"), 5, true);
    QCOMPARE(t.Cell(7, 1), QStringLiteral("hola "));
    QCOMPARE(t.Cell(7, 2), QStringLiteral("mundo"));
    QCOMPARE(t.Cell(kCap, 2), QString());
    QCOMPARE(t.Cell(kCap, 1), QStringLiteral("cap"));
}

void TstCaptionEditRules::deleteJoinsNextLine() {
    CaptionScript s;
    Fill(s, {"1", "2", "3", "4", "five", " six", "7", ""});
    s.SetColCount(8);
    s.SetCell(7, 6, QStringLiteral("lost"));
    // " six" begins with a blank, so none is added; the joined row's column-7 text "lost" goes
    // with it.
    QCOMPARE(JoinNextLine(s, kCap, 5, QStringLiteral("five")), QStringLiteral("five six"));
    QCOMPARE(Captions(s), (QStringList{"1", "2", "3", "4", "five six", "7", ""}));
    QCOMPARE(s.Cell(CaptionScript::ColCue, 5), QStringLiteral("c5"));
    QCOMPARE(s.Cell(CaptionScript::ColCue, 6), QStringLiteral("c7"));
    QCOMPARE(s.Cell(7, 6), QString());
    // The last line joins nothing.
    QCOMPARE(JoinNextLine(s, kCap, 7, QStringLiteral("x")), QStringLiteral("x"));
    QCOMPARE(s.RowCount(), 8);
}

void TstCaptionEditRules::deleteCellShiftsColumnUp() {
    CaptionScript s;
    Fill(s, {"a", "b", "c"});
    // Alt+Delete runs the DeleteCell command.
    TScriptCommands commands(s);
    QVERIFY(commands.DeleteCell(kCap, 2));
    QCOMPARE(Captions(s), (QStringList{"a", "c", ""}));
    QCOMPARE(s.Cell(CaptionScript::ColCue, 3), QStringLiteral("c3"));
    // DeleteCell on the CUE column reports false and leaves the cell as it was.
    QVERIFY(!commands.DeleteCell(CaptionScript::ColCue, 1));
    QCOMPARE(s.Cell(CaptionScript::ColCue, 1), QStringLiteral("c1"));
}

void TstCaptionEditRules::exitAppendsEmptyLine() {
    CaptionScript s;
    // A new script holds the header and one empty line.
    QCOMPARE(s.RowCount(), 2);
    // A non-empty last line makes the exit append an empty line with brightness 100 and speed 35,
    // and it reports true.
    QVERIFY(CommitCaptionExit(s, kCap, 1, QStringLiteral("Hello")));
    QCOMPARE(Captions(s), (QStringList{"Hello", ""}));
    QCOMPARE(s.Cell(CaptionScript::ColBright, 2), QStringLiteral("100"));
    QCOMPARE(s.Cell(CaptionScript::ColSpeed, 2), QStringLiteral("35"));
    // The last line is already empty, so the exit appends nothing, reports false and the count
    // stays 3.
    QVERIFY(!CommitCaptionExit(s, kCap, 1, QStringLiteral("Hello again")));
    QCOMPARE(s.RowCount(), 3);
}

namespace {
QString RandomCaption(QRandomGenerator& rng) {
    // Pieces give blanks at either end for the blank rule, "CO:" for comment lines, and "" so
    // captions can be empty.
    static const QStringList pieces = {"a", "bc", " ", "de f", "CO:", "g ", " h", ""};
    QString t;
    // Zero to three pieces per caption.
    const int n = rng.bounded(4);
    for (int i = 0; i < n; ++i)
        t += pieces.at(rng.bounded(pieces.size()));
    return t;
}

// Enter as a list of captions: exit, then split.
QStringList ModelEnter(QStringList cap, int i, const QString& text, int caret, bool alt) {
    cap[i] = text;
    if (!cap.last().isEmpty()) cap << QString();
    const QString head = text.left(caret);
    const QString tail = text.mid(caret);
    // A comment line below takes the tail as a new line whether or not Alt is held.
    if (i + 1 < cap.size() && cap[i + 1].startsWith(QLatin1String("CO:"))) {
        cap[i] = head;
        cap.insert(i + 1, tail);
        return cap;
    }
    // Reached only for the empty last line, since a non-empty one got an empty line after it; the
    // line is copied as the script copies the row.
    if (i == cap.size() - 1) cap << cap[i];
    cap[i] = head;
    if (alt) {
        cap.insert(i + 1, tail);
    } else if (!tail.isEmpty()) {
        const QString next = cap[i + 1];
        const bool blank = !tail.endsWith(' ') && !next.isEmpty() && !next.startsWith(' ');
        cap[i + 1] = tail + (blank ? QStringLiteral(" ") : QString()) + next;
    }
    return cap;
}
} // namespace

void TstCaptionEditRules::randomSplitAgainstModel() {
    // Fixed seed, printed in the failure message so a failing round can be replayed.
    const quint32 seed = 20261213;
    QRandomGenerator rng(seed);
    for (int round = 0; round < 3000; ++round) {
        QStringList caps;
        const int n = 1 + rng.bounded(6);
        for (int i = 0; i < n; ++i)
            caps << RandomCaption(rng);
        CaptionScript s;
        Fill(s, caps);
        const int row = 1 + rng.bounded(n);
        const QString text = RandomCaption(rng);
        // The caret ranges over 0 to the text's length, both ends included.
        const int caret = rng.bounded(static_cast<int>(text.size()) + 1);
        const bool alt = rng.bounded(2) == 1;
        const QStringList expected = ModelEnter(caps, row - 1, text, caret, alt);
        CommitCaptionExit(s, kCap, row, text);
        Split(s, kCap, row, text, caret, alt);
        QVERIFY2(Captions(s) == expected,
                 qPrintable(QStringLiteral(
                                "seed %1 round %2: [%3] row %4 text '%5' caret %6 alt %7 -> [%8], model [%9]")
                                .arg(seed)
                                .arg(round)
                                .arg(caps.join('|'))
                                .arg(row)
                                .arg(text)
                                .arg(caret)
                                .arg(alt)
                                .arg(Captions(s).join('|'), expected.join('|'))));
    }
}

void TstCaptionEditRules::randomAltSplitThenJoinRoundTrip() {
    // Alt+Enter then Delete at the end of the head gives back the script it started from, cell
    // for cell, as long as the line below is no comment (which would keep the new line's cells).
    const quint32 seed = 1213;
    QRandomGenerator rng(seed);
    for (int round = 0; round < 2000; ++round) {
        QStringList caps;
        const int n = 2 + rng.bounded(6);
        for (int i = 0; i < n; ++i)
            caps << RandomCaption(rng).remove(QStringLiteral("CO:"));
        CaptionScript s;
        Fill(s, caps);
        std::vector<QStringList> before;
        for (int r = 0; r < s.RowCount(); ++r)
            before.push_back(Row(s, r));
        const int row = 1 + rng.bounded(n - 1); // not the last line
        const QString text = s.Cell(kCap, row);
        const int caret = rng.bounded(static_cast<int>(text.size()) + 1);
        CommitCaptionExit(s, kCap, row, text);
        // The exit may append an empty line; after the join the count must be back to this.
        const int rowsAfterExit = s.RowCount();
        const QString head = Split(s, kCap, row, text, caret, true);
        const QString joined = JoinNextLine(s, kCap, row, head + QString()); // the tail is next
        QVERIFY2(joined == text, qPrintable(QStringLiteral("seed %1 round %2").arg(seed).arg(round)));
        QCOMPARE(s.RowCount(), rowsAfterExit);
        // Only rows present before the exit are compared; a row the exit appended is not in the
        // snapshot.
        for (int r = 0; r < static_cast<int>(before.size()); ++r)
            QVERIFY2(Row(s, r) == before[static_cast<size_t>(r)],
                     qPrintable(QStringLiteral("seed %1 round %2 row %3").arg(seed).arg(round).arg(r)));
    }
}

QTEST_GUILESS_MAIN(TstCaptionEditRules)
#include "tst_captioneditrules.moc"
