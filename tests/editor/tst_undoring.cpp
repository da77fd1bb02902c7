// The undo history without a window: points recorded only while the script is changed, the
// eleven-slot limit, the bottom of the history, restores that never remove a column, the
// loaders that empty the history, the commands outside the editor that record a point, and a
// randomised run against a plain model of the ring.
#include "editor/UndoRing.h"
#include "script/CaptionScript.h"
#include "script/ScriptDocument.h"
#include "script/ScriptFile.h"
#include "show/CaptionTiming.h"
#include "support/Clock.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <vector>

namespace {
using TTable = std::vector<QStringList>;

// The script as a plain table of every cell (read cell by cell, not through the file layout).
TTable TableOf(const CaptionScript& s) {
    // Every row is read, including header row 0, across every column. Comparing these tables
    // therefore checks the headers and any added language column too.
    TTable t;
    for (int r = 0; r < s.RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < s.ColCount(); ++c)
            row << s.Cell(c, r);
        t.push_back(row);
    }
    return t;
}

// The table is turned into one string with "|" between cells and newlines between rows. A failing
// QCOMPARE then prints readable tables instead of opaque vectors.
QString Describe(const TTable& t) {
    QStringList rows;
    for (const QStringList& r : t)
        rows << r.join(QLatin1Char('|'));
    return rows.join(QLatin1Char('\n'));
}

void MakeScript(CaptionScript& s, int lines) {
    s.SetColCount(CaptionScript::kFixedColumns);
    s.SetFixedHeaders();
    for (int i = 1; i <= lines; ++i) {
        s.SetCell(CaptionScript::ColLine, i, QString::number(i));
        s.SetCell(CaptionScript::ColJustification, i, QStringLiteral("Left"));
        s.SetCell(CaptionScript::ColBright, i, QStringLiteral("100"));
        s.SetCell(CaptionScript::ColSpeed, i, QStringLiteral("35"));
        s.SetCell(CaptionScript::ColCaption, i, QStringLiteral("Caption %1 déjà €").arg(i));
    }
}

bool WriteScriptFile(const QString& path, const CaptionScript& s) {
    QFile f(path);
    // The && skips SaveToStream when the file cannot be opened, so either failure returns false.
    return f.open(QIODevice::WriteOnly) && ScriptFile::SaveToStream(s, f);
}
} // namespace

class TstUndoRing : public QObject {
    Q_OBJECT
private slots:
    void undoRestoresTheScriptBeforeTheChange_data();
    void undoRestoresTheScriptBeforeTheChange();
    void nothingRecordedWhileUnchanged();
    void twelfthUndoKeepsRestoringTheOldestOfEleven();
    void emptyHistoryChangesNothing();
    void resetEmptiesAndClearsTheFlag();
    void undoKeepsAnAddedLanguageColumn();
    void snapshotIsTheFileLayout();
    void snapshotsHoldNoSpareRoom();
    void loadEmptiesTheHistory();
    void insertCaptionsCanBeUndone();
    void timingMarkersCanBeUndone();
    void randomChangesAndUndosAgainstAModel();
    void pointsTakenBackToBackKeepTheirOwnTables();
};

// The numbers select the branches of the switch in the test below: 0 edits a cell, 1 inserts rows,
// 2 deletes rows, 3 adds a marker line and 4 removes every line.
void TstUndoRing::undoRestoresTheScriptBeforeTheChange_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("cell") << 0;
    QTest::newRow("insert rows") << 1;
    QTest::newRow("delete rows") << 2;
    QTest::newRow("marker line") << 3;
    QTest::newRow("every line removed") << 4;
}

