#pragma once
// One spell check run over the caption script, without a window: the first caption column
// ("Caption") of every line from a first line to the last one (or of one line, for "Spell
// Check Line"), word by word. The run stops at each misspelled word with a question; the check
// dialog answers it (Ignore, Ignore All, Add, Change, Change All, Cancel) and the run goes on
// to the next word, so the dialog can stay non-modal while the operator works in the grid.
//
// The run reads the cell again at every step, so an edit the operator makes while the dialog
// is open is checked as it stands. Every correction goes through the script: before the first
// correction of a line the changed flag is set and an undo point recorded, so one Undo restores
// the line as it was before the check. Change All replaces the word (case-sensitive) in the
// caption of every line from the questioned one to the last, after an undo point of its own.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CaptionScript;
class TSpellChecker;

class TSpellCheckRun {
public:
    struct TQuestion {
        int Row = 0;
        int Start = 0; // in the caption text
        int Length = 0;
        QString Word;
        QStringList Suggestions;
        QString Text; // the caption as it was when the word was questioned
    };

    // Checks lines FirstRow..LastRow; LastRow -1: to the last line of the script as it is at
    // each step.
    TSpellCheckRun(CaptionScript& script, TSpellChecker& checker, int firstRow, int lastRow = -1);

    // The word prompt: called with the line of every questioned word, before the question is
    // shown (the grid makes that line current, in the first caption column).
    std::function<void(int row)> WordPrompt;
    // Called before the run changes a caption (an open caption editor commits its typing first).
    std::function<void()> BeforeChange;

    // Finds the first question. Returns false when there is nothing to ask (the run has ended).
    bool Start();
    const std::optional<TQuestion>& Question() const { return FQuestion; }
    bool Finished() const { return !FQuestion.has_value(); }
    bool Cancelled() const { return FCancelled; }
    // The lines whose caption the run changed, in the order of their first change.
    const QList<int>& CorrectedRows() const { return FCorrected; }

    // The answers; each goes on to the next question (or ends the run).
    void Ignore();
    void IgnoreAll();
    void Add();
    void Change(const QString& replacement);
    void ChangeAll(const QString& replacement);
    void Cancel();

private:
    int LastRow() const;
    void Advance();
    // Changed flag and undo point before a line's first correction.
    void MarkLine(int row);
    void Changing();

    CaptionScript& FScript;
    TSpellChecker& FChecker;
    int FFirstRow;
    int FLastRow;
    int FRow;
    int FPos = 0;
    int FUndoRow = -1;
    bool FCancelled = false;
    std::optional<TQuestion> FQuestion;
    QList<int> FCorrected;
};
