// Find and replace without a window: the find dialog's match rules (case, whole word tested on
// the first occurrence only), the search order from the current cell (never column 0, never
// the header, never wrapping), Replace All's reach, and a randomised run of the search and of
// Replace All against a plain model written separately from the code.
#include "editor/ScriptSearch.h"
#include "script/CaptionScript.h"

#include <QRandomGenerator>
#include <QtTest>

#include <optional>

namespace {
using S = CaptionScript;

// Row 0 gets the fixed headers, and the script has one row per line plus the header. Line r goes
// to row r + 1, cell c to column c; cells past a line's length are not written.
void MakeScript(CaptionScript& s, const std::vector<QStringList>& lines, int cols = S::kFixedColumns) {
    s.SetColCount(cols);
    s.SetFixedHeaders();
    s.SetRowCount(static_cast<int>(lines.size()) + 1);
    for (int r = 0; r < static_cast<int>(lines.size()); ++r)
        for (int c = 0; c < lines[static_cast<size_t>(r)].size(); ++c)
            s.SetCell(c, r + 1, lines[static_cast<size_t>(r)].at(c));
}

// The plain model: characters compared one by one; "upper case" only for a..z.
char16_t ModelUpper(char16_t c) {
    // Subtracting 32 maps a..z onto A..Z in UTF-16; 'é' and every other character come back as
    // they are.
    return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
}
// Only ASCII letters count, so digits, punctuation, blanks and 'é' all bound a word.
bool ModelLetter(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Slides find along cell, and the first position where it matches decides the result. With
// wholeWord set, a first match inside a word gives false even if a later one stands alone: "cats
// and dogs" with "cat" matches at 0, the next character 's' is a letter, so false. An empty find
// matches nothing.
bool ModelMatches(const QString& cell, const QString& find, bool matchCase, bool wholeWord) {
    const int n = static_cast<int>(cell.size()), m = static_cast<int>(find.size());
    if (m == 0) return false;
    for (int i = 0; i + m <= n; ++i) {
        bool same = true;
        for (int k = 0; k < m && same; ++k) {
            char16_t a = cell.at(i + k).unicode(), b = find.at(k).unicode();
            if (!matchCase) {
                a = ModelUpper(a);
                b = ModelUpper(b);
            }
            same = a == b;
        }
        if (!same) continue;
        // The first occurrence decides.
        if (!wholeWord) return true;
        const bool before = i == 0 || !ModelLetter(cell.at(i - 1).unicode());
        const bool after = i + m == n || !ModelLetter(cell.at(i + m).unicode());
        return before && after;
    }
    return false;
}
// Every searchable cell in reading order from the top; the first after (col, row) that matches.
std::optional<ScriptSearch::TCell> ModelFindNext(const CaptionScript& s, int col, int row,
                                                 const std::function<bool(const QString&)>& matches) {
    // Rows start at 1 and columns at 1, so the header row and column 0 are never candidates.
    std::vector<ScriptSearch::TCell> order;
    for (int r = 1; r < s.RowCount(); ++r)
        for (int c = 1; c < s.ColCount(); ++c)
            order.push_back({c, r});
    for (const auto& cell : order) {
        // Only cells strictly after the start in reading order count, with no wrap: from (6, 1)
        // the first candidate is (1, 2).
        const bool after = cell.Row > row || (cell.Row == row && cell.Col > col);
        if (after && matches(s.Cell(cell.Col, cell.Row))) return cell;
    }
    return std::nullopt;
}
QString ModelReplace(const QString& text, const QString& find, const QString& repl) {
    // Case-sensitive and left to right. After a match the scan resumes past it, so replacement
    // text is never scanned again: "cat and cat" with "cats" gives "cats and cats". An empty find
    // leaves the text unchanged.
    if (find.isEmpty()) return text;
    QString out;
    int i = 0;
    while (i < text.size()) {
        if (text.mid(i, find.size()) == find) {
            out += repl;
            i += static_cast<int>(find.size());
        } else {
            out += text.at(i++);
        }
    }
    return out;
}

QString RandomText(QRandomGenerator& rng, int maxLen) {
    // Upper- and lower-case letters, an accented letter, a digit, a blank and a hyphen, so both
    // case folding and word bounds get exercised; the length is 0 to maxLen.
    static const QString alphabet = QStringLiteral("abAB é1 -");
    QString t;
    const int n = rng.bounded(maxLen + 1);
    for (int i = 0; i < n; ++i)
        t += alphabet.at(rng.bounded(static_cast<int>(alphabet.size())));
    return t;
}
} // namespace

class TstScriptSearch : public QObject {
    Q_OBJECT
private slots:
    void findMatches_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("find");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("matches");
        QTest::newRow("case ignored") << "Hello World"
                                      << "world" << false << false << true;
        QTest::newRow("case kept") << "Hello World"
                                   << "world" << true << false << false;
        QTest::newRow("case kept, same case") << "Hello World"
                                              << "World" << true << false << true;
        // Only a..z are folded: other letters must match exactly.
        QTest::newRow("accented letters are not folded") << "CAFÉ"
                                                         << "café" << false << false << false;
        // With é written the same in both texts, the remaining C, A and F fold to match.
        QTest::newRow("accented letters exact") << "CAFé"
                                                << "café" << false << false << true;
        QTest::newRow("whole word followed by a letter") << "cats and dogs"
                                                         << "cat" << false << true << false;
        QTest::newRow("whole word at the start, then a blank") << "cat and dog"
                                                               << "cat" << false << true << true;
        QTest::newRow("whole word at the end after a blank") << "a big cat"
                                                             << "cat" << false << true << true;
        // "cat" first occurs inside "concat", so the later lone "cat" is never looked at.
        QTest::newRow("whole word: first occurrence inside a word, a later one alone")
            << "concat cat"
            << "cat" << false << true << false;
        QTest::newRow("whole word: digits bound a word") << "1cat2"
                                                         << "cat" << false << true << true;
        QTest::newRow("whole word: punctuation bounds a word") << "(cat)"
                                                               << "cat" << false << true << true;
        // 'é' is outside a..z, so it bounds the word.
        QTest::newRow("whole word: letters outside a-z bound a word") << "écaté"
                                                                      << "cat" << false << true << true;
        // With case kept the first "Cat" does not match, so the lone "cat" is the first
        // occurrence.
        QTest::newRow("whole word, case kept") << "Cat cat"
                                               << "cat" << true << true << true;
        QTest::newRow("empty find text matches nothing") << "anything"
                                                         << "" << false << false << false;
        QTest::newRow("empty cell") << ""
                                    << "a" << false << false << false;
    }
    void findMatches() {
        QFETCH(QString, cell);
        QFETCH(QString, find);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(bool, matches);
        QCOMPARE(ScriptSearch::FindMatches(cell, find, matchCase, wholeWord), matches);
        // The model is held to the same table, so the randomised test below compares the code with
        // a model that agrees on these cases.
        QCOMPARE(ModelMatches(cell, find, matchCase, wholeWord), matches); // the model agrees
    }

