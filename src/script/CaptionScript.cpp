/*
 * Keeps the caption table as a vector of QStringList rows plus separate row and column counts.
 * Every change of shape sends the matching about-to/done signal pair, so the grid model can follow
 * without a copy. Rows are kept short: a cell past a row's end reads as kEmpty, and SetCell grows
 * a row only to write non-empty text. Changes of shape drop every cached per-column lookup index;
 * a single cell write drops only its own column's index. Line commands such as InsertLine, the
 * markers and CheckCaptions are built from SetCell and InsertRows, so each step sends its own
 * signal, and removals clamp the current cell.
 */
#include "script/CaptionScript.h"

#include "support/Log.h"

#include <algorithm>

namespace {
// Missing cells return a reference to this one static string, so Cell can hand out a const
// reference without a temporary.
const QString kEmpty;
}

const QStringList& CaptionScript::FixedHeaders() {
    static const QStringList headers = {QStringLiteral("Line"),          QStringLiteral("CUE"),
                                        QStringLiteral("Justification"), QStringLiteral("Bright"),
                                        QStringLiteral("Speed"),         QStringLiteral("Timing"),
                                        QStringLiteral("Caption")};
    return headers;
}

const QStringList& CaptionScript::Justifications() {
    static const QStringList values = {QStringLiteral("Left"), QStringLiteral("Centre"),
                                       QStringLiteral("Right")};
    return values;
}

CaptionScript::CaptionScript(QObject* parent) : QObject(parent) {
    FRowCount = 2;
    FColCount = kFixedColumns;
    FRows.resize(2);
    // Row 0 is set directly, with no signal; the SetCell calls below then create row 1's cells.
    FRows[0] = FixedHeaders();
    SetCell(ColBright, 1, QStringLiteral("100"));
    SetCell(ColSpeed, 1, QStringLiteral("35"));
}

const QString& CaptionScript::Cell(int col, int row) const {
    if (row < 0 || row >= FRowCount || col < 0 || col >= FColCount) return kEmpty;
    const QStringList& r = FRows[static_cast<size_t>(row)];
    return col < r.size() ? r.at(col) : kEmpty;
}

void CaptionScript::SetCell(int col, int row, const QString& text) {
    if (col < 0 || row < 0) return;
    // Growing goes through SetRowCount/SetColCount, so the insert signals come before this cell's
    // cellChanged.
    if (row >= FRowCount) SetRowCount(row + 1);
    if (col >= FColCount) SetColCount(col + 1);
    QStringList& r = FRows[static_cast<size_t>(row)];
    if (col >= r.size()) {
        // Writing empty text past the row's end keeps the row short and sends no signal.
        if (text.isEmpty()) return; // already empty
        // Text may be a cell of this very row (SetCell(a, r, Cell(b, r))): growing the row
        // moves its cells, so hold on to the text first.
        const QString kept = text;
        r.resize(col + 1);
        r[col] = kept;
        DropIndex(col);
        emit cellChanged(col, row);
        return;
    }
    // Setting a cell to its current text sends no signal and keeps the index.
    if (r.at(col) == text) return;
    r[col] = text;
    DropIndex(col);
    emit cellChanged(col, row);
}

void CaptionScript::SetRowCount(int rows) {
    // The indexes are dropped even when the count turns out unchanged.
    DropIndexes();
    rows = std::max(rows, 0);
    if (rows == FRowCount) return;
    if (rows > FRowCount) {
        const int first = FRowCount;
        // Signal ranges are inclusive: going from 3 to 5 rows sends (3, 4).
        emit rowsAboutToBeInserted(first, rows - 1);
        FRows.resize(static_cast<size_t>(rows));
        FRowCount = rows;
        emit rowsInserted(first, rows - 1);
    } else {
        const int first = rows;
        const int last = FRowCount - 1;
        emit rowsAboutToBeRemoved(first, last);
        FRows.resize(static_cast<size_t>(rows));
        FRowCount = rows;
        emit rowsRemoved(first, last);
        ClampCurrent();
    }
}

