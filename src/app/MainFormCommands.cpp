// TMainForm: the line, cell and column commands. The commands themselves work on the script
// (TScriptCommands); this file binds them to the Edit and Search menus and the grid's context
// menu, asks their questions through the window's prompts and says what they have to say.
#include "app/MainForm.h"

#include "editor/ScriptCommands.h"
#include "editor/ui/CaptionEditors.h"
#include "editor/ui/CaptionGrid.h"
#include "show/Session.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>


void TMainForm::ConnectCommandsToEditors() {
    // Every undo point goes through the script, which the session's undo history answers.
    FCommands->AddToUndo = [this] { FSession.Script().AddToUndo(); };
    CaptionEditors->AddToUndo = [this] { FSession.Script().AddToUndo(); };
    // The editors keep the operator's typing until their exit handling writes it, so a command
    // that changes the table first runs that exit (which writes only what was changed): nothing
    // typed is lost, and the editor is placed anew by the cell selection that follows.
    // Only the editors a command names close: renumbering, for one, leaves the caption editor
    // open with its text and caret.
    FCommands->HideEditors = [this](unsigned editors) {
        using E = TCaptionEditors::EEditor;
        unsigned open = 0;
        switch (CaptionEditors->OpenEditor()) {
        case E::LineNumber:
            open = TScriptCommands::EdLineNumber;
            break;
        case E::Cue:
            open = TScriptCommands::EdCue;
            break;
        case E::Justification:
            open = TScriptCommands::EdJustification;
            break;
        case E::Bright:
            open = TScriptCommands::EdBright;
            break;
        case E::Speed:
            open = TScriptCommands::EdSpeed;
            break;
        case E::Caption:
            open = TScriptCommands::EdCaption;
            break;
        case E::None:
            break;
        }
        if (editors & open) CaptionEditors->CloseEditor();
    };
    FCommands->HideFocusedCaptionEditor = [this] {
        if (CaptionEditors->OpenEditor() == TCaptionEditors::EEditor::Caption &&
            CaptionEditors->CaptionEdit()->hasFocus())
            CaptionEditors->CloseEditor();
    };
    FCommands->CommitCaptionEditor = [this] {
        if (CaptionEditors->OpenEditor() == TCaptionEditors::EEditor::Caption) CaptionEditors->CloseEditor();
    };
    FCommands->CaptionEditorState = [this]() -> std::optional<TScriptCommands::TCaptionEditorState> {
        if (CaptionEditors->OpenEditor() != TCaptionEditors::EEditor::Caption) return std::nullopt;
        const QLineEdit* edit = CaptionEditors->CaptionEdit();
        return TScriptCommands::TCaptionEditorState{CaptionEditors->EditedColumn(), edit->text(),
                                                    edit->cursorPosition()};
    };
    FCommands->ShowCaptionEditor = [this](int col, int row, int caret) {
        CaptionGrid->SelectScriptCell(col, row);
        CaptionEditors->CaptionGridSelectCell(col, row);
        if (CaptionEditors->OpenEditor() != TCaptionEditors::EEditor::Caption) return;
        QLineEdit* edit = CaptionEditors->CaptionEdit();
        edit->setFocus();
        edit->setCursorPosition(caret);
    };
}