void TstUndoRing::undoRestoresTheScriptBeforeTheChange() {
    QFETCH(int, change);
    CaptionScript s;
    MakeScript(s, 6);
    TUndoRing ring(s);
    s.SetCurrentCell(CaptionScript::ColCaption, 4);
    const TTable before = TableOf(s);

    // A point is recorded only while the script is marked changed, so the flag is set first.
    s.SetChanged(true);
    s.AddToUndo(); // through the script, as the commands call it
    QCOMPARE(ring.Count(), 1);
    switch (change) {
    case 0:
        s.SetCell(CaptionScript::ColCaption, 4, QStringLiteral("typed over"));
        break;
    case 1:
        s.InsertRows(2, 3);
        break;
    case 2:
        s.DeleteRows(1, 4);
        break;
    case 3:
        s.AddMarkerToCaptions(3, QStringLiteral("START AUTO"));
        break;
    case 4:
        // A row count of 1 leaves only the header row, so every caption line is gone.
        s.SetRowCount(1);
        break;
    }
    s.SetCurrentCell(CaptionScript::ColBright, 1);
    QVERIFY(TableOf(s) != before);

    QVERIFY(ring.Undo());
    QCOMPARE(Describe(TableOf(s)), Describe(before));
    QCOMPARE(s.CurrentCol(), int(CaptionScript::ColCaption));
    QCOMPARE(s.CurrentRow(), 4);
    // The only snapshot was the oldest: it stays available.
    QCOMPARE(ring.Count(), 1);
    // Undo leaves the script marked changed rather than clearing the flag.
    QVERIFY(s.Changed());
}

void TstUndoRing::nothingRecordedWhileUnchanged() {
    CaptionScript s;
    MakeScript(s, 3);
    TUndoRing ring(s);
    s.SetChanged(false);
    s.AddToUndo();
    // The call was tried both through the script and on the ring directly; neither records a point
    // while the script is unchanged.
    ring.AddToUndo();
    QCOMPARE(ring.Count(), 0);
    s.SetChanged(true);
    s.AddToUndo();
    QCOMPARE(ring.Count(), 1);
}

void TstUndoRing::twelfthUndoKeepsRestoringTheOldestOfEleven() {
    CaptionScript s;
    MakeScript(s, 2);
    TUndoRing ring(s);
    s.SetChanged(true);
    // Twelve points, each before a change that writes its number into line 1.
    for (int i = 0; i < 12; ++i) {
        // Point i is taken before state i + 1 is written, so point 0 holds the original caption
        // and point 11 holds state 11.
        s.AddToUndo();
        s.SetCell(CaptionScript::ColCaption, 1, QStringLiteral("state %1").arg(i + 1));
    }
    QCOMPARE(ring.Count(), TUndoRing::kSlots);
    // The newest point holds state 11, the oldest kept state 1 (state 0 was dropped).
    for (int expected = 11; expected >= 1; --expected) {
        QVERIFY(ring.Undo());
        QCOMPARE(s.Cell(CaptionScript::ColCaption, 1), QStringLiteral("state %1").arg(expected));
    }
    // At the bottom of the history each Undo restores the oldest kept point again, and the count
    // stays at 1 instead of reaching 0.
    for (int again = 0; again < 3; ++again) {
        QVERIFY(ring.Undo());
        QCOMPARE(s.Cell(CaptionScript::ColCaption, 1), QStringLiteral("state 1"));
        QCOMPARE(ring.Count(), 1);
    }
}

void TstUndoRing::emptyHistoryChangesNothing() {
    CaptionScript s;
    MakeScript(s, 3);
    TUndoRing ring(s);
    s.SetCurrentCell(CaptionScript::ColSpeed, 2);
    const TTable before = TableOf(s);
    // With no points, Undo returns false and leaves the cells, the cursor and the unchanged flag
    // as they were.
    QVERIFY(!ring.Undo());
    QCOMPARE(Describe(TableOf(s)), Describe(before));
    QCOMPARE(s.CurrentRow(), 2);
    QVERIFY(!s.Changed());
}

void TstUndoRing::resetEmptiesAndClearsTheFlag() {
    CaptionScript s;
    MakeScript(s, 3);
    TUndoRing ring(s);
    s.SetChanged(true);
    for (int i = 0; i < 4; ++i)
        s.AddToUndo();
    QCOMPARE(ring.Count(), 4);
    // Resetting through the script empties the ring, clears the changed flag and brings the stored
    // byte count to 0.
    s.ResetUndo();
    QCOMPARE(ring.Count(), 0);
    QVERIFY(!s.Changed());
    QCOMPARE(ring.StoredBytes(), 0);
    s.SetChanged(true);
    // The same reset, called on the ring directly, has the same effect.
    ring.AddToUndo();
    ring.ResetUndo();
    QCOMPARE(ring.Count(), 0);
    QVERIFY(!s.Changed());
}

