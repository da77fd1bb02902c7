// The line, cell and column commands from the main window: their shortcuts pressed on the grid
// in edit mode (and not acting in show mode), the questions they ask through the window's
// prompts, the grid's context menu, and the outputs finding their languages again when a
// language column is added or deleted.
#include "MainFormTestUtil.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "editor/ScriptCommands.h"
#include "editor/ui/CaptionEditors.h"
#include "editor/ui/CaptionGrid.h"
#include "outputs/OutputPortTable.h"
#include "script/ScriptFile.h"
#include "show/Session.h"

#include "support/ui/PromptDialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
using S = CaptionScript;

QString Column(const CaptionScript& s, int col) {
    QStringList cells;
    for (int r = 1; r < s.RowCount(); ++r)
        cells << s.Cell(col, r);
    return cells.join(QLatin1Char('|'));
}
} // namespace

// Each test builds its own window through MakeForm in a fresh temporary folder. The tests drive it
// by key clicks on the grid or editors, or by triggering the form's actions. They then read the
// script back through Column, CurrentRow and Changed.
class TstMainFormCommands : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    // Shared with the TScriptedPrompts the window gets: tests queue answers in AskAnswers and
    // TextAnswers before the command runs, then read the recorded Questions, Messages and
    // TextPrompts.
    TScriptedPrompts::TShared FAnswers;

    QString Path(const QString& name) const { return FDir->filePath(name); }
    CaptionScript& Script() { return FSession->Script(); }
    TCaptionGrid* Grid() { return FForm->Grid(); }

    // The window with a five-line script ("line 1" .. "line 5"), in edit mode, the grid focused.
    void MakeForm(bool editMode = true) {
        // The script is written into this test's own temporary folder, so every test row starts
        // from the same five numbered lines.
        const QString path = Path(QStringLiteral("five.lvc"));
        apptest::WriteNumberedScript(path, 5);
        // StartWindow fills both FSession and FForm. The window gets scripted prompts bound to
        // FAnswers instead of real dialogs.
        apptest::StartWindow(FSession, FForm, apptest::SessionOptions(*FDir),
                             std::make_unique<TScriptedPrompts>(FAnswers), path);
        // QTRY_COMPARE keeps polling until the script reports five lines, so no later step acts on
        // a script that is not loaded yet.
        QTRY_COMPARE(Script().LineCount(), 5);
        // Skipping this leaves the session in show mode, which
        // structuralShortcutsDoNothingInShowMode relies on.
        if (editMode) FForm->EnterEditMode();
        FForm->activateWindow();
        // Qt matches window shortcuts against the active window, so the menu keys sent to the grid
        // only reach their actions once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
        Grid()->setFocus();
        QTRY_VERIFY(Grid()->hasFocus());
        // Clears the changed flag set while loading, so each test's Changed() check reflects only
        // its own commands.
        Script().SetChanged(false);
    }
    // The grid's cursor shows the script's current cell.
    void VerifyGridFollows() {
        // ModelRow maps a script row to the grid's model row; the column is compared directly.
        QCOMPARE(Grid()->currentIndex().row(), TCaptionGridModel::ModelRow(Script().CurrentRow()));
        QCOMPARE(Grid()->currentIndex().column(), Script().CurrentCol());
    }

