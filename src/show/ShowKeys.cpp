/*
 * Turns a key press into an action for the main window from the key, its modifiers and the focus
 * situation, and works out the Page Up/Down target row.
 */
#include "show/ShowKeys.h"

#include <algorithm>

TShowKeyAction FormKeyDownAction(int key, Qt::KeyboardModifiers modifiers, const TKeySituation& s) {
    // Shift is masked out, so a shifted letter still counts as unmodified.
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Alt combinations for the grave accent act in both modes.
    if (mods == Qt::AltModifier) {
        if (key == Qt::Key_2) return TShowKeyAction::PostTwoGraves;
        if (key == Qt::Key_QuoteLeft) return TShowKeyAction::PostOneGrave;
    }
    if (!s.ShowMode) return TShowKeyAction::PassOn;
    switch (key) {
    case Qt::Key_Right:
        // Right arrow is left to the quick-text control while it has focus.
        return s.QuickTextFocused ? TShowKeyAction::PassOn : TShowKeyAction::ShowNext;
    case Qt::Key_PageUp:
        return TShowKeyAction::PageUp;
    // The page keys act whatever control has focus.
    case Qt::Key_PageDown:
        return TShowKeyAction::PageDown;
    case Qt::Key_End:
        return s.DisableEndKeyInShowMode ? TShowKeyAction::Discard : TShowKeyAction::PassOn;
    default:
        break;
    }
    if (!s.GridFocused || mods != Qt::NoModifier) return TShowKeyAction::PassOn;
    switch (key) {
    case Qt::Key_B:
        return TShowKeyAction::QuickClear;
    case Qt::Key_C:
        return TShowKeyAction::ClearDisplay;
    case Qt::Key_E:
        return TShowKeyAction::EnterEditMode;
    case Qt::Key_G:
        return TShowKeyAction::GotoLine;
    case Qt::Key_N:
        return TShowKeyAction::NewLine;
    case Qt::Key_Q:
        return TShowKeyAction::FocusQuickText;
    case Qt::Key_S:
        return TShowKeyAction::ShowNext;
    default:
        return TShowKeyAction::PassOn;
    }
}

int PageTargetRow(int current, int visibleRows, int lastRow, bool up) {
    // With no rows beyond the header there is nowhere to move.
    if (lastRow < 1) return current;
    const int target = up ? current - visibleRows : current + visibleRows;
    // Example: current 5 with 10 visible, going up gives -5, which is clamped to 1; going down
    // with last row 12 gives 15, which is clamped to 12.
    return std::clamp(target, 1, lastRow);
}