void CaptionScript::SetColCount(int cols) {
    DropIndexes();
    cols = std::max(cols, 0);
    if (cols == FColCount) return;
    if (cols > FColCount) {
        const int first = FColCount;
        emit columnsAboutToBeInserted(first, cols - 1);
        // Growing only raises the count; the rows stay short until cells are set.
        FColCount = cols;
        emit columnsInserted(first, cols - 1);
    } else {
        const int first = cols;
        const int last = FColCount - 1;
        emit columnsAboutToBeRemoved(first, last);
        for (QStringList& r : FRows)
            if (r.size() > cols) r.resize(cols);
        FColCount = cols;
        emit columnsRemoved(first, last);
        ClampCurrent();
    }
}

void CaptionScript::InsertRows(int row, int count) {
    DropIndexes();
    if (count <= 0) return;
    // An out-of-range Row inserts at the start or appends.
    row = std::clamp(row, 0, FRowCount);
    emit rowsAboutToBeInserted(row, row + count - 1);
    FRows.insert(FRows.begin() + row, static_cast<size_t>(count), QStringList());
    FRowCount += count;
    emit rowsInserted(row, row + count - 1);
}

void CaptionScript::DeleteRows(int row, int count) {
    DropIndexes();
    if (row < 0 || row >= FRowCount || count <= 0) return;
    // Count is cut at the table's end: deleting 10 rows from row 3 of a 5-row table removes rows
    // 3..4.
    count = std::min(count, FRowCount - row);
    emit rowsAboutToBeRemoved(row, row + count - 1);
    FRows.erase(FRows.begin() + row, FRows.begin() + row + count);
    FRowCount -= count;
    emit rowsRemoved(row, row + count - 1);
    ClampCurrent();
}

void CaptionScript::InsertColumn(int col) {
    DropIndexes();
    col = std::clamp(col, 0, FColCount);
    emit columnsAboutToBeInserted(col, col);
    // Rows that end before Col need nothing, because their missing cells already read as empty.
    for (QStringList& r : FRows)
        if (col < r.size()) r.insert(col, QString());
    ++FColCount;
    emit columnsInserted(col, col);
}

void CaptionScript::DeleteColumn(int col) {
    DropIndexes();
    if (col < 0 || col >= FColCount) return;
    emit columnsAboutToBeRemoved(col, col);
    for (QStringList& r : FRows)
        if (col < r.size()) r.removeAt(col);
    --FColCount;
    emit columnsRemoved(col, col);
    ClampCurrent();
}

void CaptionScript::TrimRow(QStringList& row) const {
    // Restores the short-row rule for rows coming from a reader: first cut to the column count,
    // then drop trailing empty cells.
    if (row.size() > FColCount) row.resize(FColCount);
    while (!row.isEmpty() && row.constLast().isEmpty()) row.removeLast();
}

void CaptionScript::ReplaceAll(std::vector<QStringList>&& rows, int cols) {
    DropIndexes();
    // One reset pair replaces per-row signals for the whole table.
    emit aboutToReset();
    FRows = std::move(rows);
    FRowCount = static_cast<int>(FRows.size());
    FColCount = std::max(cols, 0);
    for (QStringList& r : FRows) TrimRow(r);
    ClampCurrent();
    emit reset();
}

void CaptionScript::TakeTable(CaptionScript& source) {
    if (&source == this) return;
    // Source's column count must be read before source.ReplaceAll zeroes it; Source is left with 0
    // rows and 0 columns and sends its own reset.
    std::vector<QStringList> rows = std::move(source.FRows);
    const int cols = source.FColCount;
    source.ReplaceAll({}, 0);
    ReplaceAll(std::move(rows), cols);
}

qsizetype CaptionScript::StoredCellCount() const {
    qsizetype cells = 0;
    for (const QStringList& r : FRows)
        cells += r.capacity();
    return cells;
}

