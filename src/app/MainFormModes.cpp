// TMainForm: show mode and edit mode, the view commands that go with them, and the keys the
// window sees before the focused control.
#include "app/MainForm.h"

#include "app/ModePicture.h"
#include "editor/ScriptCommands.h"
#include "editor/ui/CaptionEditors.h"
#include "editor/ui/CaptionGrid.h"
#include "show/Session.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

bool TMainForm::ShowMode() const {
    return FSession.ShowMode();
}

void TMainForm::EnterShowMode() {
    LogFileAdd(QStringLiteral("EnterShowMode"));
    // The open editor commits its value; then none stays on screen.
    if (CaptionEditors) {
        CaptionEditors->CloseEditor();
        CaptionEditors->HideEditors();
    }
    FSession.EnterShowMode();
    // Justification, Speed, Bright and CUE hidden (their data stays); show-mode colours and
    // whole-row selection; the current column is the first one.
    CaptionGrid->SetShowMode(true);
    DisplayBox->setVisible(ShowMimic1->isChecked());
    CaptionGrid->setFocus();
    ModePicture->SetEditImageVisible(false);
    SetMenuEnabled(Edit1, false);
    SetMenuEnabled(Search1, false);
    SetMenuEnabled(Tools1, false);
    // Choosing a serial port replaces every output: not while the show runs.
    SerialPort1->setEnabled(false);
    BroadcastSyncCue->setEnabled(false);
    ListenSyncCues->setEnabled(false);
    FormResize();
    GoToShow1->setChecked(true);
    GoToEdit1->setChecked(false);
    // The caption timing box comes back when "Show Caption Timing" is checked.
    TimingBox->setVisible(CaptionTiming1->isChecked());
}

void TMainForm::EnterEditMode() {
    LogFileAdd(QStringLiteral("EnterEditMode"));
    // AutoSend and the automatic run stop, every output port closes, the tablets' side channels,
    // the remote-control server and the sync listener close.
    FSession.EnterEditMode();
    AutoSend1->setChecked(false);
    // The setup columns come back at their saved widths, the CUE column included whatever
    // "Show CUE Column" said, and the item is checked again to match.
    CaptionGrid->SetShowMode(false);
    ShowCUEColumn1->setChecked(true);
    DisplayBox->setVisible(true);
    BroadcastSyncCue->setEnabled(!BroadcastSyncCue->property("lvUnavailable").toBool());
    ListenSyncCues->setEnabled(!ListenSyncCues->property("lvUnavailable").toBool());
    ModePicture->SetEditImageVisible(true);
    SetMenuEnabled(Edit1, true);
    SetMenuEnabled(Search1, true);
    SetMenuEnabled(Tools1, true);
    SerialPort1->setEnabled(true);
    FormResize();
    GoToEdit1->setChecked(true);
    GoToShow1->setChecked(false);
    TimingBox->hide();
    ShowSign(FSession.Script().CurrentRow());
}

void TMainForm::ReenterCurrentMode() {
    if (ShowMode())
        EnterShowMode();
    else
        EnterEditMode();
}

void TMainForm::ShowCUEColumn1Click() {
    LogFileAdd(QStringLiteral("ShowCUEColumn1Click"));
    // Show mode keeps the CUE column hidden whatever the check mark says.
    if (ShowMode()) return;
    if (ShowCUEColumn1->isChecked())
        CaptionGrid->ShowColumn(CaptionScript::ColCue);
    else
        CaptionGrid->HideColumn(CaptionScript::ColCue);
    FormResize();
}

void TMainForm::ShowBoldFont1Click() {
    LogFileAdd(QStringLiteral("ShowBoldFont1Click"));
    CaptionGrid->SetBoldFont(ShowBoldFont1->isChecked());
}

void TMainForm::ShowMimic1Click() {
    LogFileAdd(QStringLiteral("ShowMimic1Click"));
    DisplayBox->setVisible(ShowMimic1->isChecked());
}

void TMainForm::GotoLine1Click() {
    LogFileAdd(QStringLiteral("GotoLine1Click"));
    // One line, answered with Enter.
    const QString answer = FPrompts->LineInput(this, QStringLiteral("Goto line marker?"),
                                               QStringLiteral("Enter line number/marker"), {});
    if (answer.isEmpty()) return; // cancelled
    CaptionScript& script = FSession.Script();
    for (int row = 1; row < script.RowCount(); ++row)
        if (script.Cell(CaptionScript::ColLine, row) == answer) {
            script.SetCurrentRow(row);
            CaptionGrid->scrollTo(CaptionGrid->currentIndex());
            return;
        }
}

