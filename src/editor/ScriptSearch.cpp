/*
 * Text matching and replacement for the find and replace dialogs. FindMatches and
 * ReplaceFindMatches are predicates that a caller hands to FindNext, which walks cells in reading
 * order and stops at the first one accepted. ReplaceAll walks a similar order but changes every
 * cell through ReplaceInCell, which relies on ReplaceEvery so that a cell is written only when its
 * text actually differs.
 */
#include "editor/ScriptSearch.h"

#include "script/CaptionScript.h"

namespace ScriptSearch {

namespace {

bool IsAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Upper case for a..z only: other letters keep their case, so they must match exactly.
QString AsciiUpper(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z') c = QChar(u - (u'a' - u'A'));
    }
    return out;
}

} // namespace

bool FindMatches(const QString& cell, const QString& find, bool matchCase, bool wholeWord) {
    if (find.isEmpty()) return false;
    // Both sides are folded the same way, so a find text "ok" meets "OK" in the cell; a letter
    // such as é keeps its case and only matches itself.
    const QString hay = matchCase ? cell : AsciiUpper(cell);
    const QString needle = matchCase ? find : AsciiUpper(find);
    const qsizetype at = hay.indexOf(needle, 0, Qt::CaseSensitive);
    if (at < 0) return false;
    if (!wholeWord) return true;
    const qsizetype end = at + needle.size();
    // Only ASCII letters count as word characters here: in "cat2" the find text "cat" is bounded,
    // since a digit follows it.
    const bool boundedBefore = at == 0 || !IsAsciiLetter(hay.at(at - 1));
    const bool boundedAfter = end >= hay.size() || !IsAsciiLetter(hay.at(end));
    return boundedBefore && boundedAfter;
}

bool ReplaceFindMatches(const QString& cell, const QString& find) {
    return !find.isEmpty() && cell.contains(find, Qt::CaseSensitive);
}

std::optional<TCell> FindNext(const CaptionScript& script, int col, int row,
                              const std::function<bool(const QString&)>& matches) {
    const int cols = script.ColCount();
    const int rows = script.RowCount();
    int c = col + 1;
    int r = std::max(row, 1);
    if (c >= cols) {
        c = 1;
        ++r;
    }
    c = std::max(c, 1);
    for (; r < rows; ++r, c = 1)
        for (; c < cols; ++c)
            if (matches(script.Cell(c, r))) return TCell{c, r};
    return std::nullopt;
}

QString ReplaceEvery(const QString& text, const QString& find, const QString& replacement) {
    if (find.isEmpty()) return text;
    QString out = text;
    return out.replace(find, replacement, Qt::CaseSensitive);
}

bool ReplaceInCell(CaptionScript& script, int col, int row, const QString& find, const QString& replacement) {
    const QString& cell = script.Cell(col, row);
    const QString changed = ReplaceEvery(cell, find, replacement);
    if (changed == cell) return false;
    script.SetCell(col, row, changed);
    return true;
}

int ReplaceAll(CaptionScript& script, int col, int row, const QString& find, const QString& replacement) {
    if (find.isEmpty() || row < 1) return 0;
    int changed = 0;
    const int cols = script.ColCount();
    for (int c = std::max(col, 0); c < cols; ++c)
        changed += ReplaceInCell(script, c, row, find, replacement) ? 1 : 0;
    for (int r = row + 1; r < script.RowCount(); ++r)
        for (int c = CaptionScript::ColCaption; c < cols; ++c)
            changed += ReplaceInCell(script, c, r, find, replacement) ? 1 : 0;
    return changed;
}

} // namespace ScriptSearch
