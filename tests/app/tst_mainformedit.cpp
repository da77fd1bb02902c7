// Undo and the clipboard in the main window, driven by real key events: the twelfth Undo,
// the caption editor's own single-step undo before the history, Copy of a line range, Cut
// and Delete of lines, Paste of CR LF lines, of LF-only text and into the caption editor.
#include "MainFormTestUtil.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "editor/UndoRing.h"
#include "editor/ui/CaptionEditors.h"
#include "editor/ui/CaptionGrid.h"
#include "show/Session.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

class TstMainFormEdit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void twelfthUndoKeepsTheOldestState();
    void editorUndoIsOneStepThenTheHistory();
    void copyOfALineRange();
    void cutAndDeleteRemoveLinesAndCanBeUndone();
    void pasteOfCrLfLinesAndOfLfOnlyText();
    void editorFocusKeepsTheEditorsClipboard();
    void renumberingCanBeUndone();

private:
    void MakeForm(int lines);
    QString Caption(int row) const { return FSession->Script().Cell(CaptionScript::ColCaption, row); }
    QStringList Captions() const {
        QStringList c;
        for (int r = 1; r < FSession->Script().RowCount(); ++r)
            c << Caption(r);
        return c;
    }
    // The caption editor, placed by selecting the caption cell of Row and holding the keyboard.
    QLineEdit* OpenEditor(int row);
    void SelectLines(int top, int bottom);
    // The grid takes the keyboard (the open editor runs its exit); on the caption column no
    // editor opens again, so the Edit menu's keys act on the selected lines.
    void GridTakesKeyboard();
    // After an Undo: the caption editor, when open, shows the restored cell of the current line.
    void VerifyOpenEditorShowsScript();

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    TScriptedPrompts::TShared FAnswers;
};

void TstMainFormEdit::initTestCase() {
    apptest::IsolateUserFolders();
}

void TstMainFormEdit::init() {
    FDir = std::make_unique<QTemporaryDir>();
}

void TstMainFormEdit::cleanup() {
    FForm.reset();
    FSession.reset();
    FDir.reset();
}

void TstMainFormEdit::MakeForm(int lines) {
    apptest::StartWindow(FSession, FForm, apptest::SessionOptions(*FDir),
                         std::make_unique<TScriptedPrompts>(FAnswers));
    FForm->EnterEditMode();
    CaptionScript& s = FSession->Script();
    s.SetRowCount(1);
    for (int i = 1; i <= lines; ++i) {
        s.SetCell(CaptionScript::ColLine, i, QString::number(i));
        s.SetCell(CaptionScript::ColJustification, i, QStringLiteral("Centre"));
        s.SetCell(CaptionScript::ColBright, i, QString::number(60 + i));
        s.SetCell(CaptionScript::ColSpeed, i, QString::number(20 + i));
        s.SetCell(CaptionScript::ColCaption, i, QStringLiteral("line %1").arg(i));
    }
    s.ResetUndo();
    FForm->Grid()->SelectScriptCell(CaptionScript::ColCaption, 1);
    FForm->activateWindow();
    FForm->Grid()->setFocus();
    QTRY_VERIFY(FForm->Grid()->hasFocus());
}

QLineEdit* TstMainFormEdit::OpenEditor(int row) {
    FForm->Grid()->SelectScriptCell(CaptionScript::ColCaption, row);
    QLineEdit* editor = FForm->Editors()->CaptionEdit();
    if (FForm->Editors()->OpenEditor() != TCaptionEditors::EEditor::Caption)
        FForm->Editors()->CaptionGridSelectCell(CaptionScript::ColCaption, row);
    [&] { QTRY_VERIFY(editor->hasFocus()); }();
    return editor;
}

void TstMainFormEdit::GridTakesKeyboard() {
    FForm->Grid()->setFocus();
    QTRY_VERIFY(FForm->Grid()->hasFocus());
    QCOMPARE(FForm->Editors()->OpenEditor(), TCaptionEditors::EEditor::None);
}

void TstMainFormEdit::VerifyOpenEditorShowsScript() {
    const TCaptionEditors* editors = FForm->Editors();
    const CaptionScript& s = FSession->Script();
    if (editors->OpenEditor() == TCaptionEditors::EEditor::Caption) {
        QVERIFY(editors->CaptionEdit()->hasFocus());
        QCOMPARE(editors->CaptionEdit()->text(), s.Cell(editors->EditedColumn(), s.CurrentRow()));
    } else {
        QVERIFY(FForm->Grid()->hasFocus());
    }
}