    void replaceFindIsExact() {
        // Replace's own match is a case-sensitive contains, and an empty find never matches.
        QVERIFY(ScriptSearch::ReplaceFindMatches(QStringLiteral("Hello"), QStringLiteral("ell")));
        QVERIFY(!ScriptSearch::ReplaceFindMatches(QStringLiteral("Hello"), QStringLiteral("ELL")));
        QVERIFY(!ScriptSearch::ReplaceFindMatches(QStringLiteral("Hello"), QString()));
    }

    void searchOrder() {
        CaptionScript s;
        MakeScript(s, {{"12", "", "Left", "100", "35", "", "one"},
                       {"2", "X", "Left", "100", "35", "", "two"},
                       {"3", "", "Left", "100", "35", "", "three X"}});
        // Returns a predicate that is true whenever the cell contains the text.
        auto exact = [](const QString& text) {
            return [text](const QString& cell) { return cell == text || cell.contains(text); };
        };
        // Text only in a line-number cell is never found.
        QVERIFY(!ScriptSearch::FindNext(s, 0, 1, exact(QStringLiteral("12"))));
        // From the current cell the search starts in the next column of the same line.
        auto hit = ScriptSearch::FindNext(s, 0, 2, exact(QStringLiteral("X")));
        QVERIFY(hit);
        // From (0, 2) the search looks at column 1 of the same line first.
        QCOMPARE(*hit, (ScriptSearch::TCell{1, 2}));
        // After that hit the next search continues after it.
        hit = ScriptSearch::FindNext(s, hit->Col, hit->Row, exact(QStringLiteral("X")));
        QVERIFY(hit);
        QCOMPARE(*hit, (ScriptSearch::TCell{6, 3}));
        // After the last hit, in the last column of the last line: nothing, no wrapping.
        QVERIFY(!ScriptSearch::FindNext(s, hit->Col, hit->Row, exact(QStringLiteral("X"))));
        // From the last column of a line the next line starts at column 1.
        hit = ScriptSearch::FindNext(s, 6, 1, exact(QStringLiteral("Left")));
        QVERIFY(hit);
        QCOMPARE(*hit, (ScriptSearch::TCell{2, 2}));
        // The header row is never searched.
        QVERIFY(!ScriptSearch::FindNext(s, 0, 1, exact(QStringLiteral("Caption"))));
    }

    void replaceEvery() {
        // A word replaced by a longer text that contains it: each occurrence changes once.
        QCOMPARE(ScriptSearch::ReplaceEvery(QStringLiteral("cat and cat"), QStringLiteral("cat"),
                                            QStringLiteral("cats")),
                 QStringLiteral("cats and cats"));
        // Replacement is case-sensitive, so "Cat" stays.
        QCOMPARE(ScriptSearch::ReplaceEvery(QStringLiteral("Cat cat"), QStringLiteral("cat"),
                                            QStringLiteral("dog")),
                 QStringLiteral("Cat dog"));
        QCOMPARE(ScriptSearch::ReplaceEvery(QStringLiteral("abc"), QString(), QStringLiteral("x")),
                 QStringLiteral("abc"));
    }