void TstUndoRing::undoKeepsAnAddedLanguageColumn() {
    CaptionScript s;
    MakeScript(s, 3);
    TUndoRing ring(s);
    s.SetChanged(true);
    s.AddToUndo();
    // The column is added after the point, so the snapshot is narrower than the table at the time
    // of Undo.
    QVERIFY(s.AddLanguageColumn(QStringLiteral("French")));
    s.SetCell(CaptionScript::ColCaption + 1, 2, QStringLiteral("Bonjour"));
    s.SetCell(CaptionScript::ColCaption, 2, QStringLiteral("changed"));
    // The restore puts back the fixed caption cell but keeps the added column, with its header
    // "French" and its cell "Bonjour".
    QVERIFY(ring.Undo());
    QCOMPARE(s.ColCount(), CaptionScript::kFixedColumns + 1);
    QCOMPARE(s.Cell(CaptionScript::ColCaption + 1, 0), QStringLiteral("French"));
    QCOMPARE(s.Cell(CaptionScript::ColCaption + 1, 2), QStringLiteral("Bonjour"));
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 2), QStringLiteral("Caption 2 déjà €"));
}

void TstUndoRing::snapshotIsTheFileLayout() {
    CaptionScript s;
    MakeScript(s, 2);
    TUndoRing ring(s);
    s.SetChanged(true);
    s.AddToUndo();
    QByteArray file;
    {
        QBuffer b(&file);
        b.open(QIODevice::WriteOnly);
        QVERIFY(ScriptFile::SaveToStream(s, b));
    }
    // The newest slot holds exactly the bytes the file writer produces for the same script.
    QCOMPARE(ring.Slot(0).Bytes, file);
    // In the file, "déjà €" appears as one byte per character, so the snapshot is in the file's
    // code page, not UTF-16.
    QVERIFY(file.contains("d\xe9j\xe0 \x80"));

    // Differential: random cells with what the file cannot carry (U+0000, U+0001, characters
    // outside the code page, surrogate pairs, cells longer than a file holds) give the bytes
    // the file writer gives.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator rng(seed);
    const QString pieces[] = {QStringLiteral("a"),      QStringLiteral(" "),
                              QString(QChar(0)),        QString(QChar(1)),
                              QStringLiteral("\u00e9"), QStringLiteral("\u20ac"),
                              QStringLiteral("\u4e2d"), QStringLiteral("\U0001F600"),
                              QStringLiteral("\u2014"), QStringLiteral("\u0151")};
    for (int run = 0; run < 100; ++run) {
        CaptionScript r;
        // The script r gets 1 to 5 rows and 1 to 9 columns with no fixed headers, so the
        // serialiser is tested on shapes other than a normal script.
        const int rows = 1 + rng.bounded(5);
        const int cols = 1 + rng.bounded(9);
        r.SetColCount(cols);
        r.SetRowCount(rows);
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col) {
                QString text;
                // About one cell in twenty is long.
                const bool longCell = rng.bounded(20) == 0;
                // bounded(10) gives 0 to 9, so a long cell gets from kMaxCellLength − 5 to
                // kMaxCellLength + 4 pieces and so falls on both sides of the limit. Other cells
                // get 0 to 7 pieces.
                const int n = longCell ? ScriptFile::kMaxCellLength - 5 + rng.bounded(10) : rng.bounded(8);
                for (int i = 0; i < n; ++i)
                    text += pieces[rng.bounded(10)];
                r.SetCell(col, row, text);
            }
        QByteArray expected;
        QBuffer b(&expected);
        b.open(QIODevice::WriteOnly);
        QVERIFY(ScriptFile::SaveToStream(r, b));
        // Serialise is called without a ring and must match the file writer byte for byte on every
        // run.
        QVERIFY2(TUndoRing::Serialise(r) == expected,
                 qPrintable(QStringLiteral("seed %1 run %2").arg(seed).arg(run)));
    }
}

