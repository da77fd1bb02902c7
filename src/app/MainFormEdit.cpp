// TMainForm: Undo and the clipboard commands of the Edit menu and the grid's context menu. The
// script side (snapshots, clipboard text, lines removed and inserted) lives in the core
// (TUndoRing, ScriptClipboard); here are the focus rules: which command the focused in-place
// editor answers itself, and which goes to the script.
#include "app/MainForm.h"

#include "editor/ScriptClipboard.h"
#include "editor/UndoRing.h"
#include "editor/ui/CaptionEditors.h"
#include "editor/ui/CaptionGrid.h"
#include "show/Session.h"
#include "support/Log.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// The text field of an in-place editor: a line edit (also the one inside a spin box or an
// editable combo box) or a text edit. The editors come in these kinds; each answers the same
// questions through its own API.
class TEditorText {
public:
    explicit TEditorText(QWidget* editor) {
        if (!editor) return;
        FLine = qobject_cast<QLineEdit*>(editor);
        FText = qobject_cast<QTextEdit*>(editor);
        FPlain = qobject_cast<QPlainTextEdit*>(editor);
        if (!FLine && !FText && !FPlain) FLine = editor->findChild<QLineEdit*>();
    }
    bool Valid() const { return FLine || FText || FPlain; }
    bool UndoAvailable() const {
        if (FLine) return FLine->isUndoAvailable();
        if (FText) return FText->document()->isUndoAvailable();
        if (FPlain) return FPlain->document()->isUndoAvailable();
        return false;
    }
    // Takes back the last typing step, then forgets the rest: one step only.
    void UndoOneStep() {
        if (FLine) {
            FLine->undo();
            const int caret = FLine->cursorPosition();
            FLine->setText(FLine->text()); // empties the line edit's undo history
            FLine->setCursorPosition(caret);
        } else if (FText) {
            FText->undo();
            FText->document()->clearUndoRedoStacks();
        } else if (FPlain) {
            FPlain->undo();
            FPlain->document()->clearUndoRedoStacks();
        }
    }
    void Copy() {
        if (FLine) FLine->copy();
        if (FText) FText->copy();
        if (FPlain) FPlain->copy();
    }
    void Cut() {
        if (FLine) FLine->cut();
        if (FText) FText->cut();
        if (FPlain) FPlain->cut();
    }
    void Paste() {
        if (FLine) FLine->paste();
        if (FText) FText->paste();
        if (FPlain) FPlain->paste();
    }
    void DeleteSelected() {
        if (FLine) FLine->del();
        if (FText) FText->textCursor().removeSelectedText();
        if (FPlain) FPlain->textCursor().removeSelectedText();
    }

private:
    QLineEdit* FLine = nullptr;
    QTextEdit* FText = nullptr;
    QPlainTextEdit* FPlain = nullptr;
};

} // namespace

QWidget* TMainForm::FocusedCellEditor() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == CaptionGrid || !CaptionGrid->isAncestorOf(focus)) return nullptr;
    // The line edit inside a spin box or combo box stands for its editor.
    for (QWidget* w = focus; w && w != CaptionGrid; w = w->parentWidget())
        if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w)) return w;
    return focus;
}

void TMainForm::SelectedLines(int& top, int& bottom) const {
    top = bottom = FSession.Script().CurrentRow();
    const QItemSelectionModel* selection = CaptionGrid->selectionModel();
    if (!selection) return;
    bool any = false;
    for (const QItemSelectionRange& range : selection->selection()) {
        if (!range.isValid()) continue;
        const int first = TCaptionGridModel::ScriptRow(range.top());
        const int last = TCaptionGridModel::ScriptRow(range.bottom());
        top = any ? std::min(top, first) : first;
        bottom = any ? std::max(bottom, last) : last;
        any = true;
    }
}

