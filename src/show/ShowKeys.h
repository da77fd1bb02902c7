#pragma once
// The main window's key table. The window sees every key before the focused control (key
// preview); this decides what a key does, from the key, its modifiers and the situation, so
// the rule can be tested without a window. The window then carries the action out.

#include <Qt>

enum class TShowKeyAction {
    PassOn,         // not ours: the key goes on to the focused control
    ShowNext,       // Right arrow (and S): the show-next action
    PageUp,         // select the row one screenful up, then the key goes on
    PageDown,       // select the row one screenful down, then the key goes on
    Discard,        // End with "Disable End key in Show Mode" checked: the key is dropped
    QuickClear,     // B
    ClearDisplay,   // C
    EnterEditMode,  // E
    GotoLine,       // G
    NewLine,        // N
    FocusQuickText, // Q
    PostTwoGraves,  // Alt+2: two presses of the grave-accent key, the Alt+2 itself dropped
    PostOneGrave,   // Alt with the grave-accent key: one press, the combination dropped
};

struct TKeySituation {
    bool ShowMode = false;
    bool GridFocused = false;
    bool QuickTextFocused = false;
    bool DisableEndKeyInShowMode = false;
};

// Key: a Qt::Key value; letters are compared in upper case (Qt reports letters as upper-case
// key codes whatever the Shift state). The letter keys act only without Ctrl and Alt, so that
// Ctrl+E stays "Emergency Screen".
TShowKeyAction FormKeyDownAction(int key, Qt::KeyboardModifiers modifiers, const TKeySituation& situation);

// Page Up / Page Down in show mode: the row one screenful away from Current, kept within
// 1..LastRow (rows counted as in the script, row 0 being the header).
int PageTargetRow(int current, int visibleRows, int lastRow, bool up);
