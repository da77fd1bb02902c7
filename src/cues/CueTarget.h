#pragma once
// TCueTarget: everything the cue inputs (Art-Net, DMX serial, OSC, remote control) ask of the
// show engine and the main window. The cue inputs decode bytes and decide *whether* something
// happens; every effect on the script, the grid, the outputs or the keyboard goes through this
// interface, on the user-interface thread, one call at a time.
//
// The show engine implements it. Who calls what:
//
//   Art-Net ArtDmx / DMX serial (cue changed, show mode, matching input selected)
//                                   -> ShowCueByNumber(act, scene, cue, useRowNumber)
//   OSC "/line" (show mode)         -> ShowCueByNumber(0, 0, cue, useRowNumber)
//   OSC "/cue" (either mode)        -> RowCount, CueCell, SelectRow(first match), GridRightArrowPress
//   OSC "/key" (either mode)        -> MainWindowKeyPress(key)
//   remote "LINE" (show mode only)  -> RowCount, LineCell, SelectRow(first match), GridRightArrowPress
//   remote "TEXT"                   -> QuickTextSend(text)
//   remote "CLEAR"                  -> ClearDisplayClick()
//   remote "LOAD" (a .lvc script)   -> LoadScriptFile(path)
//
// The session owns one TCueInputs (cues/CueInputs.h) and wires it:
//   - start-up, after the settings are read: Dmx().LoadFromSettings(settings), then Start()
//     (Art-Net listener, then OSC listener);
//   - entering show mode: EnterShowMode() (remote-control server listens); entering edit mode:
//     EnterEditMode() (it stops listening; connected clients stay, their frames are dropped
//     without ACK until show mode returns);
//   - exit: Dmx().StoreToSettings(settings) before the settings are written;
//   - MessageRaised(text) -> ShowNonBlockingMessage(mainWindow, text) (support/ui/ShowMessageBox.h);
//   - "Show DMX Control" shows the TDMXSetup dialog (cues/ui/DMXForm.h) built over Dmx().
// The engine keeps the "last DMX cue" (reset to -1 on entering show mode) and the 100 ms repeat
// guard; the cue inputs call ShowCueByNumber for every ArtDmx or DMX frame of the selected input,
// so a cue repeated in every frame must be ignored there.

#include <QString>
#include <Qt>

class TCueTarget {
public:
    virtual ~TCueTarget() = default;

    // The main window's show mode flag: true in show mode, false in edit mode.
    virtual bool IsShowMode() const = 0;

    // Cue navigation's ShowCueByNumber: ignores Cue <= 0 and a cue equal to the last DMX cue
    // (which entering show mode resets to -1); otherwise finds the line, selects it, sends it
    // through the show-next action (a Right arrow to the caption grid) and remembers Cue as the
    // last DMX cue. UseRowNumber is the DMX setup's "Use row number?" (UseListPosition): when true
    // Cue is a grid row (acted on only when Cue < row count), else the first line whose CUE cell
    // is exactly Cue in decimal. Act and Scene are passed along and not used for navigation.
    virtual void ShowCueByNumber(int act, int scene, int cue, bool useRowNumber) = 0;

    // The caption script's row count (row 0 is the title row; lines are rows 1 .. RowCount()-1).
    // Over CaptionScript: RowCount(), Cell(ColLine, row) and Cell(ColCue, row).
    virtual int RowCount() const = 0;
    // The "Line" cell (column 0) and the "CUE" cell (column 1) of Row, 1 <= Row < RowCount().
    virtual QString LineCell(int row) const = 0;
    virtual QString CueCell(int row) const = 0;
    // The first line whose Line / CUE cell is exactly Text, or -1. The default walks the
    // lines; the engine answers from an index.
    virtual int FirstRowWithLine(const QString& text) const {
        for (int row = 1; row < RowCount(); ++row)
            if (LineCell(row) == text) return row;
        return -1;
    }
    virtual int FirstRowWithCue(const QString& text) const {
        for (int row = 1; row < RowCount(); ++row)
            if (CueCell(row) == text) return row;
        return -1;
    }
    // Makes Row the caption grid's selected row (the current line).
    virtual void SelectRow(int row) = 0;
    // The caption grid receives a Right-arrow key down and key up. In show mode this is the
    // show-next action (sends the selected line, with the repeat guard and every other rule of
    // cue navigation); in edit mode it only moves the grid's cursor one column.
    virtual void GridRightArrowPress() = 0;

    // The main window receives a key down and then a key up of Key, with no character event:
    // only its key-down handling reacts, in either mode (OSC "/key"). Modifiers carries
    // Qt::KeypadModifier for the numeric keypad's keys and nothing else.
    virtual void MainWindowKeyPress(Qt::Key key, Qt::KeyboardModifiers modifiers) = 0;

    // Quick text: the box's text becomes Text, the box takes the keyboard focus and receives an
    // Enter key press, so the quick text's Enter handling sends it (in show mode) and empties it.
    virtual void QuickTextSend(const QString& text) = 0;

    // The "Clear Display" button (ClearDisplayClick).
    virtual void ClearDisplayClick() = 0;

    // Loads Path (a script file that Remote::CheckLoadPath accepted) as the caption script
    // (LoadFromFile), makes it the script's current file name and the save dialog's file name,
    // sets the window caption to "Lumivanta Captioning - " + Path and records an undo point
    // (AddToUndo). The changed flag stays clear. A file that cannot be read is reported by the
    // loader's own message, in the non-blocking box: a cue never waits for the operator.
    virtual void LoadScriptFile(const QString& path) = 0;
};
