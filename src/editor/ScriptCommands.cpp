#include "editor/ScriptCommands.h"

#include "script/CaptionScript.h"

#include <algorithm>

namespace {
using S = CaptionScript;
const QString kComment = QStringLiteral("CO:");
} // namespace

void TScriptCommands::Touch() {
    FScript.SetChanged(true);
    Undo();
}

void TScriptCommands::Select(int col, int row) {
    FScript.SetCurrentCell(col, row);
    if (SelectCell) SelectCell(FScript.CurrentCol(), FScript.CurrentRow());
}

void TScriptCommands::KeepOneLine() {
    // The script always keeps at least one line under its header.
    if (FScript.RowCount() < 2) FScript.AddARow();
}

std::optional<TScriptCommands::TCaptionEditorState> TScriptCommands::EditorOrFresh() const {
    if (CaptionEditorState)
        if (std::optional<TCaptionEditorState> open = CaptionEditorState()) {
            open->Caret = std::clamp(open->Caret, 0, int(open->Text.size()));
            return open;
        }
    // No caption editor open: the cell as a freshly placed editor would hold it, the caret at
    // the start (after the marker on a comment line).
    const int col = FScript.CurrentCol();
    const int row = FScript.CurrentRow();
    if (col < S::ColCaption || row < 1) return std::nullopt;
    TCaptionEditorState fresh;
    fresh.Col = col;
    fresh.Text = FScript.Cell(col, row);
    fresh.Caret = col == S::ColCaption && FScript.IsComment(row) ? int(kComment.size()) : 0;
    return fresh;
}

void TScriptCommands::InsertLine() {
    Touch();
    Hide(EdAll);
    const int row = std::max(FScript.CurrentRow(), 1);
    const int col = FScript.CurrentCol();
    FScript.InsertLine(row);
    Select(col, row);
}

void TScriptCommands::InsertLineLeaveCol(int col, int row) {
    Touch();
    Hide(EdAll);
    KeepOneLine();
    row = std::clamp(row, 2, FScript.RowCount());
    // A copy of the line above, at Row; the lines from Row on move down.
    FScript.InsertRows(row, 1);
    for (int c = 0; c < FScript.ColCount(); ++c)
        FScript.SetCell(c, row, FScript.Cell(c, row - 1));
    FScript.SetCell(S::ColCaption, row, QString());
    FScript.SetCell(S::ColLine, row, QString());
    for (int c = S::ColCaption; c < FScript.ColCount(); ++c)
        if (c != col) FScript.SetCell(c, row, QString());
    Select(FScript.CurrentCol(), row);
}

void TScriptCommands::DeleteLine() {
    Touch();
    Hide(EdCaption | EdBright | EdJustification | EdSpeed);
    const int row = FScript.CurrentRow();
    const int col = FScript.CurrentCol();
    if (row >= 1) FScript.DeleteRows(row, 1);
    KeepOneLine();
    Select(col, std::min(row, FScript.RowCount() - 1));
}

void TScriptCommands::BreakLine() {
    Touch();
    // Taken before the grid takes the focus: the editor's exit handling writes the same text to
    // its cell, so the split below works on what the operator sees.
    std::optional<TCaptionEditorState> state = EditorOrFresh();
    if (CommitCaptionEditor) CommitCaptionEditor();
    Hide(EdCaption);
    const int row = FScript.CurrentRow();
    if (row < 1) return;
    if (!state || state->Col < S::ColCaption) {
        // The caption editor was on the timing column, or the current cell has no caption
        // editor: split the Caption cell as a freshly opened editor would hold it.
        state = TCaptionEditorState{S::ColCaption, FScript.Cell(S::ColCaption, row),
                                    FScript.IsComment(row) ? int(kComment.size()) : 0};
    }
    const QString head = state->Text.left(state->Caret);
    const QString tail = state->Text.mid(state->Caret);
    // On the last line there is no line to insert before: a fresh one is appended first.
    if (row == FScript.RowCount() - 1) FScript.AddARow();
    FScript.InsertLine(row + 1);
    FScript.SetCell(state->Col, row, head);
    FScript.SetCell(state->Col, row + 1, tail);
    Select(state->Col, row);
}

bool TScriptCommands::InsertCell(int col, int row) {
    Touch();
    const int last = FScript.RowCount() - 1;
    if (col < S::ColCaption || col >= FScript.ColCount() || row < 1 || row > last) return false;
    Hide(EdAll);
    for (int r = last; r > row; --r)
        FScript.SetCell(col, r, FScript.Cell(col, r - 1));
    FScript.SetCell(col, row, QString());
    Select(FScript.CurrentCol(), FScript.CurrentRow());
    return true;
}