void TMainForm::GotoTop1Click() {
    LogFileAdd(QStringLiteral("GotoTop1Click"));
    FCommands->GotoTop();
}

void TMainForm::Gotobottom1Click() {
    LogFileAdd(QStringLiteral("Gotobottom1Click"));
    FCommands->Gotobottom();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && watched == QApplication::focusWidget() &&
        EditShortcutOverride(event))
        return true;
    if (event->type() != QEvent::KeyPress || FKeySeen || !FKeyPreview)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Each key once, when it reaches the widget it is meant for, and only in this window (the
    // quick-text box also in its floating window).
    if (!widget || (widget->window() != this && widget != QuickText)) return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : widget != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    return FormKeyDown(widget, key->key(), key->modifiers());
}

bool TMainForm::FormKeyDown(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
    // The quick-text field never receives a TAB; Enter sends its line and Right hands the
    // keyboard to the grid.
    if (target == QuickText) {
        if (key == Qt::Key_Tab) return true;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            QuickTextEnter();
            return true;
        }
        if (key == Qt::Key_Right && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
            LogFileAdd(QStringLiteral("QuickTextKeyDown"), QString::number(39));
            // From the floating window too: the main window takes the keyboard.
            if (!isActiveWindow()) activateWindow();
            CaptionGrid->setFocus();
            return true;
        }
    }
    // The sign font selector can only be chosen from: typed characters other than Enter are
    // dropped (they would pick an entry by its first letter).
    if (target == FontComboBox && !(modifiers & (Qt::ControlModifier | Qt::AltModifier)) &&
        key != Qt::Key_Return && key != Qt::Key_Enter && key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis)
        return true;

    TKeySituation situation;
    situation.ShowMode = ShowMode();
    situation.GridFocused = target == CaptionGrid;
    situation.QuickTextFocused = target == QuickText;
    situation.DisableEndKeyInShowMode = DisableEndKey1->isChecked();
    const TShowKeyAction action = FormKeyDownAction(key, modifiers, situation);
    if (action == TShowKeyAction::PassOn) return false;
    LogFileAdd(QStringLiteral("FormKeyDown"), QString::number(key));

    switch (action) {
    case TShowKeyAction::PostTwoGraves:
        PostGraveAccents(target, 2);
        return true;
    case TShowKeyAction::PostOneGrave:
        PostGraveAccents(target, 1);
        return true;
    case TShowKeyAction::PageUp:
    case TShowKeyAction::PageDown: {
        CaptionScript& script = FSession.Script();
        const int row = PageTargetRow(script.CurrentRow(), CaptionGrid->VisibleRowCount(),
                                      script.RowCount() - 1, action == TShowKeyAction::PageUp);
        CaptionGrid->SelectScriptCell(0, row);
        CaptionGrid->scrollTo(CaptionGrid->currentIndex());
        // In the grid the row is now selected: passing the key on would page a second time.
        return target == CaptionGrid;
    }
    case TShowKeyAction::Discard:
        return true;
    case TShowKeyAction::EnterEditMode:
        EnterEditMode();
        return true;
    case TShowKeyAction::GotoLine:
        // From a cue (OSC "/key") the prompt opens once the cue's handler has returned, so that
        // cues keep arriving while it is open.
        if (FCueDepth > 0)
            QMetaObject::invokeMethod(this, &TMainForm::GotoLine1Click, Qt::QueuedConnection);
        else
            GotoLine1Click();
        return true;
    case TShowKeyAction::ShowNext:
        // The key never reaches the grid in show mode, whether or not a line went out.
        FSession.ShowEngine().Navigation().ShowNextAction();
        return true;
    case TShowKeyAction::QuickClear:
        QuickClearDisplayClick();
        return true;
    case TShowKeyAction::ClearDisplay:
        ClearDisplayClick();
        return true;
    case TShowKeyAction::NewLine:
        NewLineButtonClick();
        return true;
    case TShowKeyAction::FocusQuickText:
        QuickText->setFocus();
        return true;
    case TShowKeyAction::PassOn:
        break;
    }
    return false;
}

void TMainForm::PostGraveAccents(QWidget* target, int count) {
    if (!target) return;
    for (int i = 0; i < count; ++i) {
        QCoreApplication::postEvent(
            target, new QKeyEvent(QEvent::KeyPress, Qt::Key_QuoteLeft, Qt::NoModifier, QStringLiteral("`")));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_QuoteLeft,
                                                          Qt::NoModifier, QStringLiteral("`")));
    }
}
