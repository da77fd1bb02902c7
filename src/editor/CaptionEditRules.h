#pragma once
// What the in-place cell editors do to the script, without a window: the value rules of the
// brightness and speed fields, the caption editor's exit, its Enter split and its Delete join.
// The line and cell commands those keys share with the menus (Alt+Enter's new line, Alt+Delete's
// column shift) are TScriptCommands'. The editor widgets only call these; they keep no text of
// their own.

#include <QString>

class CaptionScript;
class TScriptCommands;

namespace CaptionEditRules {

// The brightness field accepts 0..9999 and stores at most 100; the speed field accepts 1..9999
// and stores at most 64 (at least 1).
constexpr int kSpinFieldMax = 9999;
constexpr int kMaxBright = 100;
constexpr int kMaxSpeed = 64;
QString BrightText(int fieldValue);
QString SpeedText(int fieldValue);
// The value a spin field shows for a cell: its number, or the field's maximum when the cell is
// empty or not a number.
int SpinFieldValue(const QString& cell);

// The caption editor's text for a cell: every LF shown as a blank, every CR dropped.
QString EditorTextFromCell(const QString& cell);

// Text moved in front of the next line's cell by Enter: one blank between them when the moved
// text does not end in a blank, the next text is not empty and does not begin with a blank;
// an empty moved text leaves the next text as it is.
QString PrependTail(const QString& tail, const QString& next);

// The caption editor's exit: Text goes to column Col of line Row, then a fresh line is appended
// when the last line's cell in that column is not empty, so the script always ends with a line
// that is empty there. Returns whether a line was appended.
bool CommitCaptionExit(CaptionScript& script, int col, int row, const QString& text);

// Enter in the caption editor, after its exit (CommitCaptionExit) has run: splits Text at Caret
// on line Row, column Col. Alt puts the tail on a new line of its own; without Alt the tail goes
// in front of the next line's cell (the new line is the InsertLineLeaveCol command of Commands,
// which works on the script it was made for). A comment line below always gets a new line in
// between. An empty last line is first followed by a copy of itself. Returns the editor's new
// text (the head). The current line does not change.
QString SplitAtCaret(TScriptCommands& commands, int col, int row, const QString& text, int caret, bool alt);

// Delete at the end of the caption editor's text on line Row (not the last line): the next
// line's first caption cell is appended to Text, written to column Col of line Row, and the
// next line is removed with all its cells. Returns the joined text; Text unchanged (and nothing
// done) on the last line.
QString JoinNextLine(CaptionScript& script, int col, int row, const QString& text);

} // namespace CaptionEditRules