void TstMainFormEdit::SelectLines(int top, int bottom) {
    TCaptionGrid* grid = FForm->Grid();
    grid->SelectScriptCell(CaptionScript::ColCaption, top);
    const QModelIndex a = grid->model()->index(TCaptionGridModel::ModelRow(top), CaptionScript::ColCaption);
    const QModelIndex b =
        grid->model()->index(TCaptionGridModel::ModelRow(bottom), CaptionScript::ColCaption);
    grid->selectionModel()->select(QItemSelection(a, b), QItemSelectionModel::ClearAndSelect);
}

void TstMainFormEdit::twelfthUndoKeepsTheOldestState() {
    MakeForm(20);
    TCaptionGrid* grid = FForm->Grid();
    // Twelve Ctrl+Del on line 1 with the grid holding the keyboard: each records an undo point
    // and removes the line.
    QList<QStringList> states{Captions()};
    for (int i = 0; i < 12; ++i) {
        grid->SelectScriptCell(CaptionScript::ColCaption, 1);
        GridTakesKeyboard();
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        states << Captions();
    }
    QCOMPARE(FSession->Script().LineCount(), 8);
    QCOMPARE(FSession->UndoRing().Count(), TUndoRing::kSlots);
    // Eleven Undos walk back to the state before the second delete; the first is gone.
    for (int i = 11; i >= 1; --i) {
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Captions(), states.at(i));
        VerifyOpenEditorShowsScript();
    }
    // The twelfth and later ones keep restoring the oldest kept state.
    for (int again = 0; again < 2; ++again) {
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Captions(), states.at(1));
        VerifyOpenEditorShowsScript();
    }
    // That state stays in the history: a change made without an undo point is taken back too,
    // and the editor open on that cell shows the restored text, not the changed one.
    FSession->Script().SetCell(CaptionScript::ColCaption, 1, QStringLiteral("no undo point"));
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Captions(), states.at(1));
    VerifyOpenEditorShowsScript();
}

