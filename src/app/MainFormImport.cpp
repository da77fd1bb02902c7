// TMainForm: text and spreadsheet import and export (File > Import Text, File > Export).
#include "app/MainForm.h"

#include "editor/ui/CaptionEditors.h"
#include "editor/ui/CaptionGrid.h"
#include "script/CaptionScript.h"
#include "script/ScriptSpreadsheet.h"
#include "script/ScriptText.h"
#include "show/Session.h"
#include "support/Log.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {

// Returns the submenu whose action text equals title exactly, or nullptr. The titles used must
// match the ones BuildMenus gives.
QMenu* SubMenu(QMenu* menu, const QString& title) {
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

// The suffix defaults to empty, so the import dialogs set no default suffix.
TFileDialogSpec Spec(const QString& title, const QString& filter, const QString& suffix = QString()) {
    TFileDialogSpec spec;
    spec.Title = title;
    spec.Filter = filter;
    spec.DefaultSuffix = suffix;
    return spec;
}

} // namespace

// Must run after BuildMenus. It finds four of the items BuildMenus added as unavailable, makes
// them usable and connects them. The Subtitle Workshop items stay unavailable.
void TMainForm::ConnectImport() {
    QMenu* import = SubMenu(File1, QStringLiteral("Import Text"));
    QMenu* exportMenu = SubMenu(File1, QStringLiteral("Export"));
    connect(MakeAvailable(import, QStringLiteral("Text")), &QAction::triggered, this,
            &TMainForm::ImportText1Click);
    connect(MakeAvailable(import, QStringLiteral("Excel spreadsheet")), &QAction::triggered, this,
            &TMainForm::ImportExcel1Click);
    connect(MakeAvailable(exportMenu, QStringLiteral("Text")), &QAction::triggered, this,
            &TMainForm::ExportCaptionsToTextClick);
    connect(MakeAvailable(exportMenu, QStringLiteral("Excel spreadsheet")), &QAction::triggered, this,
            &TMainForm::Excel1Click);
}

// Hides the in-place editors and records an undo step before asking for the column. The first
// choice replaces the whole script, another choice names an existing column, and the rest add a
// new column. An empty choice cancels.
void TMainForm::ImportText1Click() {
    LogFileAdd(QStringLiteral("ImportText1Click"));
    CaptionScript& script = FSession.Script();
    const QString path = FPrompts->GetOpenFileName(
        this, Spec(QStringLiteral("Import Text"), QStringLiteral("Text Files (*.txt)")));
    if (path.isEmpty()) return;
    CaptionEditors->HideEditors();
    script.AddToUndo();
    // The choices come from the script's current columns, and the first entry is the
    // replace-everything choice tested below.
    const QStringList choices = ScriptText::ImportColumnChoices(script);
    const QString choice = FPrompts->ChooseFromList(this, QStringLiteral("Please choose column to import to"),
                                                    QStringLiteral("Column"), choices.constFirst(), choices);
    if (choice.isEmpty()) return;
    QStringList lines;
    // A read error ends the import with what was read so far.
    if (!ScriptText::ReadTextFile(path, lines))
        LogFileAdd(QStringLiteral("ImportText1Click"), QStringLiteral("not read whole: ") + path);

    // Undo history is reset after replacing, so Undo cannot step back into the old script.
    if (choice == choices.constFirst()) {
        // The script is replaced, so unsaved changes are offered for saving as Open does.
        if (!AskSaveChanges()) return;
        ScriptText::ImportToCaptions(script, lines);
        script.ResetUndo();
        script.SetCurrentCell(ShowMode() ? 0 : CaptionScript::ColCaption, 1);
        CaptionGrid->SetColumnWidthsFromContent();
        return;
    }
    // A negative result means the choice names no existing column, so a new language column is
    // made.
    int target = ScriptText::ImportTargetColumn(script, choice);
    if (target < 0) {
        // Checked before the name is asked for, so a full script never prompts for a name.
        if (script.ColCount() >= CaptionScript::kMaxColumns) {
            FPrompts->ShowMessage(this,
                                  QStringLiteral("No column can be added: the script has the most columns it "
                                                 "can have (%1).")
                                      .arg(CaptionScript::kMaxColumns));
            return;
        }
        QString name = FPrompts->TextInput(this, QStringLiteral("Please enter name of new column"),
                                           QStringLiteral("New column"), QStringLiteral("New column"));
        // An empty or cancelled name still adds the column, under the default name.
        if (name.isEmpty()) name = QStringLiteral("New column");
        script.SetChanged(true);
        script.AddToUndo();
        script.AddLanguageColumn(name);
        // The new column is appended, so its index is ColCount() - 1. For example, with 5 columns
        // before, the text goes to column 5.
        target = script.ColCount() - 1;
    } else {
        script.SetChanged(true);
        script.AddToUndo();
    }
    // The column's old text stays one Undo away, and the script stays marked as changed so
    // that closing still asks to save it.
    ScriptText::ImportToColumn(script, target, lines);
    CaptionGrid->SetColumnWidthsFromContent();
}

