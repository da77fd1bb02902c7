#pragma once
// Where the two text relays type: the quick-text box of the main window, as if the characters
// came from the keyboard. The main window fills these in; tests use a plain model of the box.

#include <QChar>

#include <functional>

struct TRelayTarget {
    // The main window's key preview (its show-mode letter keys). The relays switch it off while
    // they type, so that relayed letters never act as show commands, and on again afterwards.
    std::function<void(bool on)> SetKeyPreview;
    // Puts the quick-text box's caret at the end of its text.
    std::function<void()> MoveCaretToEnd;
    // One typed character: printable characters extend the line (an overflowing line is sent),
    // backspace (0x08) deletes the character before the caret, a typed CR is discarded.
    std::function<void(QChar ch)> TypeCharacter;
    // The quick-text box's key handling for key code Key: 13 is Enter (the line is sent in show
    // mode and the box empties), 39 hands the keyboard to the caption grid; others do nothing.
    std::function<void(int key)> QuickTextKeyDown;
};
