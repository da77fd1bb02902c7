// TMainForm: find, replace and spell check. The search order, the match rules and the spell
// check run are the script's own (ScriptSearch, TSpellCheckRun); this file binds them to the
// Search and Tools menus and the grid's context menu, keeps the non-modal dialogs, and closes
// and reopens the in-place editors around every change of the table, as the line commands do.
#include "app/MainForm.h"

#include "editor/ScriptCommands.h"
#include "editor/ScriptSearch.h"
#include "editor/SpellCheckRun.h"
#include "editor/SpellChecker.h"
#include "editor/ui/CaptionEditors.h"
#include "editor/ui/CaptionGrid.h"
#include "editor/ui/FindReplaceDialogs.h"
#include "editor/ui/SpellCheckDialogs.h"
#include "show/Session.h"
#include "support/Log.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

void TMainForm::ConnectSearch() {
    // The spell checker keeps its configuration and the personal word list in the user's data
    // folder, where the log is.
    FSpellChecker = std::make_unique<TSpellChecker>(QFileInfo(FSession.Log().LogPath()).absolutePath());
    if (!FSpellChecker->LoadConfiguration())
        LogFileAdd(QStringLiteral("ConnectSearch"), QStringLiteral("no spelling dictionary installed"));
    CaptionGrid->SetHasMisspelling(
        [this](const QString& text) { return FSpellChecker->HasMisspelling(text); });
    connect(FSpellChecker.get(), &TSpellChecker::changed, CaptionGrid->viewport(),
            qOverload<>(&QWidget::update));
    FSpellUnderline = new TSpellUnderline(*CaptionEditors->CaptionEdit(), *FSpellChecker);
    // The caption editor's context menu on an underlined word: its suggestions, Ignore All,
    // Add, and the check dialog for the line.
    CaptionEditors->ExtendCaptionMenu = [this](QMenu* menu, int position) {
        const TSpellUnderline::TRange range = FSpellUnderline->WordAt(position);
        if (range.Length == 0) return;
        QLineEdit* edit = CaptionEditors->CaptionEdit();
        const QString word = edit->text().mid(range.Start, range.Length);
        QAction* first = menu->actions().value(0);
        auto add = [&](const QString& text, auto&& act) {
            QAction* a = new QAction(text, menu);
            connect(a, &QAction::triggered, this, act);
            menu->insertAction(first, a);
            return a;
        };
        const QStringList suggestions = FSpellChecker->Suggestions(word).mid(0, 8);
        for (const QString& suggestion : suggestions)
            add(suggestion, [edit, range, word, suggestion] {
                // Only while the word is still where the menu found it.
                if (edit->text().mid(range.Start, range.Length) != word) return;
                edit->setSelection(range.Start, range.Length);
                edit->insert(suggestion);
            });
        if (suggestions.isEmpty()) add(QStringLiteral("(no suggestions)"), [] {})->setEnabled(false);
        menu->insertSeparator(first);
        add(QStringLiteral("Ignore All"), [this, word] { FSpellChecker->IgnoreAll(word); });
        add(QStringLiteral("Add"), [this, word] { FSpellChecker->AddToPersonal(word); });
        add(QStringLiteral("Spelling..."), [this] { SpellCheckLineClick(); });
        menu->insertSeparator(first);
    };

    auto bind = [this](QMenu* menu, const QString& text, void (TMainForm::*handler)()) {
        QAction* a = MakeAvailable(menu, text);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    bind(Search1, QStringLiteral("Search"), &TMainForm::Search2Click);
    bind(Search1, QStringLiteral("Search Again"), &TMainForm::Search2Click);
    bind(Search1, QStringLiteral("Replace"), &TMainForm::Replace1Click);
    bind(Tools1, QStringLiteral("Spell Check"), &TMainForm::SpellCheck2Click);
    bind(Tools1, QStringLiteral("Setup Spell Checker"), &TMainForm::SetupSpellChecker2Click);
    bind(GridPopupMenu, QStringLiteral("Spell Check Line"), &TMainForm::SpellCheckLineClick);

    // Nothing of these dialogs may move the current line during the show: they go when the
    // show starts, and a spell check in progress ends there.
    connect(&FSession, &TSession::showModeChanged, this, [this](bool showMode) {
        if (!showMode) return;
        if (FFindDialog) FFindDialog->hide();
        if (FReplaceDialog) FReplaceDialog->hide();
        if (FSpellCheckDialog && FSpellCheckDialog->isVisible()) FSpellCheckDialog->CancelButton->click();
    });
}

void TMainForm::SelectFoundCell(int col, int row) {
    CaptionGrid->SelectScriptCell(col, row);
    CaptionGrid->scrollTo(CaptionGrid->currentIndex());
    CaptionEditors->CaptionGridSelectCell(col, row);
}

void TMainForm::Search2Click() {
    LogFileAdd(QStringLiteral("Search2Click"));
    if (!FFindDialog) {
        FFindDialog = new TFindDialog(this);
        connect(FFindDialog, &TFindDialog::find, this, &TMainForm::FindDialogFind);
    }
    FFindDialog->show();
    FFindDialog->raise();
    FFindDialog->activateWindow();
    FFindDialog->FindEdit->setFocus();
    FFindDialog->FindEdit->selectAll();
}

void TMainForm::FindDialogFind() {
    LogFileAdd(QStringLiteral("FindDialogFind"));
    if (ShowMode() || !FFindDialog) return;
    const QString find = FFindDialog->FindText();
    const bool matchCase = FFindDialog->MatchCase();
    const bool wholeWord = FFindDialog->WholeWord();
    const CaptionScript& script = FSession.Script();
    const auto hit =
        ScriptSearch::FindNext(script, script.CurrentCol(), script.CurrentRow(), [&](const QString& cell) {
            return ScriptSearch::FindMatches(cell, find, matchCase, wholeWord);
        });
    if (hit) SelectFoundCell(hit->Col, hit->Row);
}

void TMainForm::Replace1Click() {
    LogFileAdd(QStringLiteral("Replace1Click"));
    // One undo point for everything replaced while the dialog is open.
    FSession.Script().SetChanged(true);
    FSession.Script().AddToUndo();
    if (!FReplaceDialog) {
        FReplaceDialog = new TReplaceDialog(this);
        connect(FReplaceDialog, &TReplaceDialog::find, this, &TMainForm::ReplaceDialogFind);
        connect(FReplaceDialog, &TReplaceDialog::replace, this, [this] { ReplaceDialogReplace(false); });
        connect(FReplaceDialog, &TReplaceDialog::replaceAll, this, [this] { ReplaceDialogReplace(true); });
    }
    FReplaceDialog->show();
    FReplaceDialog->raise();
    FReplaceDialog->activateWindow();
    FReplaceDialog->FindEdit->setFocus();
    FReplaceDialog->FindEdit->selectAll();
}

void TMainForm::ReplaceDialogFind() {
    LogFileAdd(QStringLiteral("ReplaceDialogFind"));
    if (ShowMode() || !FReplaceDialog) return;
    const QString find = FReplaceDialog->FindText();
    const CaptionScript& script = FSession.Script();
    const auto hit =
        ScriptSearch::FindNext(script, script.CurrentCol(), script.CurrentRow(), [&](const QString& cell) {
            return ScriptSearch::ReplaceFindMatches(cell, find);
        });
    if (hit) SelectFoundCell(hit->Col, hit->Row);
}

void TMainForm::ReplaceDialogReplace(bool all) {
    LogFileAdd(QStringLiteral("ReplaceDialogReplace"), all ? QStringLiteral("all") : QString());
    if (ShowMode() || !FReplaceDialog) return;
    CaptionScript& script = FSession.Script();
    const QString find = FReplaceDialog->FindText();
    const QString replacement = FReplaceDialog->ReplaceText();
    // The open editor commits what was typed and closes before the table changes.
    CaptionEditors->CloseEditor();
    const int col = script.CurrentCol();
    const int row = script.CurrentRow();
    bool changed = false;
    if (all) {
        changed = ScriptSearch::ReplaceAll(script, col, row, find, replacement) > 0;
    } else {
        changed = ScriptSearch::ReplaceInCell(script, col, row, find, replacement);
    }
    // A replacement after a save is a change all the same: the flag says so.
    if (changed) script.SetChanged(true);
    // The cell's editor opens on its new text.
    if (!all) SelectFoundCell(col, row);
    CaptionGrid->viewport()->update();
}

void TMainForm::SpellCheck2Click() {
    LogFileAdd(QStringLiteral("SpellCheck2Click"));
    RunSpellCheck(FSession.Script().CurrentRow(), -1);
}

void TMainForm::SpellCheckLineClick() {
    LogFileAdd(QStringLiteral("SpellCheckLineClick"));
    const int row = FSession.Script().CurrentRow();
    RunSpellCheck(row, row);
}

void TMainForm::RunSpellCheck(int firstRow, int lastRow) {
    if (ShowMode()) return;
    if (!FSpellCheckDialog) {
        FSpellCheckDialog = new TSpellCheckDialog(*FSpellChecker, this);
        connect(FSpellCheckDialog, &TSpellCheckDialog::runEnded, this, [this](bool cancelled) {
            LogFileAdd(QStringLiteral("SpellCheckEnd"), cancelled ? QStringLiteral("cancelled") : QString());
            // The current caption goes back into the caption editor, corrected.
            if (ShowMode()) return;
            const CaptionScript& script = FSession.Script();
            if (script.RowCount() > 1) SelectFoundCell(CaptionScript::ColCaption, script.CurrentRow());
        });
    }
    // Any typing in an open editor is in the table before the check reads it.
    CaptionEditors->CloseEditor();
    auto run = std::make_unique<TSpellCheckRun>(FSession.Script(), *FSpellChecker, firstRow, lastRow);
    // The word prompt: the grid shows the line of the questioned word, in the first caption
    // column, and the dialog keeps the keyboard.
    run->WordPrompt = [this](int row) {
        LogFileAdd(QStringLiteral("SpellCheckWordPrompt"), QString::number(row));
        CaptionGrid->SelectScriptCell(CaptionScript::ColCaption, row);
        CaptionGrid->scrollTo(CaptionGrid->currentIndex());
        if (FSpellCheckDialog->isVisible()) {
            FSpellCheckDialog->raise();
            FSpellCheckDialog->activateWindow();
        }
    };
    run->BeforeChange = [this] { CaptionEditors->CloseEditor(); };
    FSpellCheckDialog->StartRun(std::move(run));
}

void TMainForm::SetupSpellChecker2Click() {
    LogFileAdd(QStringLiteral("SetupSpellChecker2Click"));
    if (!FSpellSetupDialog) {
        FSpellSetupDialog = new TSpellSetupDialog(*FSpellChecker, this);
        FSpellSetupDialog->setModal(true);
    }
    FSpellSetupDialog->Load();
    FSpellSetupDialog->show();
    FSpellSetupDialog->raise();
    FSpellSetupDialog->activateWindow();
}