void TstMainFormEdit::editorUndoIsOneStepThenTheHistory() {
    MakeForm(5);
    CaptionScript& s = FSession->Script();
    // An undo point taken on line 2, then the caption of line 2 changed and its editor opened.
    QLineEdit* editor = OpenEditor(2);
    s.SetChanged(true);
    s.AddToUndo();
    s.SetCell(CaptionScript::ColCaption, 2, QStringLiteral("start"));
    GridTakesKeyboard();
    editor = OpenEditor(2);
    QCOMPARE(editor->text(), QStringLiteral("start"));
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, QStringLiteral(" typed"));
    QCOMPARE(editor->text(), QStringLiteral("start typed"));
    QCOMPARE(Caption(2), QStringLiteral("start typed"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    // Only the editor's typing went back (the cell with it); the history is untouched.
    QCOMPARE(editor->text(), QStringLiteral("start"));
    QVERIFY(!editor->isUndoAvailable());
    QCOMPARE(Caption(2), QStringLiteral("start"));
    QCOMPARE(FSession->UndoRing().Count(), 1);
    // The second Undo restores the undo point; the editor, open again on the same cell, shows
    // the restored caption, not the text it held.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Caption(2), QStringLiteral("line 2"));
    QCOMPARE(s.CurrentRow(), 2);
    VerifyOpenEditorShowsScript();
    QCOMPARE(FForm->Editors()->OpenEditor(), TCaptionEditors::EEditor::Caption);
}

void TstMainFormEdit::copyOfALineRange() {
    MakeForm(8);
    SelectLines(3, 5);
    QTest::keyClick(FForm->Grid(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line 3\r\nline 4\r\nline 5\r\n"));
    QCOMPARE(FSession->Script().LineCount(), 8);
    QVERIFY(!FSession->Script().Changed());
}

void TstMainFormEdit::cutAndDeleteRemoveLinesAndCanBeUndone() {
    MakeForm(6);
    const CaptionScript& s = FSession->Script();
    const QStringList before = Captions();
    SelectLines(2, 3);
    QTest::keyClick(FForm->Grid(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line 2\r\nline 3\r\n"));
    QCOMPARE(Captions(), (QStringList{"line 1", "line 4", "line 5", "line 6"}));
    // The Edit menu's Cut records its point twice (once itself, once as the context menu's Cut).
    QCOMPARE(FSession->UndoRing().Count(), 2);
    FForm->Undo1Click();
    FForm->Undo1Click();
    QCOMPARE(Captions(), before);

    // Ctrl+Del with the caption editor open deletes its selected text only; with the grid
    // holding the keyboard it removes the selected lines.
    SelectLines(4, 6);
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    QLineEdit* editor = FForm->Editors()->CaptionEdit();
    QVERIFY(editor->hasFocus());
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(editor->text(), QString());
    QCOMPARE(s.LineCount(), 6);
    // The editor's own undo brings its text back; its exit then leaves the script as it was.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->text(), QStringLiteral("line 4"));
    GridTakesKeyboard();
    QCOMPARE(Captions(), before);
    QTest::keyClick(FForm->Grid(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(Captions(), (QStringList{"line 1", "line 2", "line 3"}));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    QTest::keyClick(FForm->Grid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Captions(), before);
}

void TstMainFormEdit::pasteOfCrLfLinesAndOfLfOnlyText() {
    MakeForm(12);
    CaptionScript& s = FSession->Script();
    TCaptionGrid* grid = FForm->Grid();
    const QStringList before = Captions();

    // LF-only text inserts nothing (an undo point is still recorded).
    grid->SelectScriptCell(CaptionScript::ColCaption, 10);
    QGuiApplication::clipboard()->setText(QStringLiteral("one\ntwo\nthree\n"));
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Captions(), before);
    QVERIFY(s.Changed());
    QVERIFY(FSession->UndoRing().Count() > 0);

    // Three CR LF lines at line 10 repeat line 9's justification, brightness and speed.
    s.ResetUndo();
    grid->SelectScriptCell(CaptionScript::ColCaption, 10);
    QGuiApplication::clipboard()->setText(QStringLiteral("one\r\ntwo\r\nthree\r\n"));
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(s.LineCount(), 15);
    for (int r = 10; r <= 12; ++r) {
        QCOMPARE(Caption(r), (QStringList{"one", "two", "three"}).at(r - 10));
        QCOMPARE(s.Cell(CaptionScript::ColJustification, r), QStringLiteral("Centre"));
        QCOMPARE(s.Cell(CaptionScript::ColBright, r), QStringLiteral("69"));
        QCOMPARE(s.Cell(CaptionScript::ColSpeed, r), QStringLiteral("29"));
        QVERIFY(s.Cell(CaptionScript::ColLine, r).isEmpty());
    }
    QCOMPARE(Caption(13), QStringLiteral("line 10"));
    FForm->Undo1Click();
    FForm->Undo1Click();
    QCOMPARE(Captions(), before);
}

void TstMainFormEdit::editorFocusKeepsTheEditorsClipboard() {
    MakeForm(4);
    CaptionScript& s = FSession->Script();
    s.SetCell(CaptionScript::ColCaption, 2, QStringLiteral("abcdef"));
    QLineEdit* editor = OpenEditor(2);
    QCOMPARE(editor->text(), QStringLiteral("abcdef"));

    // Cut with one line selected cuts the editor's selected characters only.
    editor->setSelection(1, 2);
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(editor->text(), QStringLiteral("adef"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bc"));
    QCOMPARE(s.LineCount(), 4);

    // A single line without a break is pasted at the caret.
    editor->setCursorPosition(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("XY"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->text(), QStringLiteral("aXYdef"));
    QCOMPARE(s.LineCount(), 4);

    // The same text with CR LF makes a new line at the current line; the editor then holds it.
    // (The editor's exit first commits its text and appends the trailing empty line.)
    QGuiApplication::clipboard()->setText(QStringLiteral("XY\r\n"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(s.LineCount(), 6);
    QCOMPARE(Caption(6), QString());
    QCOMPARE(Caption(2), QStringLiteral("XY"));
    QCOMPARE(Caption(3), QStringLiteral("aXYdef"));
    QCOMPARE(editor->text(), QStringLiteral("XY"));
    QVERIFY(editor->hasFocus());

    // Ctrl+Del with the editor focused deletes its selected text, not lines.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(editor->text(), QString());
    QCOMPARE(s.LineCount(), 6);
}

void TstMainFormEdit::renumberingCanBeUndone() {
    MakeForm(4);
    CaptionScript& s = FSession->Script();
    s.SetCell(CaptionScript::ColLine, 2, QStringLiteral("2a"));
    s.SetCell(CaptionScript::ColLine, 3, QStringLiteral("x"));
    s.ResetUndo();
    FForm->Autonumberlines1Click(false);
    QCOMPARE(s.Cell(CaptionScript::ColLine, 3), QStringLiteral("3"));
    QTest::keyClick(FForm->Grid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(s.Cell(CaptionScript::ColLine, 2), QStringLiteral("2a"));
    QCOMPARE(s.Cell(CaptionScript::ColLine, 3), QStringLiteral("x"));
}

QTEST_MAIN(TstMainFormEdit)
#include "tst_mainformedit.moc"
