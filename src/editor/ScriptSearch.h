#pragma once
// Find and replace over the caption script, without a window. A search visits the cells in
// reading order from the cell after the current one to the end of the script and never wraps:
// the rest of the current line first, then every later line from column 1 (the line-number
// column and the header row are never searched). Replace All works from the current cell to the
// end of its line, then on the caption and language columns of every later line.

#include <QString>

#include <functional>
#include <optional>

class CaptionScript;

namespace ScriptSearch {

struct TCell {
    int Col = 0;
    int Row = 0;
    bool operator==(const TCell&) const = default;
};

// Whether a cell matches the find dialog's text. Without MatchCase both texts are compared with
// their letters a..z in upper case (every other character must match exactly). With WholeWord
// the first occurrence must have no letter A..Z or a..z right before or after it; when it does,
// the cell does not match even if a later occurrence stands alone. An empty find text matches
// nothing.
bool FindMatches(const QString& cell, const QString& find, bool matchCase, bool wholeWord);

// Whether a cell matches the replace dialog's Find Next: the text occurs in it exactly.
bool ReplaceFindMatches(const QString& cell, const QString& find);

// The first cell after (Col, Row) in search order that Matches accepts; nothing when none does
// before the end of the script.
std::optional<TCell> FindNext(const CaptionScript& script, int col, int row,
                              const std::function<bool(const QString&)>& matches);

// Every occurrence of Find in Text replaced by Replacement, case-sensitive, each once (a
// replacement that contains the find text is not searched again). An empty Find changes nothing.
QString ReplaceEvery(const QString& text, const QString& find, const QString& replacement);

// Replace in one cell; returns whether the cell changed. The table changes through SetCell only.
bool ReplaceInCell(CaptionScript& script, int col, int row, const QString& find, const QString& replacement);

// Replace All from (Col, Row): the current line from Col to its last column, then every later
// line from the first caption column to its last column. Returns the number of cells changed.
int ReplaceAll(CaptionScript& script, int col, int row, const QString& find, const QString& replacement);

} // namespace ScriptSearch
