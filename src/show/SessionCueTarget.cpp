#include "show/SessionCueTarget.h"

#include "show/Session.h"

bool TSessionCueTarget::IsShowMode() const { return FSession.ShowMode(); }

void TSessionCueTarget::ShowCueByNumber(int act, int scene, int cue, bool useRowNumber) {
    FSession.ShowEngine().Navigation().ShowCueByNumber(act, scene, cue, useRowNumber);
}

int TSessionCueTarget::RowCount() const { return FSession.Script().RowCount(); }

QString TSessionCueTarget::LineCell(int row) const { return FSession.Script().Cell(CaptionScript::ColLine, row); }

QString TSessionCueTarget::CueCell(int row) const { return FSession.Script().Cell(CaptionScript::ColCue, row); }

int TSessionCueTarget::FirstRowWithLine(const QString& text) const {
    return FSession.Script().FindFirstRow(CaptionScript::ColLine, text);
}

int TSessionCueTarget::FirstRowWithCue(const QString& text) const {
    return FSession.Script().FindFirstRow(CaptionScript::ColCue, text);
}

void TSessionCueTarget::SelectRow(int row) { FSession.Script().SetCurrentRow(row); }

void TSessionCueTarget::GridRightArrowPress() {
    if (FSession.ShowMode()) {
        FSession.ShowEngine().Navigation().ShowNextAction();
        return;
    }
    // In edit mode the grid's cursor moves one column to the right.
    CaptionScript& script = FSession.Script();
    if (script.CurrentCol() + 1 < script.ColCount()) script.SetCurrentCell(script.CurrentCol() + 1, script.CurrentRow());
}

void TSessionCueTarget::MainWindowKeyPress(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (OnMainWindowKeyPress) {
        OnMainWindowKeyPress(key, modifiers);
        return;
    }
    // Without a window only the show-next key has a meaning.
    if (key == Qt::Key_Right) FSession.ShowEngine().Navigation().ShowNextAction();
}

void TSessionCueTarget::QuickTextSend(const QString& text) {
    if (OnQuickTextSend) {
        OnQuickTextSend(text);
        return;
    }
    // As if typed, then Enter: the words that fit the sign go out as the text overflows.
    TQuickText& quickText = FSession.ShowEngine().QuickText();
    quickText.QuickTextEnterKey(quickText.TypeText(QString(), text));
}

void TSessionCueTarget::ClearDisplayClick() { FSession.ShowEngine().QuickText().ClearDisplayClick(); }

void TSessionCueTarget::LoadScriptFile(const QString& path) {
    // A remote load never asks "Save Changes?" (it comes during a show): unsaved work goes to a
    // numbered backup first, and without that backup nothing is loaded over it.
    QString error;
    if (!FSession.Document().BackupUnsavedChanges(&error)) {
        emit FSession.Document().noticeRaised(
            QStringLiteral(
                "The script was not loaded from \"%1\": its unsaved changes could not be backed up. %2")
                .arg(path, error));
        return;
    }
    if (OnLoadScriptFile) {
        OnLoadScriptFile(path);
        return;
    }
    TScriptDocument& document = FSession.Document();
    if (!document.LoadFromFile(path)) return;
    document.SetSaveFileName(path);
    document.SetCurrentScriptName(path);
    // The load left the changed flag clear, so this records nothing until the first change.
    FSession.Script().AddToUndo();
}
