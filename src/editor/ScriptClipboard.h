#pragma once
// Caption lines as clipboard text, and back. The text holds one script line per text line:
// only the line's Caption cell, each followed by CR LF (the last one too); no other columns,
// no header. The text passes through Windows-1252 both ways, as the script file does, so
// characters outside it arrive as their best fit or "?".
//
// The Edit menu and the grid's context menu decide what is selected and who has the focus;
// these functions do the table side without a widget.

#include <QString>

class CaptionScript;

namespace ScriptClipboard {

// The clipboard text of lines Top..Bottom (script rows, inclusive).
QString CopyText(const CaptionScript& script, int top, int bottom);

// Removes lines Top..Bottom (Cut and Delete): Count times the line at Top. A script is never
// left without a line: removing every line leaves one empty line (Justification "Left",
// Bright "100", Speed "35").
void RemoveLines(CaptionScript& script, int top, int bottom);

// The number of CR LF pairs in Text: the lines a paste inserts.
int LineCount(const QString& text);

// Inserts the CR LF terminated lines of Text at Row (Row and the lines below move down) and
// returns how many were inserted; text after the last CR LF is not pasted. Each new line gets
// its Caption from the text; its Justification, Bright and Speed are "Left", "100", "35" on
// lines 1 and 2 and copied from the line above on later lines; its other cells stay empty.
int PasteLines(CaptionScript& script, int row, const QString& text);

} // namespace ScriptClipboard