bool TScriptCommands::DeleteCell(int col, int row) {
    Touch();
    const int last = FScript.RowCount() - 1;
    if (col < S::ColCaption || col >= FScript.ColCount() || row < 1 || row > last) return false;
    Hide(EdAll);
    for (int r = row; r < last; ++r)
        FScript.SetCell(col, r, FScript.Cell(col, r + 1));
    FScript.SetCell(col, last, QString());
    Select(FScript.CurrentCol(), FScript.CurrentRow());
    return true;
}

void TScriptCommands::GotoTop() {
    Hide(EdAll);
    Select(FScript.CurrentCol(), 1);
}

void TScriptCommands::Gotobottom() {
    Hide(EdAll);
    Select(FScript.CurrentCol(), FScript.RowCount() - 1);
}

bool TScriptCommands::Autonumberlines(const std::function<bool()>& confirm) {
    Touch();
    if (confirm && !confirm()) return false;
    Hide(EdLineNumber);
    for (int row = 1; row < FScript.RowCount(); ++row)
        FScript.SetCell(S::ColLine, row, QString::number(row));
    return true;
}

bool TScriptCommands::InsertItalicToggle() {
    Touch();
    const std::optional<TCaptionEditorState> state = EditorOrFresh();
    const int row = FScript.CurrentRow();
    if (!state || state->Col < S::ColTiming || row < 1) return false;
    QString text = state->Text;
    text.insert(state->Caret, ItalicToggle());
    // Committed as the caption editor's exit does: the cell written, the editor hidden, a
    // fresh last line when the last line's cell is no longer empty, an undo point.
    Hide(EdCaption);
    FScript.SetCell(state->Col, row, text);
    const int last = FScript.RowCount() - 1;
    if (!FScript.Cell(state->Col, last).isEmpty()) FScript.AddARow();
    Undo();
    // The editor opens again with the caret after the toggle.
    if (ShowCaptionEditor) ShowCaptionEditor(state->Col, row, state->Caret + 1);
    return true;
}

void TScriptCommands::AddCommentMarker() {
    Touch();
    if (HideFocusedCaptionEditor) HideFocusedCaptionEditor();
    const int row = std::max(FScript.CurrentRow(), 1);
    const int col = FScript.CurrentCol();
    FScript.AddCommentMarker(row);
    Select(col, row);
}

bool TScriptCommands::RemoveCommentMarker() {
    Touch();
    const int row = FScript.CurrentRow();
    const QString& caption = FScript.Cell(S::ColCaption, row);
    if (row < 1 || !caption.startsWith(kComment)) return false;
    if (HideFocusedCaptionEditor) HideFocusedCaptionEditor();
    FScript.SetCell(S::ColCaption, row, caption.mid(kComment.size()));
    Select(FScript.CurrentCol(), row);
    return true;
}

void TScriptCommands::AddMarker(const QString& marker) {
    Touch();
    if (HideFocusedCaptionEditor) HideFocusedCaptionEditor();
    const int row = std::max(FScript.CurrentRow(), 1);
    const int col = FScript.CurrentCol();
    FScript.AddMarkerToCaptions(row, marker);
    Select(col, row);
}

bool TScriptCommands::RemoveAutoMarker() {
    Touch();
    const int row = FScript.CurrentRow();
    if (row < 1 || !(FScript.IsAutoStart(row) || FScript.IsAutoStop(row))) return false;
    const int col = FScript.CurrentCol();
    Hide(EdAll);
    FScript.DeleteRows(row, 1);
    KeepOneLine();
    Select(col, std::min(row, FScript.RowCount() - 1));
    return true;
}

bool TScriptCommands::AddLanguageColumn(const std::function<std::optional<QString>()>& askName) {
    Touch();
    if (FScript.ColCount() >= S::kMaxColumns || !askName) return false;
    const std::optional<QString> name = askName();
    if (!name) return false;
    return FScript.AddLanguageColumn(*name);
}

TScriptCommands::TDeleteColumn TScriptCommands::DeleteColumn(int col, const std::function<bool()>& confirm) {
    // The fixed columns carry the script's layout: every reader and the show find their
    // values by position.
    if (col >= 0 && col < S::kFixedColumns) return TDeleteColumn::Refused;
    if (col < 0 || col >= FScript.ColCount()) return TDeleteColumn::Cancelled;
    if (confirm && !confirm()) return TDeleteColumn::Cancelled;
    // A deleted column is a change like any other: it marks the script changed and can be
    // undone.
    Touch();
    Hide(EdAll);
    const int row = FScript.CurrentRow();
    const int current = FScript.CurrentCol();
    FScript.DeleteColumn(col);
    Select(std::min(current, FScript.ColCount() - 1), row);
    return TDeleteColumn::Deleted;
}

int TScriptCommands::FindNextOverlengthLine(const std::function<bool(const QString&)>& tooWide) {
    if (!tooWide) return -1;
    for (int row = std::max(FScript.CurrentRow(), 0) + 1; row < FScript.RowCount(); ++row)
        if (tooWide(FScript.Cell(S::ColCaption, row))) {
            Select(FScript.CurrentCol(), row);
            return row;
        }
    return -1;
}