void TstUndoRing::snapshotsHoldNoSpareRoom() {
    CaptionScript s;
    // Two thousand lines make each snapshot large enough for spare room in a slot to show in
    // StoredBytes.
    MakeScript(s, 2000);
    TUndoRing ring(s);
    s.SetChanged(true);
    for (int i = 0; i < 20; ++i)
        ring.AddToUndo();
    QCOMPARE(ring.Count(), TUndoRing::kSlots);
    // The limit allows exactly one serialised script per slot, with no allowance for any extra
    // space.
    QVERIFY2(ring.StoredBytes() <= TUndoRing::kSlots * TUndoRing::Serialise(s).size(),
             qPrintable(QString::number(ring.StoredBytes())));
}

void TstUndoRing::loadEmptiesTheHistory() {
    QTemporaryDir dir;
    CaptionScript file;
    MakeScript(file, 4);
    const QString path = dir.filePath(QStringLiteral("a.lvc"));
    QVERIFY(WriteScriptFile(path, file));

    CaptionScript s;
    MakeScript(s, 2);
    TUndoRing ring(s);
    QStringList reopen(10);
    TScriptDocument doc(s, reopen, dir.filePath(QStringLiteral("backups")));
    s.SetChanged(true);
    s.AddToUndo();
    s.AddToUndo();
    // A successful load empties the history and clears the changed flag, even though two points
    // had been recorded.
    QVERIFY(doc.LoadFromFile(path));
    QCOMPARE(ring.Count(), 0);
    QVERIFY(!s.Changed());
    // A load that fails keeps the history as it was.
    s.SetChanged(true);
    s.AddToUndo();
    QVERIFY(!doc.LoadFromFile(dir.filePath(QStringLiteral("missing.lvc"))));
    QCOMPARE(ring.Count(), 1);
}

void TstUndoRing::insertCaptionsCanBeUndone() {
    QTemporaryDir dir;
    CaptionScript file;
    MakeScript(file, 3);
    const QString path = dir.filePath(QStringLiteral("insert.lvc"));
    QVERIFY(WriteScriptFile(path, file));

    CaptionScript s;
    MakeScript(s, 5);
    TUndoRing ring(s);
    QStringList reopen(10);
    TScriptDocument doc(s, reopen, dir.filePath(QStringLiteral("backups")));
    s.SetCurrentCell(CaptionScript::ColCaption, 2);
    const TTable before = TableOf(s);
    QVERIFY(doc.InsertCaptions(path, 2));
    QCOMPARE(s.LineCount(), 8);
    QCOMPARE(ring.Count(), 1);
    QVERIFY(ring.Undo());
    QCOMPARE(Describe(TableOf(s)), Describe(before));
    // Nothing recorded when the file cannot be read.
    s.ResetUndo();
    QVERIFY(!doc.InsertCaptions(dir.filePath(QStringLiteral("missing.lvc")), 2));
    // The history was emptied just before this call, so the count of 0 shows that the failed
    // insert recorded no point.
    QCOMPARE(ring.Count(), 0);
}

void TstUndoRing::timingMarkersCanBeUndone() {
    CaptionScript s;
    MakeScript(s, 5);
    TUndoRing ring(s);
    // The manual clock starts at 1000 and moves only when Advance is called, so the timing gets no
    // real time.
    TManualClock clock(1000);
    TCaptionTiming timing(s, clock);
    s.SetCurrentCell(CaptionScript::ColCaption, 2);
    const TTable before = TableOf(s);
    // Starting the timing writes START AUTO into the current caption row 2 and records the first
    // point.
    timing.StartTimingClick();
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 2), QStringLiteral("START AUTO"));
    const TTable started = TableOf(s);
    clock.Advance(500);
    timing.StopTimingClick(QStringLiteral("x.lvc"), QDateTime::currentDateTime());
    // Stopping leaves an automatic stop on the row above the new current row, and the stop records
    // the second point.
    QVERIFY(s.IsAutoStop(s.CurrentRow() - 1));
    QCOMPARE(ring.Count(), 2);
    // The two points are undone newest first: the first Undo goes back to just after the start,
    // and the second to before it.
    QVERIFY(ring.Undo());
    QCOMPARE(Describe(TableOf(s)), Describe(started));
    QVERIFY(ring.Undo());
    QCOMPARE(Describe(TableOf(s)), Describe(before));
}

