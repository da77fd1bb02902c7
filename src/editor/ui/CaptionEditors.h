#pragma once
// The in-place cell editors of the caption grid in edit mode: one editor per kind of column
// (line number, CUE, justification, brightness, speed, and the caption editor for the timing,
// caption and language columns), laid exactly over the grid's current cell. They hold no text
// of their own: each is loaded from the script when placed and writes back through the
// script's operations (the current line, or every selected line for the bulk editors), so the
// grid repaints from the script's signals. The keys that move between lines and columns, split
// and join lines live here; what they do to the table is in CaptionEditRules.

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

#include <functional>

class CaptionScript;
class QComboBox;
class QLineEdit;
class QMenu;
class QSpinBox;
class QWidget;
class QKeyEvent;
class QPoint;
class TCaptionGrid;
class TScriptCommands;
class TUserPrompts;

class TCaptionEditors : public QObject {
    Q_OBJECT
public:
    enum class EEditor { None, LineNumber, Cue, Justification, Bright, Speed, Caption };

    // Commands: the line and cell commands of the grid's script, which Alt+Enter (a new line)
    // and Alt+Delete (the column shifted up) run as the menus do.
    TCaptionEditors(TCaptionGrid& grid, TScriptCommands& commands);

    // Hooks the window sets; each is a no-op while unset.
    // Records an undo point (called where an edit completes or a structural key acts).
    std::function<void()> AddToUndo;
    // Redraws the sign mimic for a line.
    std::function<void(int row)> ShowSign;
    // Previews one caption on the mimic with a justification (the justification editor).
    std::function<void(const QString& text, const QString& justification)> ShowCaption;
    // Whether a caption is wider than the sign in the chosen sign font.
    std::function<bool(const QString&)> IsStringTooWide;
    // Shows the grid's context menu at a global position, for the caption editor (its Paste
    // turns clipboard lines into script lines); unset: the editor's own menu always.
    std::function<void(const QPoint& globalPos)> ShowGridPopup;
    // Adds items to the caption editor's own context menu for a click at text position
    // Position (the spelling suggestions of a misspelled word); unset: nothing added.
    std::function<void(QMenu* menu, int position)> ExtendCaptionMenu;
    // Asks for a column name from the header row; unset: no renaming.
    TUserPrompts* Prompts = nullptr;
    QWidget* PromptParent = nullptr;

    // Places the editor of column Col over line Row (edit mode only).
    void CaptionGridSelectCell(int col, int row);
    // A click on the header of column Col (edit mode only).
    void CaptionGridCaptionClick(int col);
    // Runs the open editor's exit handling (its value committed, hidden, undo point). Only a
    // value the operator changed is written, so that a mere visit never changes the script;
    // CaptionExitRule commits the caption editor (and appends the trailing empty line) anyway.
    void CloseEditor(bool captionExitRule = false);
    // Hides every editor without committing (leaving edit mode).
    void HideEditors();

    EEditor OpenEditor() const { return FOpen; }
    QWidget* Editor(EEditor which) const;
    QLineEdit* CaptionEdit() const { return FCaption; }
    QLineEdit* LineNumberEdit() const { return FLineNumber; }
    QLineEdit* CueEdit() const { return FCue; }
    QComboBox* JustificationCombo() const { return FJustification; }
    QSpinBox* BrightSpin() const { return FBright; }
    QSpinBox* SpeedSpin() const { return FSpeed; }
    // The column the caption editor writes to.
    int EditedColumn() const { return FEditedCol; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CaptionScript& Script() const;
    // The line the open editor was placed on; -1 when that line is gone.
    int EditedRow() const;
    bool EditMode() const;
    EEditor EditorFor(int col) const;
    bool Excluded(EEditor editor, int row) const;
    void Place(EEditor editor, int col, int row);
    void PlaceCurrent();
    void SetChanged();
    void Undo() const;
    // Selected lines (top..bottom) and the selection's left column.
    void SelectionBounds(int& top, int& bottom, int& left) const;
    void WriteSelected(int col, const QString& text);
    // Moves the current cell; its editor opens through cell selection unless Place is false.
    void MoveTo(int col, int row, bool place = true);
    void GridTakesFocus();

    bool CaptionKeyDown(QKeyEvent* key);
    void CaptionKeyUp();
    void CaptionChange();
    void CaptionContextPopup(const QPoint& pos);
    bool FieldKeyDown(EEditor editor, QKeyEvent* key);
    bool GridKeyDown(QKeyEvent* key);
    bool CaptionWheel(int delta);

    TCaptionGrid& FGrid;
    TScriptCommands& FCommands;
    QLineEdit* FLineNumber;
    QLineEdit* FCue;
    QComboBox* FJustification;
    QSpinBox* FBright;
    QSpinBox* FSpeed;
    QLineEdit* FCaption;
    EEditor FOpen = EEditor::None;
    int FEditedCol = 6;
    // The cell the open editor was placed on, held as a persistent index so that lines inserted
    // or removed above it while it is open (a command, a load, an undo) never send its text to
    // another line.
    QPersistentModelIndex FEditedIndex;
    // Set while the program loads an editor, so its change handler ignores the load.
    bool FLoading = false;
    // Set once the operator changes the open editor's value.
    bool FEdited = false;
    // The caption editor's text as it was loaded.
    QString FCaptionLoaded;
    // Set while the program moves the current cell and places (or not) the editor itself.
    bool FMoving = false;
    bool FClosing = false;
};