void TMainForm::BuildCommands() {
    FCommands = std::make_unique<TScriptCommands>(FSession.Script());
    // Selecting a cell again moves the grid's cursor there and keeps it in view. (After rows
    // are inserted at the cursor the grid's own cursor has moved with them; this puts it back.)
    FCommands->SelectCell = [this](int col, int row) {
        CaptionGrid->SelectScriptCell(col, row);
        CaptionGrid->scrollTo(CaptionGrid->currentIndex());
    };

    auto bind = [this](QMenu* menu, const QString& text, void (TMainForm::*handler)()) {
        QAction* a = MakeAvailable(menu, text);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    InsertLine1 = bind(Edit1, QStringLiteral("Insert Line"), &TMainForm::InsertLine1Click);
    DeleteLine1 = bind(Edit1, QStringLiteral("Delete Line"), &TMainForm::DeleteLine1Click);
    BreakLine1 = bind(Edit1, QStringLiteral("Break Line"), &TMainForm::BreakLine1Click);
    InsertCell1 = bind(Edit1, QStringLiteral("Insert Cell"), &TMainForm::InsertCell1Click);
    Autonumberlines1 = MakeAvailable(Edit1, QStringLiteral("Auto number lines"));
    connect(Autonumberlines1, &QAction::triggered, this, [this] { Autonumberlines1Click(true); });
    InsertItalicToggle1 =
        bind(Edit1, QStringLiteral("Insert Italic Toggle"), &TMainForm::InsertItalicToggle1Click);
    MakeLineaComment1 = bind(Edit1, QStringLiteral("Add Comment Marker"), &TMainForm::MakeLineaComment1Click);
    RemoveCommentMarker1 =
        bind(Edit1, QStringLiteral("Remove Comment Marker"), &TMainForm::RemoveCommentMarker1Click);
    AddAutoOutputStart1 =
        bind(Edit1, QStringLiteral("Add Auto Output Start"), &TMainForm::AddAutoOutputStart1Click);
    AddAutoOutputStop1 =
        bind(Edit1, QStringLiteral("Add Auto Output Stop"), &TMainForm::AddAutoOutputStop1Click);
    RemoveAutoMarker1 = bind(Edit1, QStringLiteral("Remove Auto Marker"), &TMainForm::RemoveAutoMarker1Click);
    AddLanguageColumn1 =
        bind(Edit1, QStringLiteral("Add Language Column"), &TMainForm::AddLanguageColumn1Click);
    Findnextoverlengthline1 =
        bind(Search1, QStringLiteral("Find next overlength line"), &TMainForm::Findnextoverlengthline1Click);

    // The context menu: "Insert Line" and "Delete Line" do what the Edit menu's items do.
    bind(GridPopupMenu, QStringLiteral("Insert Line"), &TMainForm::InsertLine1Click);
    bind(GridPopupMenu, QStringLiteral("Delete Line"), &TMainForm::DeleteLine1Click);
    bind(GridPopupMenu, QStringLiteral("Delete Column"), &TMainForm::DeleteColumn1Click);
}

int TMainForm::SelectionLeftColumn() const {
    int left = FSession.Script().CurrentCol();
    if (const QItemSelectionModel* model = CaptionGrid->selectionModel()) {
        const QItemSelection selection = model->selection();
        if (!selection.isEmpty()) {
            left = selection.constFirst().left();
            for (const QItemSelectionRange& range : selection)
                left = std::min(left, range.left());
        }
    }
    return left;
}

void TMainForm::InsertLine1Click() {
    LogFileAdd(QStringLiteral("InsertLine1Click"));
    FCommands->InsertLine();
}

void TMainForm::DeleteLine1Click() {
    LogFileAdd(QStringLiteral("DeleteLine1Click"));
    // The grid repaints from the script's own signals: no events are run from here.
    FCommands->DeleteLine();
}

void TMainForm::BreakLine1Click() {
    LogFileAdd(QStringLiteral("BreakLine1Click"));
    FCommands->BreakLine();
}

void TMainForm::InsertCell1Click() {
    LogFileAdd(QStringLiteral("InsertCell1Click"));
    const CaptionScript& script = FSession.Script();
    FCommands->InsertCell(script.CurrentCol(), script.CurrentRow());
}

void TMainForm::InsertItalicToggle1Click() {
    LogFileAdd(QStringLiteral("InsertItalicToggle1Click"));
    FCommands->InsertItalicToggle();
}

void TMainForm::MakeLineaComment1Click() {
    LogFileAdd(QStringLiteral("MakeLineaComment1Click"));
    FCommands->AddCommentMarker();
}

void TMainForm::RemoveCommentMarker1Click() {
    LogFileAdd(QStringLiteral("RemoveCommentMarker1Click"));
    FCommands->RemoveCommentMarker();
}

void TMainForm::AddAutoOutputStart1Click() {
    LogFileAdd(QStringLiteral("AddAutoOutputStart1Click"));
    FCommands->AddAutoOutputStart();
}

void TMainForm::AddAutoOutputStop1Click() {
    LogFileAdd(QStringLiteral("AddAutoOutputStop1Click"));
    FCommands->AddAutoOutputStop();
}

void TMainForm::RemoveAutoMarker1Click() {
    LogFileAdd(QStringLiteral("RemoveAutoMarker1Click"));
    FCommands->RemoveAutoMarker();
}

void TMainForm::AddLanguageColumn1Click() {
    LogFileAdd(QStringLiteral("AddLanguageColumn1Click"));
    // One line of text: a column name holds no line break. OK on an empty field is a name too.
    FCommands->AddLanguageColumn([this]() -> std::optional<QString> {
        const QString name = FPrompts->LineInput(this, TScriptCommands::AddLanguageTitle(),
                                                 TScriptCommands::AddLanguagePrompt(), QString());
        if (name.isNull()) return std::nullopt;
        return name;
    });
}

void TMainForm::DeleteColumn1Click() {
    LogFileAdd(QStringLiteral("DeleteColumn1Click"));
    const auto result = FCommands->DeleteColumn(SelectionLeftColumn(), [this] {
        return FPrompts->AskWithDefault(this, TScriptCommands::DeleteColumnQuestion(),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
                                        QMessageBox::No) == QMessageBox::Yes;
    });
    if (result == TScriptCommands::TDeleteColumn::Refused)
        FPrompts->ShowMessage(this, TScriptCommands::FixedColumnMessage());
}

void TMainForm::Findnextoverlengthline1Click() {
    LogFileAdd(QStringLiteral("Findnextoverlengthline1Click"));
    FCommands->FindNextOverlengthLine(
        [this](const QString& caption) { return FSession.IsStringTooWide(caption); });
}