private slots:
    // Runs once for the whole test case, before any window is built.
    void initTestCase() {
        apptest::IsolateUserFolders();
    }
    void init() {
        // A new folder for each test function and each data row; cleanup deletes it after the form
        // and session.
        FDir = std::make_unique<QTemporaryDir>();
        // Drops queued answers and recorded prompts from the previous test.
        FAnswers = {};
    }
    void cleanup() {
        // The form goes first, then the session it was started with, then the folder holding the
        // script.
        FForm.reset();
        FSession.reset();
        FDir.reset();
    }

    // Each row gives a key with modifiers, the starting cell (row, col), the caption column
    // expected afterwards as joined by Column, and the expected current row.
    void shortcuts_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("captions");
        QTest::addColumn<int>("rowAfter");
        // Kept as int because the data columns are int; the test casts them back to Qt::Key and
        // Qt::KeyboardModifiers.
        const int shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
        QTest::newRow("Shift+Ins inserts a line")
            << int(Qt::Key_Insert) << shift << 3 << 6 << "line 1|line 2||line 3|line 4|line 5" << 3;
        QTest::newRow("Shift+Del deletes the line")
            << int(Qt::Key_Delete) << shift << 3 << 6 << "line 1|line 2|line 4|line 5" << 3;
        // Deleting row 5 of five leaves four lines, so the cursor falls back to row 4.
        QTest::newRow("Shift+Del on the last line")
            << int(Qt::Key_Delete) << shift << 5 << 6 << "line 1|line 2|line 3|line 4" << 4;
        QTest::newRow("Ctrl+P breaks the line")
            << int(Qt::Key_P) << ctrl << 2 << 6 << "line 1||line 2|line 3|line 4|line 5" << 2;
        QTest::newRow("Ctrl+P on the last line appends a line and splits")
            << int(Qt::Key_P) << ctrl << 5 << 6 << "line 1|line 2|line 3|line 4||line 5|" << 5;
        QTest::newRow("Alt+Ins shifts the caption column down")
            << int(Qt::Key_Insert) << alt << 2 << 6 << "line 1||line 2|line 3|line 4" << 2;
        // Column 1 holds no captions, so the caption column must come out unchanged.
        QTest::newRow("Alt+Ins on the CUE column does nothing")
            << int(Qt::Key_Insert) << alt << 2 << 1 << "line 1|line 2|line 3|line 4|line 5" << 2;
        // A "CO:" line goes in at row 2, and the cursor stays on it.
        QTest::newRow("Ctrl+M adds a comment line")
            << int(Qt::Key_M) << ctrl << 2 << 6 << "line 1|CO:|line 2|line 3|line 4|line 5" << 2;
        // Committed as the caption editor's exit does: the last line's caption is not empty, so a
        // fresh last line follows.
        QTest::newRow("Ctrl+I inserts an italic toggle")
            << int(Qt::Key_I) << ctrl << 2 << 6 << "line 1|\x1fline 2|line 3|line 4|line 5|" << 2;
        // Home and End only move the cursor, so for these rows the test expects Changed() to stay
        // false.
        QTest::newRow("Ctrl+Home goes to the top")
            << int(Qt::Key_Home) << ctrl << 4 << 6 << "line 1|line 2|line 3|line 4|line 5" << 1;
        QTest::newRow("Ctrl+End goes to the bottom")
            << int(Qt::Key_End) << ctrl << 2 << 6 << "line 1|line 2|line 3|line 4|line 5" << 5;
    }
    // Every row starts with the cursor placed by SetCurrentCell and checked against the grid
    // before the key is sent to the grid.
    void shortcuts() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, captions);
        QFETCH(int, rowAfter);
        MakeForm();
        Script().SetCurrentCell(col, row);
        VerifyGridFollows();
        QTest::keyClick(Grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(Column(Script(), S::ColCaption), captions);
        QCOMPARE(Script().CurrentRow(), rowAfter);
        VerifyGridFollows();
        // The test expects Changed() false exactly for the Home and End rows, and true for every
        // other row.
        const bool moves = key == Qt::Key_Home || key == Qt::Key_End;
        QCOMPARE(Script().Changed(), !moves);
        // None of these shortcuts may raise a question or a message.
        QVERIFY(FAnswers.Questions.isEmpty() && FAnswers.Messages.isEmpty());
    }

    // The menu keys typed into the open caption editor act as they do on the grid, although a
    // line edit takes Shift+Del and Shift+Ins as its own Cut and Paste and Ctrl+Home and
    // Ctrl+End as caret moves. The typed text is committed first (its exit also appends the
    // trailing empty line), and the editor opens again on the current line.
    void shortcutsFromTheCaptionEditor_data() {
        // Same shape as shortcuts_data without a start cell: every row starts on row 3 of the
        // caption column with " x" typed.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("captions");
        QTest::addColumn<int>("rowAfter");
        const int shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("Shift+Del deletes the line")
            << int(Qt::Key_Delete) << shift << "line 1|line 2|line 4|line 5|" << 3;
        QTest::newRow("Shift+Ins inserts a line")
            << int(Qt::Key_Insert) << shift << "line 1|line 2||line 3 x|line 4|line 5|" << 3;
        QTest::newRow("Ctrl+Home goes to the top")
            << int(Qt::Key_Home) << ctrl << "line 1|line 2|line 3 x|line 4|line 5|" << 1;
        // The bottom is row 6, the empty line appended by the commit, not row 5.
        QTest::newRow("Ctrl+End goes to the bottom")
            << int(Qt::Key_End) << ctrl << "line 1|line 2|line 3 x|line 4|line 5|" << 6;
    }
    void shortcutsFromTheCaptionEditor() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, captions);
        QFETCH(int, rowAfter);
        MakeForm();
        // Putting the cursor on a caption cell opens the caption editor; QTRY waits until it has
        // the keyboard.
        Script().SetCurrentCell(S::ColCaption, 3);
        QLineEdit* editor = FForm->Editors()->CaptionEdit();
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral(" x"));
        QCOMPARE(editor->text(), QStringLiteral("line 3 x"));
        // Sent to the line edit, not the grid, so the line edit's own bindings for these keys
        // would otherwise win.
        QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(Column(Script(), S::ColCaption), captions);
        QCOMPARE(Script().CurrentRow(), rowAfter);
        VerifyGridFollows();
        QCOMPARE(FForm->Editors()->OpenEditor(), TCaptionEditors::EEditor::Caption);
        QVERIFY(editor->hasFocus());
        // The reopened editor shows the caption of the row the command left current.
        QCOMPARE(editor->text(), Script().Cell(S::ColCaption, rowAfter));
        // An empty clipboard shows that Shift+Del did not act as the line edit's Cut.
        QCOMPARE(QApplication::clipboard()->text(), QString());
    }

    // Renumbering from the line number editor closes it and leaves the keyboard with the grid,
    // not with the next widget of the window (the quick-text field).
    void renumberFromTheLineNumberEditor() {
        // Same idea as the caption editor test, but on the line number column, which opens the
        // line number editor.
        MakeForm();
        Script().SetCurrentCell(S::ColLine, 2);
        QLineEdit* editor = FForm->Editors()->LineNumberEdit();
        QTRY_VERIFY(editor->hasFocus());
        // Queued before the key because the scripted prompt takes its answer when the question is
        // asked.
        FAnswers.AskAnswers.push_back(QMessageBox::Ok);
        // Ctrl+Alt+L is the Autonumberlines1 shortcut, checked in editMenuItemsAreAvailable.
        QTest::keyClick(editor, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(FAnswers.Questions, QStringList{TScriptCommands::RenumberQuestion()});
        QCOMPARE(FForm->Editors()->OpenEditor(), TCaptionEditors::EEditor::None);
        QVERIFY(editor->isHidden());
        QVERIFY(Grid()->hasFocus());
        // Renumbering keeps the current row at 2.
        QCOMPARE(Script().CurrentRow(), 2);
    }

    // Shift+Del from the line number editor: the editor stays on the current line and shows
    // the number of the line that moved up into it.
    void deleteLineFromTheLineNumberEditor() {
        // With the line number editor open on row 3, Shift+Del must act on the script, not on the
        // editor's text.
        MakeForm();
        Script().SetCurrentCell(S::ColLine, 3);
        QLineEdit* editor = FForm->Editors()->LineNumberEdit();
        QTRY_VERIFY(editor->hasFocus());
        QCOMPARE(editor->text(), QStringLiteral("3"));
        QTest::keyClick(editor, Qt::Key_Delete, Qt::ShiftModifier);
        // Deleting a line does not renumber: the old number 3 is gone and 4 and 5 keep theirs.
        QCOMPARE(Column(Script(), S::ColLine), QStringLiteral("1|2|4|5"));
        QCOMPARE(Script().CurrentRow(), 3);
        QCOMPARE(FForm->Editors()->OpenEditor(), TCaptionEditors::EEditor::LineNumber);
        // Row 3 now holds the line numbered 4, and the editor shows that number.
        QCOMPARE(editor->text(), QStringLiteral("4"));
        QVERIFY(editor->hasFocus());
    }

    // During the show the Edit menu is off, and with it every one of its shortcuts.
    void structuralShortcutsDoNothingInShowMode() {
        // Passing false skips EnterEditMode, so the window stays in show mode, as the next check
        // confirms.
        MakeForm(false);
        QVERIFY(FSession->ShowMode());
        Script().SetCurrentRow(3);
        const QString before = Column(Script(), S::ColCaption);
        // Every editing shortcut from shortcuts plus renumber. Home and End are left out because
        // they only move the cursor.
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Insert, Qt::ShiftModifier},
            {Qt::Key_Delete, Qt::ShiftModifier},
            {Qt::Key_P, Qt::ControlModifier},
            {Qt::Key_Insert, Qt::AltModifier},
            {Qt::Key_M, Qt::ControlModifier},
            {Qt::Key_I, Qt::ControlModifier},
            {Qt::Key_L, Qt::ControlModifier | Qt::AltModifier}};
        for (const auto& [key, mods] : keys)
            QTest::keyClick(Grid(), key, mods);
        QCOMPARE(Column(Script(), S::ColCaption), before);
        // The line numbers are untouched too, so Ctrl+Alt+L did not renumber.
        QCOMPARE(Column(Script(), S::ColLine), QStringLiteral("1|2|3|4|5"));
        QVERIFY(!Script().Changed());
        // Not even renumbering's question was asked.
        QVERIFY(FAnswers.Questions.isEmpty());
    }

    void renumberAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("lines");
        QTest::newRow("OK") << int(QMessageBox::Ok) << "1|2|3|4|5|6";
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << "1|2||3|4|5";
    }
    void renumberAsksFirst() {
        QFETCH(int, answer);
        QFETCH(QString, lines);
        MakeForm();
        Script().SetCurrentCell(S::ColCaption, 3);
        // The inserted line has no number, so renumbering has something visible to change.
        QTest::keyClick(Grid(), Qt::Key_Insert, Qt::ShiftModifier);
        FAnswers.AskAnswers.push_back(QMessageBox::StandardButton(answer));
        QTest::keyClick(Grid(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(FAnswers.Questions, QStringList{TScriptCommands::RenumberQuestion()});
        QCOMPARE(Column(Script(), S::ColLine), lines);
    }

    // Rows 2 and 4 get 80-character captions. Ctrl+L starting from row 1 must stop on each in
    // turn.
    void findNextOverlengthLine() {
        MakeForm();
        Script().SetCell(S::ColCaption, 2, QString(80, QLatin1Char('W')));
        Script().SetCell(S::ColCaption, 4, QString(80, QLatin1Char('M')));
        Script().SetCurrentCell(S::ColCaption, 1);
        QTest::keyClick(Grid(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(Script().CurrentRow(), 2);
        QTest::keyClick(Grid(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(Script().CurrentRow(), 4);
        VerifyGridFollows();
        // No more: it stays, says nothing and does not wrap.
        QTest::keyClick(Grid(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(Script().CurrentRow(), 4);
        QVERIFY(FAnswers.Messages.isEmpty() && !Script().Changed());
    }

    void markerItems() {
        MakeForm();
        Script().SetCurrentCell(S::ColCaption, 2);
        // Marks row 2 as an auto output start; the marker row carries no line number.
        FForm->AddAutoOutputStart1->trigger();
        QVERIFY(Script().IsAutoStart(2));
        QCOMPARE(Script().Cell(S::ColLine, 2), QString());
        FForm->RemoveAutoMarker1->trigger();
        // After removing the marker, the captions are back to the original five lines.
        QCOMPARE(Column(Script(), S::ColCaption), QStringLiteral("line 1|line 2|line 3|line 4|line 5"));
        FForm->AddAutoOutputStop1->trigger();
        QVERIFY(Script().IsAutoStop(2));
        FForm->RemoveAutoMarker1->trigger();
        // The comment marker makes a new row 2, which the next line gives the text "CO:house
        // lights".
        FForm->MakeLineaComment1->trigger();
        Script().SetCell(S::ColCaption, 2, QStringLiteral("CO:house lights"));
        FForm->RemoveCommentMarker1->trigger();
        QCOMPARE(Column(Script(), S::ColCaption),
                 QStringLiteral("line 1|house lights|line 2|line 3|line 4|line 5"));
        QVERIFY(Script().Changed());
    }

    // Right-click "Delete Line" deletes; "Insert Line" inserts.
    void contextMenuLineItems() {
        MakeForm();
        Script().SetCurrentCell(S::ColCaption, 2);
        // Both context menu items must be enabled on a caption cell in edit mode.
        QVERIFY(FForm->PopupDeleteLine->isEnabled() && FForm->PopupInsertLine->isEnabled());
        FForm->PopupDeleteLine->trigger();
        QCOMPARE(Column(Script(), S::ColCaption), QStringLiteral("line 1|line 3|line 4|line 5"));
        FForm->PopupInsertLine->trigger();
        QCOMPARE(Column(Script(), S::ColCaption), QStringLiteral("line 1||line 3|line 4|line 5"));
        VerifyGridFollows();
    }

    void addLanguageColumn() {
        MakeForm();
        // The scripted prompt hands this name to the next line input.
        FAnswers.TextAnswers.push_back(QStringLiteral("German"));
        FForm->AddLanguageColumn1->trigger();
        // The scripted prompt records the input kind, title and prompt text, joined as shown.
        QCOMPARE(FAnswers.TextPrompts,
                 QStringList{"line:Add an output language|Please enter the name of the new language"});
        // The five-line script has seven columns; the new language becomes column 7, with its name
        // in header row 0.
        QCOMPARE(Script().ColCount(), 8);
        QCOMPARE(Script().Cell(7, 0), QStringLiteral("German"));
        QVERIFY(Script().Changed());
        // Cancel adds nothing; OK on an empty name adds a column without a name.
        FForm->AddLanguageColumn1->trigger();
        QCOMPARE(Script().ColCount(), 8);
        // An empty string is an OK with an empty name, unlike the missing answer above, so a ninth
        // column is added.
        FAnswers.TextAnswers.push_back(QStringLiteral(""));
        FForm->AddLanguageColumn1->trigger();
        QCOMPARE(Script().ColCount(), 9);
        QCOMPARE(Script().Cell(8, 0), QString());
        // At 24 columns nothing is asked.
        while (Script().ColCount() < S::kMaxColumns)
            QVERIFY(Script().AddLanguageColumn(QStringLiteral("x")));
        FAnswers.TextPrompts.clear();
        FForm->AddLanguageColumn1->trigger();
        // At the limit the command returns before prompting, so no text prompt is recorded.
        QVERIFY(FAnswers.TextPrompts.isEmpty());
        QCOMPARE(Script().ColCount(), S::kMaxColumns);
    }

    // Each row gives the selection's left column, the answer queued for the question, whether the
    // question is asked, whether the fixed-column message is shown, and the expected column count.
    void deleteColumn_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("told");
        QTest::addColumn<int>("colsAfter");
        // Caption column 6 and speed column 4 are refused with a message and no question, so all
        // nine columns stay.
        QTest::newRow("Caption column refused") << 6 << int(QMessageBox::Yes) << false << true << 9;
        QTest::newRow("Speed column refused") << 4 << int(QMessageBox::Yes) << false << true << 9;
        // Column 7 is "French"; on Yes it goes, and "German" moves from 8 to 7.
        QTest::newRow("language column, Yes") << 7 << int(QMessageBox::Yes) << true << false << 8;
        QTest::newRow("language column, No") << 7 << int(QMessageBox::No) << true << false << 9;
    }
    void deleteColumn() {
        QFETCH(int, left);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, told);
        QFETCH(int, colsAfter);
        MakeForm();
        // French and German become columns 7 and 8, nine columns in all.
        QVERIFY(Script().AddLanguageColumn(QStringLiteral("French")));
        QVERIFY(Script().AddLanguageColumn(QStringLiteral("German")));
        Script().SetChanged(false);
        // A range from Left to the last column, the cursor in its last column: the left edge goes.
        Script().SetCurrentCell(8, 2);
        QItemSelectionModel* sel = Grid()->selectionModel();
        sel->select(QItemSelection(Grid()->model()->index(0, left), Grid()->model()->index(2, 8)),
                    QItemSelectionModel::ClearAndSelect);
        QCOMPARE(FForm->SelectionLeftColumn(), left);
        FAnswers.AskAnswers.push_back(QMessageBox::StandardButton(answer));
        FForm->PopupDeleteColumn->trigger();
        QCOMPARE(FAnswers.Questions.contains(TScriptCommands::DeleteColumnQuestion()), asked);
        QCOMPARE(FAnswers.Messages.contains(TScriptCommands::FixedColumnMessage()), told);
        QCOMPARE(Script().ColCount(), colsAfter);
        // The script counts as changed only when a column was actually removed.
        QCOMPARE(Script().Changed(), colsAfter != 9);
        if (colsAfter == 8) QCOMPARE(Script().Cell(7, 0), QStringLiteral("German"));
    }

    // The outputs find their languages by the column headers: adding the column an output
    // asks for serves it, deleting it leaves the output without a language again.
    void languageColumnsReResolveTheOutputs() {
        MakeForm();
        TOutputs& outputs = FSession->Outputs();
        // A serial output (its port opens only on a send; nothing is sent in edit mode).
        outputs.Config.Entries = {TOutputConfigEntry{
            QStringLiteral("Serial Port"),
            {QStringLiteral("/dev/lumivanta-no-such-port"), QStringLiteral("Language: German")}}};
        outputs.Build();
        // Build works in the background, so QTRY waits for the table to finish before asking about
        // languages.
        QTRY_VERIFY(!outputs.Table().IsBuilding());
        // The output asks for German, and no column has that name yet.
        QVERIFY(outputs.Table().LanguageMissing(0));
        // Counts every LanguagesResolved emitted from here on.
        QSignalSpy resolved(&outputs.Table(), &TOutputPortTable::LanguagesResolved);
        FAnswers.TextAnswers.push_back(QStringLiteral("German"));
        FForm->AddLanguageColumn1->trigger();
        // (Once for the new column, once more for its name.)
        const qsizetype afterAdd = resolved.count();
        // At least once, because the number of emissions from adding a named column is not pinned
        // down.
        QVERIFY(afterAdd >= 1);
        QVERIFY(!outputs.Table().LanguageMissing(0));

        // Column 7 is the German column just added; it is selected alone for deletion.
        Script().SetCurrentCell(7, 1);
        Grid()->selectionModel()->select(Grid()->model()->index(0, 7), QItemSelectionModel::ClearAndSelect);
        FAnswers.AskAnswers.push_back(QMessageBox::Yes);
        FForm->PopupDeleteColumn->trigger();
        QCOMPARE(Script().ColCount(), 7);
        // Deleting the column must resolve the languages again, leaving the output without German.
        QVERIFY(resolved.count() > afterAdd);
        QVERIFY(outputs.Table().LanguageMissing(0));
    }

    // The real prompts: "Really delete entire column?" has No as its Enter button, and the
    // one-line input tells OK on an empty field (an empty name) from Cancel.
    void realPromptsDefaultsAndEmptyAnswers() {
        // The real prompts, no scripted answers. Each singleShot(0) runs once the modal dialog's
        // event loop is running.
        TQtUserPrompts prompts;
        QMessageBox::StandardButton defaultSeen = QMessageBox::NoButton;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Records which button Return will press before pressing it.
            if (box->defaultButton()) defaultSeen = box->standardButton(box->defaultButton());
            QTest::keyClick(box, Qt::Key_Return);
        });
        // Return picks the default button, so the call returns No even though Yes is offered
        // first.
        QCOMPARE(prompts.AskWithDefault(nullptr, TScriptCommands::DeleteColumnQuestion(),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
                                        QMessageBox::No),
                 QMessageBox::No);
        QCOMPARE(defaultSeen, QMessageBox::No);

        // answerLine clears the field, then confirms with Return or cancels with Escape.
        auto answerLine = [&](bool ok) {
            QTimer::singleShot(0, [ok] {
                auto* dialog = qobject_cast<TPromptDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                dialog->Line()->clear();
                QTest::keyClick(dialog->Line(), ok ? Qt::Key_Return : Qt::Key_Escape);
            });
            return prompts.LineInput(nullptr, TScriptCommands::AddLanguageTitle(),
                                     TScriptCommands::AddLanguagePrompt(), QString());
        };
        const QString empty = answerLine(true);
        // OK on an empty field returns an empty but non-null string. Cancel returns a null one.
        QVERIFY(empty.isEmpty() && !empty.isNull());
        QVERIFY(answerLine(false).isNull());
    }

    void editMenuItemsAreAvailable() {
        MakeForm();
        // All the Edit menu's command actions plus the context menu's Delete Column.
        for (QAction* a : {FForm->InsertLine1, FForm->DeleteLine1, FForm->BreakLine1, FForm->InsertCell1,
                           FForm->Autonumberlines1, FForm->InsertItalicToggle1, FForm->MakeLineaComment1,
                           FForm->RemoveCommentMarker1, FForm->AddAutoOutputStart1, FForm->AddAutoOutputStop1,
                           FForm->RemoveAutoMarker1, FForm->AddLanguageColumn1,
                           FForm->Findnextoverlengthline1, FForm->PopupDeleteColumn}) {
            // Checked for null before use, so a missing action fails here rather than crashing.
            QVERIFY(a);
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
            // The placeholder tooltip would mean the item is not wired to a command.
            QVERIFY2(a->toolTip() != TMainForm::NotAvailableYet(), qPrintable(a->text()));
        }
        // These key sequences are the ones the shortcut tests above press.
        QCOMPARE(FForm->InsertLine1->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Insert));
        QCOMPARE(FForm->Autonumberlines1->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L));
        QCOMPARE(FForm->Findnextoverlengthline1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    }
};

// QTEST_MAIN creates the QApplication needed by the windows, dialogs and clipboard, then runs
// every private slot.
QTEST_MAIN(TstMainFormCommands)
#include "tst_mainformcommands.moc"
