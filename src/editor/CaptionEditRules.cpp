#include "editor/CaptionEditRules.h"

#include "script/CaptionScript.h"

#include <algorithm>

namespace CaptionEditRules {

QString BrightText(int fieldValue) {
    return QString::number(std::clamp(fieldValue, 0, kMaxBright));
}

QString SpeedText(int fieldValue) {
    return QString::number(std::clamp(fieldValue, 1, kMaxSpeed));
}

int SpinFieldValue(const QString& cell) {
    bool ok = false;
    const int v = cell.trimmed().toInt(&ok);
    if (!ok) return kSpinFieldMax;
    return std::clamp(v, 0, kSpinFieldMax);
}

QString EditorTextFromCell(const QString& cell) {
    QString t = cell;
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.remove(QLatin1Char('\r'));
    return t;
}

QString PrependTail(const QString& tail, const QString& next) {
    if (tail.isEmpty()) return next;
    const bool blank =
        !tail.endsWith(QLatin1Char(' ')) && !next.isEmpty() && !next.startsWith(QLatin1Char(' '));
    return blank ? tail + QLatin1Char(' ') + next : tail + next;
}

void InsertLineLeaveCol(CaptionScript& script, int keepCol, int row) {
    if (row < 2) row = 2;
    if (row > script.RowCount()) row = script.RowCount();
    script.InsertRows(row, 1);
    for (int col = 0; col < script.ColCount(); ++col)
        script.SetCell(col, row, script.Cell(col, row - 1));
    script.SetCell(CaptionScript::ColLine, row, QString());
    for (int col = CaptionScript::ColCaption; col < script.ColCount(); ++col)
        if (col != keepCol) script.SetCell(col, row, QString());
}

bool DeleteCell(CaptionScript& script, int col, int row) {
    if (col < CaptionScript::ColCaption || col >= script.ColCount() || row < 1 || row >= script.RowCount())
        return false;
    const int last = script.RowCount() - 1;
    for (int r = row; r < last; ++r)
        script.SetCell(col, r, script.Cell(col, r + 1));
    script.SetCell(col, last, QString());
    return true;
}

bool CommitCaptionExit(CaptionScript& script, int col, int row, const QString& text) {
    if (row >= 1 && row < script.RowCount()) script.SetCell(col, row, text);
    if (!script.Cell(col, script.RowCount() - 1).isEmpty()) {
        script.AddARow();
        return true;
    }
    return false;
}

QString SplitAtCaret(CaptionScript& script, int col, int row, const QString& text, int caret, bool alt) {
    if (row < 1 || row >= script.RowCount()) return text;
    caret = std::clamp(caret, 0, static_cast<int>(text.size()));
    const QString head = text.left(caret);
    const QString tail = text.mid(caret);
    if (row + 1 < script.RowCount() && script.IsComment(row + 1)) {
        // A new line between this one and the comment below holds the tail.
        script.InsertLine(row + 1);
        script.SetCell(col, row, head);
        script.SetCell(col, row + 1, tail);
        return head;
    }
    if (row == script.RowCount() - 1) {
        // Still the last line (its cell was empty, so the exit appended nothing): a copy of it
        // follows, so the tail has a line to go to.
        const int copy = script.RowCount();
        script.InsertRows(copy, 1);
        for (int c = 0; c < script.ColCount(); ++c)
            script.SetCell(c, copy, script.Cell(c, row));
    }
    script.SetCell(col, row, head);
    if (alt) {
        InsertLineLeaveCol(script, col, row + 1);
        script.SetCell(col, row + 1, tail);
    } else {
        script.SetCell(col, row + 1, PrependTail(tail, script.Cell(col, row + 1)));
    }
    return head;
}

QString JoinNextLine(CaptionScript& script, int col, int row, const QString& text) {
    if (row < 1 || row >= script.RowCount() - 1) return text;
    const QString joined = text + script.Cell(CaptionScript::ColCaption, row + 1);
    script.SetCell(col, row, joined);
    script.DeleteRows(row + 1, 1);
    return joined;
}

} // namespace CaptionEditRules