    void replaceAllReach_data() {
        QTest::addColumn<int>("startCol");
        QTest::addColumn<bool>("cueOfStartLineChanged");
        QTest::newRow("started in the line column") << 0 << true;
        QTest::newRow("started in the CUE column") << 1 << true;
        QTest::newRow("started in the justification column") << 2 << false;
        QTest::newRow("started in the caption column") << 6 << false;
    }
    void replaceAllReach() {
        QFETCH(int, startCol);
        QFETCH(bool, cueOfStartLineChanged);
        CaptionScript s;
        std::vector<QStringList> lines;
        for (int i = 1; i <= 12; ++i)
            lines.push_back({QString::number(i), "zz", "Left", "100", "35", "zz", "zz here", "zz fr"});
        MakeScript(s, lines, 8);
        s.SetCell(0, 0, QStringLiteral("Line"));
        ScriptSearch::ReplaceAll(s, startCol, 10, QStringLiteral("zz"), QStringLiteral("yy"));
        // Lines above the start line stay as they were.
        for (int r = 1; r <= 9; ++r)
            for (int c = 0; c < 8; ++c)
                QCOMPARE(s.Cell(c, r), lines[static_cast<size_t>(r - 1)].at(c));
        // On the start line every column from the start column on is replaced, so its CUE changes
        // only when starting from column 0 or 1.
        QCOMPARE(s.Cell(1, 10), cueOfStartLineChanged ? QStringLiteral("yy") : QStringLiteral("zz"));
        QCOMPARE(s.Cell(6, 10), QStringLiteral("yy here"));
        // On later lines only the caption and language columns change.
        for (int r = 11; r <= 12; ++r) {
            QCOMPARE(s.Cell(1, r), QStringLiteral("zz")); // CUE of later lines untouched
            QCOMPARE(s.Cell(5, r), QStringLiteral("zz")); // timing of later lines untouched
            QCOMPARE(s.Cell(6, r), QStringLiteral("yy here"));
            QCOMPARE(s.Cell(7, r), QStringLiteral("yy fr")); // language columns replaced
        }
    }

    // The search and Replace All against the plain model on random scripts, from random cells.
    void randomisedAgainstModel() {
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        for (int round = 0; round < 3000; ++round) {
            CaptionScript s;
            // 1 to 6 lines and kFixedColumns to kFixedColumns + 2 columns; the start can be any
            // column of any line, column 0 included.
            const int lines = 1 + rng.bounded(6);
            const int cols = S::kFixedColumns + rng.bounded(3);
            std::vector<QStringList> table;
            for (int r = 0; r < lines; ++r) {
                QStringList row;
                for (int c = 0; c < cols; ++c)
                    row << RandomText(rng, 6);
                table.push_back(row);
            }
            MakeScript(s, table, cols);
            const int col = rng.bounded(cols);
            const int row = 1 + rng.bounded(lines);
            // Find texts of 0 to 2 characters, so the empty find is covered as well.
            const QString find = RandomText(rng, 2);
            const bool matchCase = rng.bounded(2), wholeWord = rng.bounded(2);
            const QString what = QStringLiteral("seed %1 round %2: find \"%3\" case %4 word %5 from %6,%7")
                                     .arg(seed)
                                     .arg(round)
                                     .arg(find)
                                     .arg(matchCase)
                                     .arg(wholeWord)
                                     .arg(col)
                                     .arg(row);
            const auto got = ScriptSearch::FindNext(s, col, row, [&](const QString& cell) {
                return ScriptSearch::FindMatches(cell, find, matchCase, wholeWord);
            });
            const auto want = ModelFindNext(s, col, row, [&](const QString& cell) {
                return ModelMatches(cell, find, matchCase, wholeWord);
            });
            // Both must find a cell or both find nothing, and a found cell must be the same.
            QVERIFY2(got.has_value() == want.has_value(), qPrintable(what));
            if (got) QVERIFY2(*got == *want, qPrintable(what));

            // Replace All from the same cell.
            const QString repl = RandomText(rng, 3);
            CaptionScript model;
            MakeScript(model, table, cols);
            // On the start row the model replaces every column from col on, then on each later
            // line the columns from ColCaption on; the header and earlier lines stay.
            for (int c = col; c < cols; ++c)
                model.SetCell(c, row, ModelReplace(model.Cell(c, row), find, repl));
            for (int r = row + 1; r <= lines; ++r)
                for (int c = S::ColCaption; c < cols; ++c)
                    model.SetCell(c, r, ModelReplace(model.Cell(c, r), find, repl));
            ScriptSearch::ReplaceAll(s, col, row, find, repl);
            // Every cell is compared, header row 0 included.
            for (int r = 0; r <= lines; ++r)
                for (int c = 0; c < cols; ++c)
                    QVERIFY2(
                        s.Cell(c, r) == model.Cell(c, r),
                        qPrintable(what +
                                   QStringLiteral(" replace \"%1\" cell %2,%3").arg(repl).arg(c).arg(r)));
        }
    }
};

QTEST_GUILESS_MAIN(TstScriptSearch)
#include "tst_scriptsearch.moc"
