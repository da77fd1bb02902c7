#pragma once
// The line, cell and column commands of the script editor, over the caption script and its
// current cell, without a window. Each command takes the script through its own table
// operations in a fixed order: set the changed flag, record an undo point (so the snapshot
// holds the script as it was before the command), then change the table, then have the
// current cell selected again.
//
// Commands never show a dialog: a command that asks something takes the answer as a callback
// and one that has something to say returns it. What the commands need from the in-place
// editors and the undo history comes through the hooks below; every hook may be left unset,
// and then does nothing (the command still changes the script the same way).

#include <QString>

#include <functional>
#include <optional>

class CaptionScript;

class TScriptCommands {
public:
    // The in-place editors, for HideEditors.
    enum TEditor : unsigned {
        EdLineNumber = 1u << 0,
        EdCue = 1u << 1,
        EdJustification = 1u << 2,
        EdBright = 1u << 3,
        EdSpeed = 1u << 4,
        EdCaption = 1u << 5,
        EdAll = (1u << 6) - 1,
    };

    // What the caption editor holds when it is open: the column it edits, its text and caret.
    struct TCaptionEditorState {
        int Col = 0;
        QString Text;
        int Caret = 0;
    };

    // The questions and messages of the commands, word for word.
    static QString RenumberQuestion() {
        return QStringLiteral("Are you sure you want to renumber the script?");
    }
    static QString AddLanguageTitle() { return QStringLiteral("Add an output language"); }
    static QString AddLanguagePrompt() { return QStringLiteral("Please enter the name of the new language"); }
    static QString DeleteColumnQuestion() { return QStringLiteral("Really delete entire column?"); }
    static QString FixedColumnMessage() {
        return QStringLiteral("The Line, CUE, Justification, Bright, Speed, Timing and Caption columns "
                              "cannot be deleted; only a language column can.");
    }
    static QChar ItalicToggle() { return QChar(0x1F); }

    explicit TScriptCommands(CaptionScript& script) : FScript(script) {}

    CaptionScript& Script() { return FScript; }

    // Hooks (all optional).
    // Records an undo point (the undo history snapshots the script while the changed flag is set).
    std::function<void()> AddToUndo;
    // Hides the given in-place editors (a mask of TEditor) without committing them: an editor
    // writes through to its cell as it is typed in, so the cell already holds its text.
    std::function<void(unsigned editors)> HideEditors;
    // Hides the caption editor when it has the focus.
    std::function<void()> HideFocusedCaptionEditor;
    // The grid takes the focus: an open caption editor commits its text, hides and records an
    // undo point (its exit handling).
    std::function<void()> CommitCaptionEditor;
    // The caption editor's state while it is open; nothing when it is closed.
    std::function<std::optional<TCaptionEditorState>()> CaptionEditorState;
    // Runs cell selection for (Col, Row) again, after the script's current cell has been set
    // there: the grid follows and the column's editor is placed anew.
    std::function<void(int col, int row)> SelectCell;
    // Opens the caption editor on (Col, Row) with the focus and the caret at Caret.
    std::function<void(int col, int row, int caret)> ShowCaptionEditor;

    // Insert Line at the current line: a new line before it that keeps its CUE, Bright, Speed
    // and Timing, with empty Line and caption cells (InsertLine1Click).
    void InsertLine();
    // A new line at ARow copying line ARow - 1, with empty Line and caption/language cells but
    // for column Col (Alt+Enter in the caption editor). ARow is kept within 2..RowCount.
    void InsertLineLeaveCol(int col, int row);
    // Delete Line: the current line goes, the lines below move up. The last line deleted leaves
    // one fresh empty line (Justification "Left", Bright "100", Speed "35").
    void DeleteLine();
    // Break Line: splits the caption at the caption editor's caret; the text after the caret
    // goes to a new line below. On the last line a line is appended first.
    void BreakLine();
    // Insert Cell / DeleteCell: shift the cells of caption or language column Col down (or up)
    // from Row, the number of lines unchanged. False (nothing changed but the changed flag and
    // the undo point) for any other column.
    bool InsertCell(int col, int row);
    bool DeleteCell(int col, int row);
    // Go to Top / Go to bottom.
    void GotoTop();
    void Gotobottom();
    // Auto number lines: every line's Line cell becomes its row number. Confirm, when given, is
    // asked first; false stops the command. Returns whether the lines were numbered.
    bool Autonumberlines(const std::function<bool()>& confirm = {});
    // Insert Italic Toggle at the caption editor's caret (with the editor closed: at the start of
    // the current caption or language cell, after "CO:" on a comment line). False when the
    // current cell has no caption editor.
    bool InsertItalicToggle();
    // Comment and automatic-run markers on the current line.
    void AddCommentMarker();
    bool RemoveCommentMarker();
    void AddAutoOutputStart() { AddMarker(QStringLiteral("START AUTO")); }
    void AddAutoOutputStop() { AddMarker(QStringLiteral("STOP AUTO")); }
    void AddMarker(const QString& marker);
    bool RemoveAutoMarker();
    // Add Language Column: below the column limit, AskName is asked for the name (nothing on
    // Cancel). Returns whether a column was added.
    bool AddLanguageColumn(const std::function<std::optional<QString>()>& askName);
    // Delete Column: the column at the selection's left edge. A fixed column is refused before
    // anything is asked (the caller shows FixedColumnMessage()); otherwise Confirm decides.
    enum class TDeleteColumn { Deleted, Refused, Cancelled };
    TDeleteColumn DeleteColumn(int col, const std::function<bool()>& confirm);
    // Find next overlength line: the first line after the current one whose caption TooWide
    // says is wider than the sign becomes current. Returns its row, or -1 (nothing moves).
    int FindNextOverlengthLine(const std::function<bool(const QString&)>& tooWide);

private:
    void Touch(); // changed flag, then undo point
    void Undo() {
        if (AddToUndo) AddToUndo();
    }
    void Hide(unsigned editors) {
        if (HideEditors) HideEditors(editors);
    }
    void Select(int col, int row);
    void KeepOneLine();
    // The caption editor's state, or that of a freshly placed one on the current cell.
    std::optional<TCaptionEditorState> EditorOrFresh() const;

    CaptionScript& FScript;
};