// Random edits, saves (which clear the changed flag), points and undos; a plain model keeps the
// snapshots as whole tables with their cursors and applies the ring's rules itself.
void TstUndoRing::randomChangesAndUndosAgainstAModel() {
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator rng(seed);
    // The letters include quotes and characters beyond ASCII, so the random cells go through the
    // snapshot's encoding.
    const QString letters = QStringLiteral("abcxyz éü€ \"'");
    auto randomText = [&] {
        QString t;
        const int n = rng.bounded(6);
        for (int i = 0; i < n; ++i)
            t += letters.at(rng.bounded(int(letters.size())));
        return t;
    };
    // A model slot keeps the whole table together with the cursor it had, because Undo restores
    // both.
    struct TModelSlot {
        TTable Table;
        int Col, Row;
    };
    for (int run = 0; run < 40; ++run) {
        CaptionScript s;
        MakeScript(s, 1 + rng.bounded(8));
        TUndoRing ring(s);
        std::deque<TModelSlot> model;
        for (int step = 0; step < 120; ++step) {
            const int op = rng.bounded(100);
            const QString where =
                QStringLiteral("seed %1 run %2 step %3 op %4").arg(seed).arg(run).arg(step).arg(op);
            // Of every 100 values of op: 0 to 29 is a command, 30 to 39 an editor commit, 40 to 44
            // a save, 45 to 47 a reset, and 48 to 99 an Undo.
            if (op < 30) { // a command: flag, point, change
                s.SetChanged(true);
                s.AddToUndo();
                // The model takes its copy at the same moment as the ring and drops its oldest
                // entry past kSlots, as the ring does.
                model.push_back({TableOf(s), s.CurrentCol(), s.CurrentRow()});
                if (model.size() > size_t(TUndoRing::kSlots)) model.pop_front();
                const int kind = rng.bounded(5);
                // std::max(..., 1) keeps the bound above zero when the script has no lines, so row
                // is never below 1.
                const int row = 1 + rng.bounded(std::max(s.LineCount(), 1));
                if (kind == 0)
                    s.InsertRows(row, 1 + rng.bounded(3));
                else if (kind == 1 && s.LineCount() > 1)
                    s.DeleteRows(row, 1);
                else if (kind == 2 && rng.bounded(4) == 0)
                    s.AddLanguageColumn(randomText());
                else
                    s.SetCell(rng.bounded(s.ColCount()), row, randomText());
                s.SetCurrentCell(rng.bounded(s.ColCount()), 1 + rng.bounded(std::max(s.LineCount(), 1)));
            } else if (op < 40) { // an editor commit: change, then point
                s.SetChanged(true);
                s.SetCell(CaptionScript::ColCaption, s.CurrentRow(), randomText());
                s.AddToUndo();
                // The point here comes after the new text, so this model entry holds the changed
                // caption.
                model.push_back({TableOf(s), s.CurrentCol(), s.CurrentRow()});
                if (model.size() > size_t(TUndoRing::kSlots)) model.pop_front();
            } else if (op < 45) { // saved: later points record nothing until a change
                s.SetChanged(false);
                // The flag is clear, so this point must record nothing, and the model is left as
                // it is.
                s.AddToUndo();
            } else if (op < 48) {
                s.ResetUndo();
                model.clear();
            } else { // Undo
                const bool restored = ring.Undo();
                QCOMPARE(restored, !model.empty());
                if (!restored) continue;
                TModelSlot slot = model.back();
                model.pop_back();
                // Columns are never removed: cells beyond the snapshot's width stay.
                const TTable now = TableOf(s);
                // Restores keep columns added after a snapshot. The expected table is therefore
                // widened with the current cells of those columns, and rows that no longer exist
                // get empty cells.
                const int width = slot.Table.empty() ? 0 : int(slot.Table.front().size());
                const int cols = std::max(width, s.ColCount());
                for (size_t r = 0; r < slot.Table.size(); ++r)
                    for (int c = width; c < cols; ++c)
                        slot.Table[r] << (r < now.size() ? now[r].value(c) : QString());
                QVERIFY2(Describe(TableOf(s)) == Describe(slot.Table), qPrintable(where));
                // The cursor row is expected to be clamped to the last row when the restored row
                // lies beyond it.
                QVERIFY2(s.CurrentCol() == slot.Col && s.CurrentRow() == std::min(slot.Row, s.RowCount() - 1),
                         qPrintable(where));
                // When the last point has been used, the ring keeps it as the bottom of the
                // history. The model adds the restored table back to mirror that, and the script
                // must still be marked changed.
                if (model.empty()) {
                    QVERIFY2(s.Changed(), qPrintable(where));
                    model.push_back({TableOf(s), s.CurrentCol(), s.CurrentRow()});
                }
            }
            // The counts are compared after every step, including steps that record nothing.
            QVERIFY2(ring.Count() == int(model.size()), qPrintable(where));
        }
    }
}