void CaptionScript::InsertLinesFrom(const CaptionScript& source, int row) {
    DropIndexes();
    const int k = source.LineCount();
    if (k <= 0) return;
    // Row is kept in 1..RowCount, so a line can never go above the header; inserting at 9 into a
    // 5-row table appends at 5.
    row = std::clamp(row, 1, std::max(FRowCount, 1));
    // Columns are widened first, so their signals come before the row signals and no inserted row
    // is wider than the table.
    if (source.ColCount() > FColCount) SetColCount(source.ColCount());
    emit rowsAboutToBeInserted(row, row + k - 1);
    // Source is const, so its lines are copied here and the copies are moved into place.
    std::vector<QStringList> lines(source.FRows.begin() + 1, source.FRows.begin() + source.FRowCount);
    FRows.insert(FRows.begin() + row, std::make_move_iterator(lines.begin()),
                 std::make_move_iterator(lines.end()));
    FRowCount += k;
    emit rowsInserted(row, row + k - 1);
}

void CaptionScript::SetChanged(bool changed) {
    if (FChanged == changed) return;
    FChanged = changed;
    emit changedFlagChanged(changed);
}

void CaptionScript::ResetUndo() {
    // The history is emptied before the flag is cleared, and the AddToUndo after it comes when the
    // flag is already clear.
    emit undoResetRequested();
    SetChanged(false);
    AddToUndo(); // records nothing: the flag is clear
}

void CaptionScript::SetCurrentCell(int col, int row) {
    const int oldCol = FCurrentCol;
    const int oldRow = FCurrentRow;
    FCurrentCol = col;
    FCurrentRow = row;
    ClampCurrent();
    // The old and new cells are compared after clamping, so a request that clamps back to the
    // current cell sends nothing.
    if (FCurrentCol != oldCol || FCurrentRow != oldRow) emit currentCellChanged(FCurrentCol, FCurrentRow);
}

void CaptionScript::ClampCurrent() {
    // The row can be 0 only when the table has no lines: with a single row, the current row
    // becomes 0.
    FCurrentRow = std::clamp(FCurrentRow, FRowCount > 1 ? 1 : 0, std::max(FRowCount - 1, 0));
    FCurrentCol = std::clamp(FCurrentCol, 0, std::max(FColCount - 1, 0));
}

bool CaptionScript::IsComment(int row) const {
    return Cell(ColCaption, row).startsWith(QLatin1String("CO:"));
}

bool CaptionScript::IsAutoStart(int row) const {
    // The caption prefix alone is not enough: Bright and Speed must both be exactly "0", so an
    // ordinary line that starts with these words stays a caption.
    return Cell(ColCaption, row).startsWith(QLatin1String("START AUTO")) &&
           Cell(ColBright, row) == QLatin1String("0") && Cell(ColSpeed, row) == QLatin1String("0");
}

bool CaptionScript::IsAutoStop(int row) const {
    return Cell(ColCaption, row).startsWith(QLatin1String("STOP AUTO")) &&
           Cell(ColBright, row) == QLatin1String("0") && Cell(ColSpeed, row) == QLatin1String("0");
}

bool CaptionScript::IsClearLine(int row) const { return Cell(ColCue, row) == QLatin1String("CLEAR"); }

bool CaptionScript::IsContinuationLine(int row) const { return Cell(ColLine, row).isEmpty(); }

void CaptionScript::CheckCaptions() {
    LogFileAdd(QStringLiteral("CheckCaptions"));
    bool anyNumbered = false;
    for (int row = 1; row < FRowCount; ++row) {
        const QString& caption = Cell(ColCaption, row);
        // Only CR LF pairs and TABs are removed; a lone CR or LF stays in the caption.
        if (caption.contains(QLatin1Char('\t')) || caption.contains(QLatin1String("\r\n"))) {
            QString cleaned = caption;
            cleaned.remove(QLatin1String("\r\n"));
            cleaned.remove(QLatin1Char('\t'));
            SetCell(ColCaption, row, cleaned);
        }
        if (Cell(ColJustification, row).isEmpty()) SetCell(ColJustification, row, QStringLiteral("Left"));
        if (Cell(ColBright, row).isEmpty()) SetCell(ColBright, row, QStringLiteral("100"));
        if (Cell(ColSpeed, row).isEmpty()) SetCell(ColSpeed, row, QStringLiteral("35"));
        if (!Cell(ColLine, row).isEmpty()) anyNumbered = true;
    }
    // Lines are numbered only when none has a number, so in a numbered script the empty Line cells
    // stay continuation lines.
    if (!anyNumbered)
        for (int row = 1; row < FRowCount; ++row) SetCell(ColLine, row, QString::number(row));
}