bool TMainForm::EditShortcutOverride(QEvent* event) {
    if (!FocusedCellEditor()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence typed(key->keyCombination());
    // The window's menu keys win over an editor's own: a line edit would otherwise take
    // Shift+Del and Shift+Ins (Delete Line, Insert Line) as its Cut and Paste, Ctrl+Home and
    // Ctrl+End (Go to Top, Go to bottom) as caret moves, and Ctrl+Z/X/C/V/Del as its own edits.
    // Left unaccepted, the key goes on to the menu's shortcut instead of the editor.
    for (QAction* a : findChildren<QAction*>()) {
        if (a->shortcutContext() != Qt::WindowShortcut || !a->isEnabled()) continue;
        if (a->shortcuts().contains(typed)) return true;
    }
    return false;
}

void TMainForm::Undo1Click() {
    LogFileAdd(QStringLiteral("Undo1Click"));
    // The editor's own last typing step first: the focused editor, else a visible one.
    QWidget* editor = FocusedCellEditor();
    if (!editor) {
        for (QWidget* w : CaptionGrid->findChildren<QWidget*>()) {
            const bool text = qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
                              qobject_cast<QPlainTextEdit*>(w);
            if (text && w->isVisible() && TEditorText(w).UndoAvailable()) {
                editor = w;
                break;
            }
        }
    }
    TEditorText text(editor);
    if (text.Valid() && editor->isVisible() && text.UndoAvailable()) {
        text.UndoOneStep();
        return;
    }
    // The grid takes the focus (an open editor commits its value first), then the newest
    // undo point comes back.
    CaptionGrid->setFocus();
    CaptionScript& script = FSession.Script();
    if (!FSession.UndoRing().Undo()) return;
    // The restored cursor's editor opens on the restored text, also when the cursor did not
    // move (a moved cursor has placed it already).
    CaptionGrid->SelectScriptCell(script.CurrentCol(), script.CurrentRow());
    if (CaptionEditors->OpenEditor() == TCaptionEditors::EEditor::None)
        CaptionEditors->CaptionGridSelectCell(script.CurrentCol(), script.CurrentRow());
    CaptionGrid->viewport()->update();
}

void TMainForm::Copy1Click() {
    LogFileAdd(QStringLiteral("Copy1Click"));
    Copy2Click();
}

void TMainForm::Copy2Click() {
    LogFileAdd(QStringLiteral("Copy2Click"));
    int top = 0, bottom = 0;
    SelectedLines(top, bottom);
    TEditorText editor(FocusedCellEditor());
    if (editor.Valid() && top == bottom) {
        editor.Copy();
        return;
    }
    QGuiApplication::clipboard()->setText(ScriptClipboard::CopyText(FSession.Script(), top, bottom));
}

void TMainForm::Cut1Click() {
    LogFileAdd(QStringLiteral("Cut1Click"));
    FSession.Script().SetChanged(true);
    FSession.Script().AddToUndo();
    Cut2Click();
}

void TMainForm::Cut2Click() {
    LogFileAdd(QStringLiteral("Cut2Click"));
    CaptionScript& script = FSession.Script();
    script.SetChanged(true);
    script.AddToUndo();
    int top = 0, bottom = 0;
    SelectedLines(top, bottom);
    QWidget* focused = FocusedCellEditor();
    TEditorText editor(focused);
    if (editor.Valid() && top == bottom) {
        editor.Cut();
        return;
    }
    // An open editor commits its value as it loses the focus to the grid.
    if (focused) CaptionGrid->setFocus();
    const QString text = ScriptClipboard::CopyText(script, top, bottom);
    ScriptClipboard::RemoveLines(script, top, bottom);
    CaptionGrid->SelectScriptCell(script.CurrentCol(), std::min(top, script.RowCount() - 1));
    QGuiApplication::clipboard()->setText(text);
}

void TMainForm::Delete1Click() {
    LogFileAdd(QStringLiteral("Delete1Click"));
    Delete2Click();
}

void TMainForm::Delete2Click() {
    LogFileAdd(QStringLiteral("Delete2Click"));
    TEditorText editor(FocusedCellEditor());
    if (editor.Valid()) {
        editor.DeleteSelected();
        return;
    }
    CaptionScript& script = FSession.Script();
    script.SetChanged(true);
    script.AddToUndo();
    int top = 0, bottom = 0;
    SelectedLines(top, bottom);
    CaptionGrid->setUpdatesEnabled(false);
    ScriptClipboard::RemoveLines(script, top, bottom);
    CaptionGrid->SelectScriptCell(script.CurrentCol(), std::min(top, script.RowCount() - 1));
    CaptionGrid->setUpdatesEnabled(true);
}

void TMainForm::Paste1Click() {
    LogFileAdd(QStringLiteral("Paste1Click"));
    FSession.Script().SetChanged(true);
    FSession.Script().AddToUndo();
    Paste2Click();
}

void TMainForm::Paste2Click() {
    LogFileAdd(QStringLiteral("Paste2Click"));
    QPointer<QWidget> remembered = QApplication::activeWindow() ? QApplication::activeWindow()->focusWidget()
                                                                : QApplication::focusWidget();
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    QWidget* focused = FocusedCellEditor();
    QPointer<QWidget> rememberedEditor = focused;
    TEditorText editor(focused);
    if (editor.Valid() && !text.contains(QLatin1Char('\n'))) {
        editor.Paste();
        return;
    }
    // Whole lines.
    CaptionScript& script = FSession.Script();
    script.SetChanged(true);
    script.AddToUndo();
    int top = 0, bottom = 0;
    SelectedLines(top, bottom);
    if (bottom > top) Delete2Click();
    if (focused) CaptionGrid->setFocus(); // the editor commits and closes
    const int row = script.CurrentRow();
    ScriptClipboard::PasteLines(script, row, text);
    CaptionGrid->viewport()->update();
    if (rememberedEditor) {
        // The editor closed for the paste opens again through cell selection, so what is typed
        // next reaches the script: on the first pasted line it holds that line's caption.
        CaptionEditors->CaptionGridSelectCell(script.CurrentCol(), row);
    } else if (remembered) {
        remembered->show();
        remembered->setFocus();
    }
}
