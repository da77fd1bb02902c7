// A short script written in edit mode from the keyboard alone, every key sent where a real key
// goes (the widget holding the keyboard): captions typed, Enter splitting, Delete joining,
// Shift+Ins and Shift+Del inserting and deleting lines, a comment marker, renumbering; then
// Ctrl+Z walking back through those edits, and lines copied with Ctrl+C and pasted elsewhere
// with Ctrl+V as CR LF text.
#include "MainFormTestUtil.h"
#include "ScriptedPrompts.h"
#include "editor/ScriptCommands.h"
#include "editor/UndoRing.h"
#include "editor/ui/CaptionEditors.h"
#include "editor/ui/CaptionGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace {
using S = CaptionScript;

// Every line as "line number|caption".
QStringList Lines(const CaptionScript& s) {
    QStringList lines;
    for (int r = 1; r < s.RowCount(); ++r)
        lines << s.Cell(S::ColLine, r) + QLatin1Char('|') + s.Cell(S::ColCaption, r);
    return lines;
}
} // namespace

class TstEditorKeyboard : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    TScriptedPrompts::TShared FAnswers;

    CaptionScript& Script() { return FSession->Script(); }
    QLineEdit* CaptionEdit() { return FForm->Editors()->CaptionEdit(); }
    // A key as the keyboard sends it: to the widget that has the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, key, modifiers);
    }
    void Type(const QString& text) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClicks(focus, text);
    }
    // The caption editor holds the keyboard on Row with Text.
    void VerifyCaptionEditor(int row, const QString& text) {
        QCOMPARE(FForm->Editors()->OpenEditor(), TCaptionEditors::EEditor::Caption);
        QVERIFY(CaptionEdit()->hasFocus());
        QCOMPARE(Script().CurrentRow(), row);
        QCOMPARE(CaptionEdit()->text(), text);
    }