// Writes the script as text. Failures are both logged and shown.
void TMainForm::ExportCaptionsToTextClick() {
    LogFileAdd(QStringLiteral("ExportCaptionsToTextClick"));
    const QString path = FPrompts->GetSaveFileName(
        this, Spec(QStringLiteral("Export"), QStringLiteral("Text File (*.txt)"), QStringLiteral("txt")));
    if (path.isEmpty()) return;
    QString error;
    if (!ScriptText::WriteTextFile(FSession.Script(), path, &error)) {
        LogFileAdd(QStringLiteral("ExportCaptionsToTextClick"), error);
        FPrompts->ShowMessage(this, error);
    }
}

// The sheet is read into a separate table first, so a read failure leaves the script untouched.
// Only a successful read replaces it and resets the current cell as Open does.
void TMainForm::ImportExcel1Click() {
    LogFileAdd(QStringLiteral("ImportExcel1Click"));
    CaptionEditors->HideEditors();
    // The whole table is replaced, so unsaved changes are offered for saving as Open does.
    if (!AskSaveChanges()) return;
    const QString path = FPrompts->GetOpenFileName(
        this, Spec(QStringLiteral("Import Text"),
                   QStringLiteral("Excel spreadsheet (*.xls);;Excel 2007 workbook (*.xlsx)")));
    if (path.isEmpty()) return;
    ScriptSpreadsheet::TSheetTable sheet;
    QString error;
    if (!ScriptSpreadsheet::ReadSpreadsheet(path, sheet, &error)) {
        // The table is as it was.
        FPrompts->ShowMessage(this, error);
        return;
    }
    // The table is moved in, so sheet must not be used after this line.
    ScriptSpreadsheet::ApplySheetTable(FSession.Script(), std::move(sheet));
    FSession.Script().SetCurrentCell(ShowMode() ? 0 : CaptionScript::ColCaption, 1);
    CaptionGrid->SetColumnWidthsFromContent();
}

void TMainForm::Excel1Click() {
    LogFileAdd(QStringLiteral("Excel1Click"));
    TFileDialogSpec spec =
        Spec(QStringLiteral("Export"),
             QStringLiteral("Excel spreadsheet file (*.xls);;Excel 2007 workbook (*.xlsx)"),
             QStringLiteral("xls"));
    // Turning off the dialog's own overwrite question avoids asking twice.
    spec.ConfirmOverwrite = false; // asked below, in the spreadsheet writer's own words
    const QString path = FPrompts->GetSaveFileName(this, spec);
    if (path.isEmpty()) return;
    // Only an existing file is asked about, and any answer other than Yes cancels the export.
    if (QFileInfo::exists(path) &&
        FPrompts->Ask(this, ScriptSpreadsheet::OverwriteQuestion(path), QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::Question) != QMessageBox::Yes)
        return;
    QString error;
    if (!ScriptSpreadsheet::WriteSpreadsheet(FSession.Script(), path, &error)) {
        LogFileAdd(QStringLiteral("Excel1Click"), error);
        FPrompts->ShowMessage(this, error);
    }
}
