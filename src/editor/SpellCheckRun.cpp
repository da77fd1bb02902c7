/*
 * Drives a spell check question by question. Advance scans captions from FRow at offset FPos and
 * stores the first misspelling at or after that offset as FQuestion. Each answer moves FPos past
 * the handled word and calls Advance again, and the run ends when Advance finds nothing and leaves
 * FQuestion empty. FUndoRow remembers the line whose undo point was recorded last, so repeated
 * corrections on one line share a single point.
 */
#include "editor/SpellCheckRun.h"

#include "editor/ScriptSearch.h"
#include "editor/SpellChecker.h"
#include "script/CaptionScript.h"

TSpellCheckRun::TSpellCheckRun(CaptionScript& script, TSpellChecker& checker, int firstRow, int lastRow)
    : FScript(script), FChecker(checker), FFirstRow(std::max(firstRow, 1)), FLastRow(lastRow),
      FRow(FFirstRow) {
}

int TSpellCheckRun::LastRow() const {
    const int last = FScript.RowCount() - 1;
    // This is read again at each step, so lines appended or deleted during the run move the end;
    // an explicit LastRow is capped at the current last line.
    return FLastRow < 0 ? last : std::min(FLastRow, last);
}

bool TSpellCheckRun::Start() {
    FRow = FFirstRow;
    FPos = 0;
    FCancelled = false;
    Advance();
    return !Finished();
}

void TSpellCheckRun::Advance() {
    FQuestion.reset();
    if (FCancelled) return;
    for (; FRow <= LastRow(); ++FRow, FPos = 0) {
        const QString& text = FScript.Cell(CaptionScript::ColCaption, FRow);
        for (const TSpellChecker::TWord& w : FChecker.Misspellings(text)) {
            // Words before FPos were already answered on this line: after a word at 4 of length 5
            // is ignored, FPos is 9, and a word at 2 is skipped.
            if (w.Start < FPos) continue;
            FQuestion = TQuestion{FRow, w.Start, w.Length, w.Text, FChecker.Suggestions(w.Text), text};
            if (WordPrompt) WordPrompt(FRow);
            return;
        }
    }
}

void TSpellCheckRun::Changing() {
    if (BeforeChange) BeforeChange();
}

void TSpellCheckRun::MarkLine(int row) {
    if (FUndoRow == row) return;
    FUndoRow = row;
    FScript.SetChanged(true);
    FScript.AddToUndo();
}

void TSpellCheckRun::Ignore() {
    if (!FQuestion) return;
    FPos = FQuestion->Start + FQuestion->Length;
    Advance();
}

void TSpellCheckRun::IgnoreAll() {
    if (!FQuestion) return;
    FChecker.IgnoreAll(FQuestion->Word);
    FPos = FQuestion->Start + FQuestion->Length;
    Advance();
}

void TSpellCheckRun::Add() {
    if (!FQuestion) return;
    FChecker.AddToPersonal(FQuestion->Word);
    FPos = FQuestion->Start + FQuestion->Length;
    Advance();
}

void TSpellCheckRun::Change(const QString& replacement) {
    if (!FQuestion) return;
    const TQuestion q = *FQuestion;
    const QString text = FScript.Cell(CaptionScript::ColCaption, q.Row);
    if (text.mid(q.Start, q.Length) != q.Word) {
        // The caption was edited while the question was open: check it again from there.
        FPos = q.Start;
        Advance();
        return;
    }
    Changing();
    MarkLine(q.Row);
    FScript.SetCell(CaptionScript::ColCaption, q.Row,
                    text.left(q.Start) + replacement + text.mid(q.Start + q.Length));
    if (!FCorrected.contains(q.Row)) FCorrected << q.Row;
    // FPos lands after the replacement: replacing 3 characters at 10 with 6 characters resumes at
    // 16, so the inserted word is not questioned again.
    FPos = q.Start + static_cast<int>(replacement.size());
    Advance();
}

void TSpellCheckRun::ChangeAll(const QString& replacement) {
    if (!FQuestion) return;
    const TQuestion q = *FQuestion;
    if (q.Word.isEmpty()) return;
    const bool inPlace = FScript.Cell(CaptionScript::ColCaption, q.Row).mid(q.Start, q.Length) == q.Word;
    Changing();
    FScript.SetChanged(true);
    FScript.AddToUndo();
    FUndoRow = q.Row;
    for (int row = q.Row; row < FScript.RowCount(); ++row)
        if (ScriptSearch::ReplaceInCell(FScript, CaptionScript::ColCaption, row, q.Word, replacement) &&
            !FCorrected.contains(row))
            FCorrected << row;
    // When the questioned word had already been edited away, this line is scanned again from the
    // word's old start.
    FPos = inPlace ? q.Start + static_cast<int>(replacement.size()) : q.Start;
    Advance();
}

void TSpellCheckRun::Cancel() {
    FCancelled = true;
    FQuestion.reset();
}