// Runs every test function, including the one defined after this line, with a core application
// only.
QTEST_GUILESS_MAIN(TstUndoRing)
#include "tst_undoring.moc"

// Points are written by the ring's worker while the table goes on changing: each snapshot must
// hold the table as it was at its point, however soon and however widely the table changed
// after it. Fifteen points back to back on a script long enough to keep the worker busy, each
// followed at once by a change to every line, rows inserted and removed, and a new column.
void TstUndoRing::pointsTakenBackToBackKeepTheirOwnTables() {
    CaptionScript s;
    MakeScript(s, 4000);
    TUndoRing ring(s);
    std::deque<TTable> model;
    for (int point = 0; point < 15; ++point) {
        s.SetChanged(true);
        s.AddToUndo();
        // Each table is copied at its point, before the changes that follow, and the copies are
        // trimmed to kSlots as the ring's slots are.
        model.push_back(TableOf(s));
        if (model.size() > size_t(TUndoRing::kSlots)) model.pop_front();
        // Every caption line is rewritten right after the point, so a snapshot written late would
        // hold these texts instead of the ones before them.
        for (int r = 1; r < s.RowCount(); ++r)
            s.SetCell(CaptionScript::ColCaption, r, QStringLiteral("point %1 line %2 é").arg(point).arg(r));
        // Each point inserts three rows and deletes two, so the script grows by one line per
        // point.
        s.InsertRows(1 + point * 7, 3);
        s.DeleteRows(200 + point, 2);
        // The column added at point 4 makes the snapshots of points 0 to 4 narrower than the later
        // table.
        if (point == 4) s.AddLanguageColumn(QStringLiteral("French"));
        // Writing into the last column puts text into the added column once it exists, so its
        // cells are checked after each restore.
        s.SetCell(s.ColCount() - 1, 9, QStringLiteral("last column %1").arg(point));
    }
    QCOMPARE(ring.Count(), TUndoRing::kSlots);
    for (int undo = 0; undo < TUndoRing::kSlots; ++undo) {
        QVERIFY(ring.Undo());
        TTable expected = model.back();
        model.pop_back();
        // A restore keeps the columns added since, with their cells.
        const TTable now = TableOf(s);
        // The width of the expected table is read from its header row, and every column past it is
        // filled from the current table, as a restore keeps them.
        const int width = int(expected.front().size());
        for (size_t r = 0; r < expected.size(); ++r)
            for (int c = width; c < s.ColCount(); ++c)
                expected[r] << (r < now.size() ? now[r].value(c) : QString());
        QVERIFY2(TableOf(s) == expected, qPrintable(QStringLiteral("undo %1").arg(undo + 1)));
    }
}
