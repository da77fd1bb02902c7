#include "editor/CaptionEditRules.h"

#include "editor/ScriptCommands.h"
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

bool CommitCaptionExit(CaptionScript& script, int col, int row, const QString& text) {
    if (row >= 1 && row < script.RowCount()) script.SetCell(col, row, text);
    if (!script.Cell(col, script.RowCount() - 1).isEmpty()) {
        script.AddARow();
        return true;
    }
    return false;
}

QString SplitAtCaret(TScriptCommands& commands, int col, int row, const QString& text, int caret, bool alt) {
    CaptionScript& script = commands.Script();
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
    if (alt) {
        // The new line first (its undo point then holds the line whole), then the split.
        commands.InsertLineLeaveCol(col, row + 1);
        script.SetCell(col, row, head);
        script.SetCell(col, row + 1, tail);
    } else {
        script.SetCell(col, row, head);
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
