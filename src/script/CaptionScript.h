#pragma once
// The caption script: a table of text cells that the grid shows and every other part of the
// program reads and writes by (column, row). Row 0 is the header row; rows 1.. are the caption
// lines in show order. Columns 0..6 are fixed (Line, CUE, Justification, Bright, Speed, Timing,
// Caption); columns 7.. hold further languages, language i being column 6 + i.
//
// The table is the single source of truth: the grid's item model sits on it and follows its
// change signals, so nothing keeps a copy. Rows store only their cells up to the last one that
// was set; a missing cell reads as empty text. The current cell (the grid's cursor) lives here
// too, so the show engine can move it without a widget.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class CaptionScript : public QObject {
    Q_OBJECT
public:
    enum Column : int {
        ColLine = 0,
        ColCue = 1,
        ColJustification = 2,
        ColBright = 3,
        ColSpeed = 4,
        ColTiming = 5,
        ColCaption = 6,
    };
    static constexpr int kFixedColumns = 7;
    // At most 24 columns: the fixed ones and up to 17 further languages.
    static constexpr int kMaxColumns = 24;

    static const QStringList& FixedHeaders();
    // "Left", "Centre", "Right" in this order; compared exactly.
    static const QStringList& Justifications();

    // A new, empty script: the header row and one empty line with Bright "100", Speed "35".
    explicit CaptionScript(QObject* parent = nullptr);

    int RowCount() const { return FRowCount; }
    int ColCount() const { return FColCount; }
    int LineCount() const { return FRowCount > 0 ? FRowCount - 1 : 0; }

    // A missing cell (outside the table or never set) reads as empty text.
    const QString& Cell(int col, int row) const;
    // Sets one cell, growing the table when (Col, Row) lies outside it.
    void SetCell(int col, int row, const QString& text);
    // The language column i (0 = Caption); empty when the table has no such column.
    const QString& LanguageText(int languageIndex, int row) const {
        return Cell(ColCaption + languageIndex, row);
    }

    void SetRowCount(int rows);
    void SetColCount(int cols);
    // Inserts Count empty rows before Row (Row == RowCount appends).
    void InsertRows(int row, int count);
    void DeleteRows(int row, int count);
    // Inserts an empty column before Col; moves the columns at and after it one place right.
    void InsertColumn(int col);
    void DeleteColumn(int col);

    // Replaces the whole table at once (used by the file readers). Rows may be shorter than
    // Cols; they are cut when longer.
    void ReplaceAll(std::vector<QStringList>&& rows, int cols);
    // Replaces the whole table by Source's, which is left empty (a load that has read its
    // file completely into a scratch table hands it over this way).
    void TakeTable(CaptionScript& source);
    // The cell slots the rows hold (each row up to its last non-empty cell, with the room
    // allocated beyond it): what the table costs.
    qsizetype StoredCellCount() const;
    // The rows as they are now (row 0 first, each up to its last set cell). The copy shares
    // its text with the table: it costs one reference per row, and a later change to the
    // table leaves it as it was, so another thread may read it while the table changes.
    std::vector<QStringList> SharedRows() const {
        return {FRows.begin(), FRows.begin() + FRowCount};
    }
    // Inserts the lines (rows 1..) of Source before line Row of this script, keeping their
    // order; the lines from Row on move down.
    void InsertLinesFrom(const CaptionScript& source, int row);

    // The changed flag: set by every command that changes the script, cleared by Save and by
    // reloading. Table operations do not set it themselves; the commands do.
    bool Changed() const { return FChanged; }
    void SetChanged(bool changed);

    // Undo points. AddToUndo asks the undo history kept for this script (TUndoRing in
    // editor/UndoRing.h, owned by whoever owns the script: the session) to record the whole
    // table and the current cell as they are now. A command calls it after setting the changed
    // flag and before it alters the table; an in-place editor calls it after committing its
    // value. Nothing is recorded while the changed flag is clear, nor when no history follows
    // this script. ResetUndo empties the history and clears the changed flag: a script that
    // was just loaded or imported has no history until its first change.
    void AddToUndo() { emit undoPointRequested(); }
    void ResetUndo();

    // The current cell of the grid. The row stays within 1..RowCount-1 when there are lines.
    int CurrentRow() const { return FCurrentRow; }
    int CurrentCol() const { return FCurrentCol; }
    void SetCurrentCell(int col, int row);
    void SetCurrentRow(int row) { SetCurrentCell(FCurrentCol, row); }

    // Line kinds.
    bool IsComment(int row) const;
    bool IsAutoStart(int row) const;
    bool IsAutoStop(int row) const;
    bool IsClearLine(int row) const;
    bool IsContinuationLine(int row) const;

    // Normalises the table after a load: CR LF pairs and TABs out of the Caption cells, empty
    // Justification/Bright/Speed filled in, and lines numbered 1..n when none has a number.
    void CheckCaptions();
    // Appends an empty line with Justification "Left", Bright "100", Speed "35".
    void AddARow();
    // The table effect of "Insert Line" at Row: a new line at Row that keeps the CUE, Bright,
    // Speed and Timing of the line it pushes down, with empty Line and caption/language cells
    // and Justification "Left" (except at line 1, where it keeps the pushed-down line's).
    void InsertLine(int row);
    // Inserts a START AUTO / STOP AUTO marker line before Row: every cell empty but the Caption
    // (the marker word), Bright "0" and Speed "0".
    void AddMarkerToCaptions(int row, const QString& marker);
    // Inserts a comment line before Row: Caption "CO:", Bright "100", Speed "35".
    void AddCommentMarker(int row);
    // Appends a language column headed Name; false (nothing added) at the column limit.
    bool AddLanguageColumn(const QString& name);

    // Writes the fixed header texts into row 0.
    void SetFixedHeaders();

    // The first line (row 1 on) whose cell in column Col is exactly Text, or -1. Cue lookups
    // use it on every cue: an index per column is built on first use and dropped when that
    // column (or the table's shape) changes, so a cue finds its line at once in any script.
    int FindFirstRow(int col, const QString& text) const;

signals:
    void aboutToReset();
    void reset();
    void cellChanged(int col, int row);
    // Every cell of Row may have changed.
    void rowChanged(int row);
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void columnsAboutToBeInserted(int first, int last);
    void columnsInserted(int first, int last);
    void columnsAboutToBeRemoved(int first, int last);
    void columnsRemoved(int first, int last);
    void changedFlagChanged(bool changed);
    void currentCellChanged(int col, int row);
    // Sent by AddToUndo and ResetUndo for the undo history that follows this script.
    void undoPointRequested();
    void undoResetRequested();

private:
    void ClampCurrent();
    void DropIndexes() { FIndexes.clear(); }
    void DropIndex(int col) { FIndexes.erase(col); }
    void TrimRow(QStringList& row) const;

    std::vector<QStringList> FRows;
    int FRowCount = 0;
    int FColCount = 0;
    bool FChanged = false;
    int FCurrentRow = 1;
    int FCurrentCol = ColCaption;
    mutable std::map<int, QHash<QString, int>> FIndexes;
};