private slots:
    void initTestCase() { apptest::IsolateUserFolders(); }
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        FAnswers = {};
    }
    void cleanup() {
        FForm.reset();
        FSession.reset();
        FDir.reset();
    }

    void writeUndoCopyAndPaste() {
        apptest::StartWindow(FSession, FForm, apptest::SessionOptions(*FDir),
                             std::make_unique<TScriptedPrompts>(FAnswers));
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
        FForm->Grid()->setFocus();
        QTRY_VERIFY(FForm->Grid()->hasFocus());
        // A new script: one empty line. F4 goes to edit mode; the caption cell of line 1 is
        // where the captioner starts.
        QCOMPARE(Lines(Script()), QStringList{"|"});
        Key(Qt::Key_F4);
        QVERIFY(FForm->GoToEdit1->isChecked());
        Script().SetCurrentCell(S::ColCaption, 1);
        VerifyCaptionEditor(1, QString());

        // Each structural edit below records the script as it was before it; Undo comes back
        // through these states in reverse.
        QList<QStringList> before;
        auto structural = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            before << Lines(Script());
            Key(key, modifiers);
        };

        // Captions typed; Enter at the end keeps the text on its line and adds the trailing
        // empty line (the first undo point holds the script as it is then); Down goes on to it.
        Type(QStringLiteral("One two"));
        Key(Qt::Key_Return);
        VerifyCaptionEditor(1, QStringLiteral("One two"));
        const QStringList first{"|One two", "|"};
        QCOMPARE(Lines(Script()), first);
        Key(Qt::Key_Down);
        Type(QStringLiteral("Three"));
        Key(Qt::Key_Down);
        QCOMPARE(Lines(Script()), (QStringList{"|One two", "|Three", "|"}));

        // Enter after "One ": "two" goes in front of the next line's caption with a blank.
        Key(Qt::Key_Up);
        Key(Qt::Key_Up);
        VerifyCaptionEditor(1, QStringLiteral("One two"));
        for (int i = 0; i < 4; ++i)
            Key(Qt::Key_Right);
        structural(Qt::Key_Return);
        VerifyCaptionEditor(1, QStringLiteral("One "));
        QCOMPARE(Lines(Script()), (QStringList{"|One ", "|two Three", "|"}));

        // Delete at the end of the text joins the next line back.
        Key(Qt::Key_End);
        structural(Qt::Key_Delete);
        QCOMPARE(CaptionEdit()->text(), QStringLiteral("One two Three"));
        QCOMPARE(CaptionEdit()->cursorPosition(), 4);
        QCOMPARE(Lines(Script()), (QStringList{"|One two Three", "|"}));

        // Shift+Ins: a new line 1 for a title.
        structural(Qt::Key_Insert, Qt::ShiftModifier);
        VerifyCaptionEditor(1, QString());
        Type(QStringLiteral("Title"));
        QCOMPARE(Lines(Script()), (QStringList{"|Title", "|One two Three", "|"}));

        // Ctrl+M on line 2: a comment line above it, the caret after the marker.
        Key(Qt::Key_Down);
        structural(Qt::Key_M, Qt::ControlModifier);
        VerifyCaptionEditor(2, QStringLiteral("CO:"));
        QCOMPARE(CaptionEdit()->cursorPosition(), 3);
        Type(QStringLiteral(" act one"));
        QCOMPARE(Lines(Script()), (QStringList{"|Title", "|CO: act one", "|One two Three", "|"}));

        // Shift+Del on the last line, "One two Three" on line 3 becomes the last.
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        VerifyCaptionEditor(4, QString());
        structural(Qt::Key_Delete, Qt::ShiftModifier);
        VerifyCaptionEditor(3, QStringLiteral("One two Three"));
        QCOMPARE(Lines(Script()), (QStringList{"|Title", "|CO: act one", "|One two Three"}));

        // Ctrl+Alt+L renumbers every line after its question.
        FAnswers.AskAnswers.push_back(QMessageBox::Ok);
        structural(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(FAnswers.Questions, QStringList{TScriptCommands::RenumberQuestion()});
        const QStringList written{"1|Title", "2|CO: act one", "3|One two Three"};
        QCOMPARE(Lines(Script()), written);
        // Renumbering closes only the line number editor: the caption editor keeps the keyboard.
        VerifyCaptionEditor(3, QStringLiteral("One two Three"));

        // Ctrl+Z walks back through every structural edit, in reverse, to the first state kept;
        // after each step an open caption editor shows the restored cell. (An editor's exit
        // records the state after its commit, so some steps show no change.)
        QVERIFY(FSession->UndoRing().Count() <= TUndoRing::kSlots);
        QList<QStringList> seen{Lines(Script())};
        for (int i = 0; i < 3 * TUndoRing::kSlots && FSession->UndoRing().Count() > 1; ++i) {
            Key(Qt::Key_Z, Qt::ControlModifier);
            if (FForm->Editors()->OpenEditor() == TCaptionEditors::EEditor::Caption)
                QCOMPARE(CaptionEdit()->text(), Script().Cell(S::ColCaption, Script().CurrentRow()));
            if (seen.constLast() != Lines(Script())) seen << Lines(Script());
        }
        Key(Qt::Key_Z, Qt::ControlModifier);
        if (seen.constLast() != Lines(Script())) seen << Lines(Script());
        int found = 0;
        for (int i = before.size() - 1; i >= 0; --i) {
            const int at = seen.indexOf(before.at(i), found);
            QVERIFY2(at >= 0, qPrintable(QStringLiteral("state before edit %1 not restored: %2")
                                             .arg(i)
                                             .arg(before.at(i).join(QLatin1Char(';')))));
            found = at;
        }
        // At the bottom of the history Undo keeps restoring the oldest state.
        const QStringList oldest = Lines(Script());
        QCOMPARE(oldest, seen.constLast());
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Lines(Script()), oldest);
        QCOMPARE(oldest, first);

        // Lines to copy: a second caption typed on line 2 (Down takes the editor there).
        VerifyCaptionEditor(1, QStringLiteral("One two"));
        Key(Qt::Key_Down);
        Type(QStringLiteral("Three"));
        Key(Qt::Key_Down);
        const QStringList typed{"|One two", "|Three", "|"};
        QCOMPARE(Lines(Script()), typed);

        // Up to line 1 (the caret at 0), Left hands the keyboard to the grid, Shift+Down selects
        // two lines, Ctrl+C copies their captions as CR LF lines.
        Key(Qt::Key_Up);
        Key(Qt::Key_Up);
        VerifyCaptionEditor(1, QStringLiteral("One two"));
        Key(Qt::Key_Left);
        QVERIFY(FForm->Grid()->hasFocus());
        QCOMPARE(FForm->Editors()->OpenEditor(), TCaptionEditors::EEditor::None);
        Key(Qt::Key_Down, Qt::ShiftModifier);
        Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("One two\r\nThree\r\n"));
        QCOMPARE(Lines(Script()), typed);

        // Down to the last line (the selection's cursor is on line 2); Ctrl+V inserts the two
        // lines there.
        QCOMPARE(Script().CurrentRow(), 2);
        Key(Qt::Key_Down);
        QCOMPARE(Script().CurrentRow(), 3);
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Lines(Script()), (QStringList{"|One two", "|Three", "|One two", "|Three", "|"}));
        // The editor open on the first pasted line writes what is typed next to its own cell.
        QCOMPARE(FForm->Editors()->OpenEditor(), TCaptionEditors::EEditor::Caption);
        const int col = FForm->Editors()->EditedColumn();
        QCOMPARE(CaptionEdit()->text(), Script().Cell(col, 3));
        QVERIFY(CaptionEdit()->hasFocus());
        Type(QStringLiteral("x"));
        QCOMPARE(Script().Cell(col, 3), CaptionEdit()->text());
        QVERIFY(Script().Cell(col, 3).endsWith(QLatin1Char('x')));
        // Ctrl+Z takes back that typing first (the editor's own step), then the paste.
        const QString pastedCell = Script().Cell(col, 3).chopped(1);
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Script().Cell(col, 3), pastedCell);
        QCOMPARE(Script().RowCount(), 6);
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Lines(Script()), typed);
    }
};

QTEST_MAIN(TstEditorKeyboard)
#include "tst_editorkeyboard.moc"
