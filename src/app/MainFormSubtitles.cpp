// TMainForm: the subtitle commands of the File menu, Import Text > "Subtitle Workshop" and
// Export > "Subtitle Workshop", for SubRip (.srt) and WebVTT (.vtt) files.
#include "app/MainForm.h"

#include "editor/ui/CaptionEditors.h"
#include "editor/ui/CaptionGrid.h"
#include "script/CaptionScript.h"
#include "script/ScriptDocument.h"
#include "script/SubtitleDocument.h"
#include "show/Session.h"
#include "support/Log.h"

#include <QAction>
#include <QMenu>

namespace {
const QString kSubtitleItem = QStringLiteral("Subtitle Workshop");

// Searches only the menu's direct actions for a submenu whose title matches exactly, and returns
// the first match or nullptr.
QMenu* SubMenu(QMenu* menu, const QString& title) {
    for (QAction* a : menu->actions())
        if (a->menu() && a->menu()->title() == title) return a->menu();
    return nullptr;
}
} // namespace

// If either submenu is not found, its Subtitle Workshop item is simply not connected and no error
// is raised.
void TMainForm::ConnectSubtitles() {
    if (QMenu* import = SubMenu(File1, QStringLiteral("Import Text")))
        connect(MakeAvailable(import, kSubtitleItem), &QAction::triggered, this,
                &TMainForm::SubtitleWorkshop1Click);
    if (QMenu* exportMenu = SubMenu(File1, QStringLiteral("Export")))
        connect(MakeAvailable(exportMenu, kSubtitleItem), &QAction::triggered, this,
                &TMainForm::ExportSRT1Click);
}

void TMainForm::SubtitleWorkshop1Click() {
    LogFileAdd(QStringLiteral("SubtitleWorkshop1Click"));
    TFileDialogSpec spec;
    spec.Title = QStringLiteral("Open");
    spec.Filter =
        QStringLiteral("Subtitle files (*.srt *.vtt);;SubRip subtitles (*.srt);;WebVTT subtitles (*.vtt)");
    spec.Directory = FOpenDialogDir;
    const QString path = FPrompts->GetOpenFileName(this, spec);
    // A cancelled dialog returns before the open caption editor is closed, so typing in progress
    // is left untouched.
    if (path.isEmpty()) return;
    // What the operator typed is in the script before the undo point the import records.
    CaptionEditors->CloseEditor();
    BeginFileWork();
    SubtitleFile::TImportResult result;
    QString error;
    const bool read = ImportSubtitleFile(FSession.Document(), path, &result, &error);
    // Column widths are refitted only after a successful read, while EndFileWork runs either way
    // to pair with BeginFileWork.
    if (read) CaptionGrid->SetColumnWidthsFromContent();
    EndFileWork();
    if (!read) {
        // Nothing was replaced: the script is as it was.
        FPrompts->ShowMessage(this, error);
        return;
    }
    CaptionScript& script = FSession.Script();
    // The cursor goes to column 0 in show mode and to the caption column otherwise, on the current
    // row.
    script.SetCurrentCell(ShowMode() ? 0 : CaptionScript::ColCaption, script.CurrentRow());
    ReenterCurrentMode();
    // A partial import keeps the lines read so far, and the message starts with the reason in
    // error.
    if (!result.Complete)
        FPrompts->ShowMessage(this, error + QStringLiteral("\nThe subtitles before that line were imported; "
                                                           "no STOP AUTO line was added."));
}

void TMainForm::ExportSRT1Click() {
    LogFileAdd(QStringLiteral("ExportSRT1Click"));
    TFileDialogSpec spec;
    spec.Title = QStringLiteral("Save As");
    spec.Filter = QStringLiteral("SubRip subtitles (*.srt);;WebVTT subtitles (*.vtt)");
    // The suggested file name comes from the current script name, and .srt is the default suffix.
    spec.FileName = SubtitleExportName(FSession.Document().CurrentScriptName());
    spec.DefaultSuffix = QStringLiteral("srt");
    const QString path = FPrompts->GetSaveFileName(this, spec);
    if (path.isEmpty()) return;
    // A caption being typed is exported as typed.
    CaptionEditors->CloseEditor();
    QString error;
    // A failed write is reported with a blocking message, and nothing in the script changes.
    if (!SubtitleFile::WriteSubtitleFile(FSession.Script(), path, &error)) FPrompts->ShowMessage(this, error);
}