void CaptionScript::AddARow() {
    // The new row's index is the old row count.
    const int row = FRowCount;
    InsertRows(row, 1);
    SetCell(ColJustification, row, QStringLiteral("Left"));
    SetCell(ColBright, row, QStringLiteral("100"));
    SetCell(ColSpeed, row, QStringLiteral("35"));
}

void CaptionScript::InsertLine(int row) {
    DropIndexes();
    row = std::clamp(row, 1, std::max(FRowCount, 1));
    // A second copy of the line that was current, at Row; the original moves down.
    const QStringList copy = row < FRowCount ? FRows[static_cast<size_t>(row)] : QStringList();
    InsertRows(row, 1);
    // The row is set directly, without cellChanged, so rowChanged reports the whole row.
    FRows[static_cast<size_t>(row)] = copy;
    emit rowChanged(row);
    SetCell(ColCaption, row, QString());
    SetCell(ColJustification, row, QStringLiteral("Left"));
    if (row == 1 && FRowCount > 2) {
        // Line 1 keeps every cell of the line it pushed down (its justification included).
        FRows[1] = FRows[2];
        emit rowChanged(1);
    }
    SetCell(ColLine, row, QString());
    // Clears the Caption and every language column; CUE, Bright, Speed and Timing stay.
    for (int col = ColCaption; col < FColCount; ++col) SetCell(col, row, QString());
}

void CaptionScript::AddMarkerToCaptions(int row, const QString& marker) {
    InsertLine(row);
    // The same clamp InsertLine used, now against the grown table, so Row names the inserted line.
    row = std::clamp(row, 1, FRowCount - 1);
    // Also clears the CUE and Timing that InsertLine kept.
    for (int col = 0; col < FColCount; ++col) SetCell(col, row, QString());
    SetCell(ColCaption, row, marker);
    SetCell(ColBright, row, QStringLiteral("0"));
    SetCell(ColSpeed, row, QStringLiteral("0"));
}

void CaptionScript::AddCommentMarker(int row) {
    InsertLine(row);
    row = std::clamp(row, 1, FRowCount - 1);
    // The caption is empty after InsertLine, so the result is just "CO:".
    SetCell(ColCaption, row, QStringLiteral("CO:") + Cell(ColCaption, row));
    SetCell(ColBright, row, QStringLiteral("100"));
    SetCell(ColSpeed, row, QStringLiteral("35"));
}

bool CaptionScript::AddLanguageColumn(const QString& name) {
    // The new column is headed in row 0; the line cells of the new column stay empty.
    if (FColCount >= kMaxColumns) return false;
    const int col = FColCount;
    SetColCount(col + 1);
    SetCell(col, 0, name);
    return true;
}

void CaptionScript::SetFixedHeaders() {
    const QStringList& headers = FixedHeaders();
    // Only columns 0..6 are written; the language headers are left as they are.
    for (int col = 0; col < headers.size(); ++col) SetCell(col, 0, headers.at(col));
}

int CaptionScript::FindFirstRow(int col, const QString& text) const {
    if (col < 0 || col >= FColCount) return -1;
    auto it = FIndexes.find(col);
    if (it == FIndexes.end()) {
        QHash<QString, int> index;
        index.reserve(FRowCount);
        // Walking from the last row up, each insert overwrites a later row with an earlier one.
        // Row 0 is never indexed, and missing cells are indexed as empty text.
        for (int row = FRowCount - 1; row >= 1; --row) index.insert(Cell(col, row), row); // the first row wins
        it = FIndexes.emplace(col, std::move(index)).first;
    }
    // An index built here stays until DropIndex or DropIndexes removes it; text that no line holds
    // gives -1.
    return it->second.value(text, -1);
}
