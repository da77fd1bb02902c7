// The in-place cell editors driven by real key events on an offscreen window: where they are
// placed, what they write to the script (the current line or every selected line), the caption
// editor's keys (Enter's split, Delete's join, Up/Down, Left into the fixed columns, the wheel)
// and the header clicks.
#include "app/ScriptedPrompts.h"
#include "editor/ScriptCommands.h"
#include "editor/ui/CaptionEditors.h"
#include "editor/ui/CaptionGrid.h"
#include "script/CaptionScript.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace {
// The caption column's index, used both as a grid column and as a script column, since Open passes
// the script column straight to the model.
constexpr int kCap = CaptionScript::ColCaption;
using EEditor = TCaptionEditors::EEditor;
} // namespace

// Each slot gets a fresh window, script, grid and editors from init, and cleanup tears them down.
class TstCaptionEditors : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void placedOverTheCell();
    void typingThenLeavingKeepsEmptyLastLine();
    void enterSplitsAfterBlank();
    void enterInsideWordAddsOneBlank();
    void enterOnEmptyLastLineCopiesIt();
    void enterAboveCommentLine();
    void altEnterPutsTailOnNewLine();
    void deleteJoinsNextLine();
    void altDeleteShiftsCells();
    void brightAndSpeedLimits_data();
    void brightAndSpeedLimits();
    void leftAndRightBetweenColumns();
    void upAndDownAndWheel();
    void homeAndEnd();
    void contextMenuForClipboardLines();
    void speedHeaderWritesEveryLine();
    void captionHeaderRenamesColumn();
    void justificationWritesSelectedLines();
    void aVisitWritesNothing();
    void overlengthTurnsTextAqua();
    void markerAndCommentLines();
    void showModePlacesNothing();
    void editorFollowsInsertedLines();

private:
    // Replaces the whole script with the header row plus one line per caption.
    void Fill(const QStringList& captions);
    void Open(int col, int row);
    QWidget* Focus() const { return QApplication::focusWidget(); }

    // Parent of the script, the grid and the layout, so resetting it destroys them.
    std::unique_ptr<QWidget> FWindow;
    CaptionScript* FScript = nullptr;
    TCaptionGrid* FGrid = nullptr;
    TCaptionEditors* FEditors = nullptr;
    std::unique_ptr<TScriptCommands> FCommands;
    // Scripted answers and the record of prompts asked; tests push answers into TextAnswers and
    // read TextPrompts.
    TScriptedPrompts::TShared FAnswers;
    std::unique_ptr<TScriptedPrompts> FPrompts;
    // Counts AddToUndo calls from both the editors and the line commands, so tests can check how
    // many undo points a key made.
    int FUndoPoints = 0;
};

void TstCaptionEditors::init() {
    FWindow = std::make_unique<QWidget>();
    FWindow->resize(900, 500);
    FScript = new CaptionScript(FWindow.get());
    FGrid = new TCaptionGrid(*FScript, FWindow.get());
    auto* layout = new QVBoxLayout(FWindow.get());
    layout->addWidget(FGrid);
    // The line commands wired as the window wires them: undo points, the open editor's exit,
    // the grid's cursor.
    FCommands = std::make_unique<TScriptCommands>(*FScript);
    // The commands must exist first because the editors are built on a reference to them.
    FEditors = new TCaptionEditors(*FGrid, *FCommands);
    FUndoPoints = 0;
    FEditors->AddToUndo = [this] { ++FUndoPoints; };
    FCommands->AddToUndo = [this] { ++FUndoPoints; };
    FCommands->HideEditors = [this](unsigned) { FEditors->CloseEditor(); };
    FCommands->SelectCell = [this](int col, int row) { FGrid->SelectScriptCell(col, row); };
    // Reset before the prompts object is built on it, so no answer or recorded prompt carries over
    // from an earlier test.
    FAnswers = {};
    FPrompts = std::make_unique<TScriptedPrompts>(FAnswers);
    FEditors->Prompts = FPrompts.get();
    FWindow->show();
    FWindow->activateWindow();
    // Key clicks and focus checks only behave like real use once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
}

void TstCaptionEditors::cleanup() {
    // The window and the widgets it owns go before FCommands.
    FWindow.reset();
    FCommands.reset();
}

void TstCaptionEditors::Fill(const QStringList& captions) {
    // Row count 1 keeps only the header row 0, so captions land in rows 1 upward.
    FScript->SetRowCount(1);
    FScript->SetFixedHeaders();
    for (int i = 0; i < captions.size(); ++i) {
        FScript->AddARow();
        FScript->SetCell(CaptionScript::ColLine, i + 1, QString::number(i + 1));
        FScript->SetCell(CaptionScript::ColCue, i + 1, QStringLiteral("c%1").arg(i + 1));
        FScript->SetCell(kCap, i + 1, captions.at(i));
    }
}

// A click on the cell: cell selection places its editor.
void TstCaptionEditors::Open(int col, int row) {
    // ModelRow maps script row to model row; script row 2 is model row 1, as placedOverTheCell
    // checks.
    const QModelIndex index = FGrid->GridModel().index(TCaptionGridModel::ModelRow(row), col);
    // A click at the cell's centre selects it, and cell selection is what opens and places the
    // editor.
    QTest::mouseClick(FGrid->viewport(), Qt::LeftButton, {}, FGrid->visualRect(index).center());
}

void TstCaptionEditors::placedOverTheCell() {
    Fill({"one", "two", ""});
    Open(kCap, 2);
    QCOMPARE(FEditors->OpenEditor(), EEditor::Caption);
    QLineEdit* e = FEditors->CaptionEdit();
    QCOMPARE(Focus(), e);
    const QRect cell = FGrid->visualRect(FGrid->GridModel().index(1, kCap));
    QCOMPARE(e->geometry().topLeft(), cell.topLeft());
    QCOMPARE(e->width(), cell.width());
    QCOMPARE(e->text(), QStringLiteral("two"));
    // The caret starts at 0 when the editor opens.
    QCOMPARE(e->cursorPosition(), 0);
    QCOMPARE(e->palette().color(QPalette::Base), QColor(0x80, 0, 0));
    // What the operator sees: the grid's style sheet reaches the editor, so check the painted
    // background, not only the palette.
    const QImage shot = e->grab().toImage();
    // The pixel near the right edge at mid height lies clear of the left-aligned text, so it shows
    // the background.
    QCOMPARE(shot.pixelColor(shot.width() - 3, shot.height() / 2), QColor(0x80, 0, 0));
    Open(CaptionScript::ColBright, 1);
    QCOMPARE(FEditors->OpenEditor(), EEditor::Bright);
    // Only one editor is visible at a time: opening the brightness editor hides the caption
    // editor.
    QVERIFY(!e->isVisible());
    // Fill sets no brightness, and such a line shows 100.
    QCOMPARE(FEditors->BrightSpin()->value(), 100);
}

void TstCaptionEditors::typingThenLeavingKeepsEmptyLastLine() {
    // Without Fill the script from init holds the header and one empty line.
    QCOMPARE(FScript->RowCount(), 2);
    Open(kCap, 1);
    QTest::keyClicks(FEditors->CaptionEdit(), QStringLiteral("Hello"));
    // Each key release writes the text to the cell.
    QCOMPARE(FScript->Cell(kCap, 1), QStringLiteral("Hello"));
    QVERIFY(FScript->Changed());
    FGrid->setFocus();
    QCOMPARE(FEditors->OpenEditor(), EEditor::None);
    // Leaving with text on the last line appends an empty line with speed 35, and the whole visit
    // gives one undo point, not one per key.
    QCOMPARE(FScript->RowCount(), 3);
    QCOMPARE(FScript->Cell(kCap, 2), QString());
    QCOMPARE(FScript->Cell(CaptionScript::ColSpeed, 2), QStringLiteral("35"));
    QCOMPARE(FUndoPoints, 1);
}

void TstCaptionEditors::enterSplitsAfterBlank() {
    Fill({"one two", "three", ""});
    Open(kCap, 1);
    QLineEdit* e = FEditors->CaptionEdit();
    // Caret 4 lies after "one ": head "one ", tail "two", which goes in front of "three" with a
    // blank.
    e->setCursorPosition(4);
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(FScript->Cell(kCap, 1), QStringLiteral("one "));
    QCOMPARE(FScript->Cell(kCap, 2), QStringLiteral("two three"));
    // Still header plus three lines: the tail joined the next line instead of making a new one.
    QCOMPARE(FScript->RowCount(), 4);
    // The editor is back on the same line, holding the head.
    QCOMPARE(FEditors->OpenEditor(), EEditor::Caption);
    QCOMPARE(FScript->CurrentRow(), 1);
    QCOMPARE(e->text(), QStringLiteral("one "));
    QCOMPARE(Focus(), e);
    QVERIFY(FUndoPoints >= 1);
}

void TstCaptionEditors::enterInsideWordAddsOneBlank() {
    Fill({"Hello", "World", "", " x"});
    Open(kCap, 1);
    FEditors->CaptionEdit()->setCursorPosition(3);
    // The keypad Enter splits like Return: caret 3 in "Hello" leaves "Hel" and puts "lo" plus a
    // blank before "World".
    QTest::keyClick(FEditors->CaptionEdit(), Qt::Key_Enter);
    QCOMPARE(FScript->Cell(kCap, 2), QStringLiteral("lo World"));
    // Moved text before an empty line: nothing added.
    Open(kCap, 2);
    FEditors->CaptionEdit()->setCursorPosition(3);
    QTest::keyClick(FEditors->CaptionEdit(), Qt::Key_Return);
    QCOMPARE(FScript->Cell(kCap, 3), QStringLiteral("World"));
    // The next line begins with a blank: none added.
    Open(kCap, 3);
    FEditors->CaptionEdit()->setCursorPosition(2);
    QTest::keyClick(FEditors->CaptionEdit(), Qt::Key_Return);
    QCOMPARE(FScript->Cell(kCap, 3), QStringLiteral("Wo"));
    QCOMPARE(FScript->Cell(kCap, 4), QStringLiteral("rld x"));
}

void TstCaptionEditors::enterOnEmptyLastLineCopiesIt() {
    // Header plus two lines, the second empty, so the script starts with 3 rows.
    Fill({"a", ""});
    FScript->SetCell(CaptionScript::ColJustification, 2, QStringLiteral("Centre"));
    FScript->SetCell(CaptionScript::ColBright, 2, QStringLiteral("40"));
    FScript->SetCell(CaptionScript::ColSpeed, 2, QStringLiteral("12"));
    FScript->SetCell(CaptionScript::ColTiming, 2, QStringLiteral("   1.000"));
    Open(kCap, 2);
    QTest::keyClick(FEditors->CaptionEdit(), Qt::Key_Return);
    QCOMPARE(FScript->RowCount(), 4);
    // The copy takes every column of the empty last line, line number, CUE and timing included.
    for (int col = 0; col < FScript->ColCount(); ++col)
        QCOMPARE(FScript->Cell(col, 3), FScript->Cell(col, 2));
    QCOMPARE(FScript->CurrentRow(), 2);
    // At the end of a non-empty last line the exit appends an empty line; the text stays.
    Fill({"a", "Hello"});
    Open(kCap, 2);
    FEditors->CaptionEdit()->end(false);
    QTest::keyClick(FEditors->CaptionEdit(), Qt::Key_Return);
    QCOMPARE(FScript->RowCount(), 4);
    QCOMPARE(FScript->Cell(kCap, 2), QStringLiteral("Hello"));
    QCOMPARE(FScript->Cell(kCap, 3), QString());
    QCOMPARE(FScript->CurrentRow(), 2);
}

void TstCaptionEditors::enterAboveCommentLine() {
    Fill({"abcd", "CO:note", ""});
    Open(kCap, 1);
    FEditors->CaptionEdit()->setCursorPosition(2);
    // With a comment line next, the tail "cd" goes on a new line between the two instead of being
    // joined to the comment.
    QTest::keyClick(FEditors->CaptionEdit(), Qt::Key_Return);
    QCOMPARE(FScript->Cell(kCap, 1), QStringLiteral("ab"));
    QCOMPARE(FScript->Cell(kCap, 2), QStringLiteral("cd"));
    QCOMPARE(FScript->Cell(kCap, 3), QStringLiteral("CO:note"));
}

void TstCaptionEditors::altEnterPutsTailOnNewLine() {
    Fill({"abcd", "next", ""});
    Open(kCap, 1);
    FEditors->CaptionEdit()->setCursorPosition(2);
    // Alt+Return puts the tail on its own new line instead of joining it to "next"; the new line
    // has no line number and takes the CUE of the line above.
    QTest::keyClick(FEditors->CaptionEdit(), Qt::Key_Return, Qt::AltModifier);
    QCOMPARE(FScript->Cell(kCap, 1), QStringLiteral("ab"));
    QCOMPARE(FScript->Cell(kCap, 2), QStringLiteral("cd"));
    QCOMPARE(FScript->Cell(kCap, 3), QStringLiteral("next"));
    QCOMPARE(FScript->Cell(CaptionScript::ColLine, 2), QString());
    QCOMPARE(FScript->Cell(CaptionScript::ColCue, 2), QStringLiteral("c1"));
}

void TstCaptionEditors::deleteJoinsNextLine() {
    Fill({"1", "2", "3", "4", "five", " six", "7", ""});
    FScript->SetCell(CaptionScript::ColTiming, 6, QStringLiteral("   2.000"));
    Open(kCap, 5);
    QLineEdit* e = FEditors->CaptionEdit();
    e->end(false);
    const int undo = FUndoPoints;
    QTest::keyClick(e, Qt::Key_Delete);
    // " six" already begins with a blank, so none is added; the caret stays at 4, where the old
    // text ended.
    QCOMPARE(e->text(), QStringLiteral("five six"));
    QCOMPARE(e->cursorPosition(), 4);
    QCOMPARE(FScript->Cell(kCap, 5), QStringLiteral("five six"));
    QCOMPARE(FScript->Cell(kCap, 6), QStringLiteral("7"));
    QCOMPARE(FScript->Cell(CaptionScript::ColCue, 6), QStringLiteral("c7"));
    QCOMPARE(FScript->Cell(CaptionScript::ColTiming, 6), QString());
    QCOMPARE(FScript->RowCount(), 8);
    // One join records exactly one undo point.
    QCOMPARE(FUndoPoints, undo + 1);
    // Delete inside the text deletes a character.
    e->setCursorPosition(0);
    QTest::keyClick(e, Qt::Key_Delete);
    QCOMPARE(FScript->Cell(kCap, 5), QStringLiteral("ive six"));
    QCOMPARE(FScript->RowCount(), 8);
}

void TstCaptionEditors::altDeleteShiftsCells() {
    Fill({"a", "b", "c"});
    Open(kCap, 2);
    // Alt+Delete removes the caption cell and moves the captions below up one row, while the CUE
    // column stays where it was.
    QTest::keyClick(FEditors->CaptionEdit(), Qt::Key_Delete, Qt::AltModifier);
    QCOMPARE(FScript->Cell(kCap, 2), QStringLiteral("c"));
    QCOMPARE(FScript->Cell(CaptionScript::ColCue, 3), QStringLiteral("c3"));
    QCOMPARE(FEditors->CaptionEdit()->text(), QStringLiteral("c"));
}

// Brightness is capped at 100 and speed at 64; values within range are stored as typed.
void TstCaptionEditors::brightAndSpeedLimits_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("bright 250") << int(CaptionScript::ColBright) << "250"
                                << "100";
    QTest::newRow("bright 40") << int(CaptionScript::ColBright) << "40"
                               << "40";
    QTest::newRow("speed 80") << int(CaptionScript::ColSpeed) << "80"
                              << "64";
    QTest::newRow("speed 9999") << int(CaptionScript::ColSpeed) << "9999"
                                << "64";
    QTest::newRow("speed 20") << int(CaptionScript::ColSpeed) << "20"
                              << "20";
}

void TstCaptionEditors::brightAndSpeedLimits() {
    QFETCH(int, col);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Fill({"a", "b", ""});
    Open(col, 2);
    QSpinBox* spin = col == CaptionScript::ColBright ? FEditors->BrightSpin() : FEditors->SpeedSpin();
    QCOMPARE(Focus(), spin);
    spin->selectAll();
    // The typed text replaces the selected value.
    QTest::keyClicks(spin, typed);
    QCOMPARE(FScript->Cell(col, 2), stored); // written while typing
    // Up then Down steps away and back; the cell must end at the value stored while typing.
    QTest::keyClick(spin, Qt::Key_Up);       // the spin's own step
    QTest::keyClick(spin, Qt::Key_Down);
    FGrid->setFocus(); // exit
    QCOMPARE(FScript->Cell(col, 2), stored);
    QCOMPARE(FScript->Cell(col, 1),
             col == CaptionScript::ColBright ? QStringLiteral("100") : QStringLiteral("35"));
}

void TstCaptionEditors::leftAndRightBetweenColumns() {
    Fill({"a", "b", ""});
    Open(CaptionScript::ColLine, 2);
    QCOMPARE(FEditors->OpenEditor(), EEditor::LineNumber);
    QLineEdit* line = FEditors->LineNumberEdit();
    // Right moves on only from the end of the text.
    QTest::keyClick(line, Qt::Key_Right);
    QCOMPARE(FEditors->OpenEditor(), EEditor::LineNumber);
    QCOMPARE(line->cursorPosition(), 1);
    QTest::keyClick(line, Qt::Key_Right);
    QCOMPARE(FEditors->OpenEditor(), EEditor::Cue);
    QCOMPARE(FScript->CurrentCol(), int(CaptionScript::ColCue));
    QCOMPARE(FScript->CurrentRow(), 2);
    // The cue editor opened with its caret at 0, so Left leaves it.
    QTest::keyClick(FEditors->CueEdit(), Qt::Key_Left); // caret at 0
    QCOMPARE(FEditors->OpenEditor(), EEditor::LineNumber);
    line->end(false);
    QTest::keyClick(line, Qt::Key_Right);
    FEditors->CueEdit()->end(false);
    QTest::keyClick(FEditors->CueEdit(), Qt::Key_Right);
    QCOMPARE(FEditors->OpenEditor(), EEditor::Justification);
    // The key goes to whichever widget holds the focus inside the justification editor.
    QTest::keyClick(Focus(), Qt::Key_Right);
    QCOMPARE(FEditors->OpenEditor(), EEditor::Bright);
    QTest::keyClick(FEditors->BrightSpin(), Qt::Key_Right);
    QCOMPARE(FEditors->OpenEditor(), EEditor::Speed);
    QTest::keyClick(FEditors->SpeedSpin(), Qt::Key_Right);
    QCOMPARE(FEditors->OpenEditor(), EEditor::Caption);
    QCOMPARE(FEditors->EditedColumn(), kCap);
    QCOMPARE(FScript->CurrentRow(), 2);
    // Left at caret 0 leaves the caption editor: the timing column keeps no editor open.
    QLineEdit* cap = FEditors->CaptionEdit();
    cap->end(false);
    QTest::keyClick(cap, Qt::Key_Left); // moves the caret
    QCOMPARE(FEditors->OpenEditor(), EEditor::Caption);
    cap->setCursorPosition(0);
    QTest::keyClick(cap, Qt::Key_Left);
    // Timing has no editor, so the grid takes the focus back.
    QCOMPARE(FEditors->OpenEditor(), EEditor::None);
    QCOMPARE(FScript->CurrentCol(), int(CaptionScript::ColTiming));
    QCOMPARE(Focus(), FGrid);
    // Speed Left -> Bright, Bright Left -> Justification, Justification Left -> CUE.
    Open(CaptionScript::ColSpeed, 1);
    QTest::keyClick(FEditors->SpeedSpin(), Qt::Key_Left);
    QCOMPARE(FEditors->OpenEditor(), EEditor::Bright);
    QTest::keyClick(FEditors->BrightSpin(), Qt::Key_Left);
    QCOMPARE(FEditors->OpenEditor(), EEditor::Justification);
    QTest::keyClick(Focus(), Qt::Key_Left);
    QCOMPARE(FEditors->OpenEditor(), EEditor::Cue);
    QCOMPARE(FScript->CurrentRow(), 1);
}

void TstCaptionEditors::upAndDownAndWheel() {
    Fill({"a", "b", "c"});
    Open(kCap, 1);
    QLineEdit* e = FEditors->CaptionEdit();
    e->setCursorPosition(1);
    QTest::keyClick(e, Qt::Key_Up); // line 1: nothing, and the caret stays
    QCOMPARE(FScript->CurrentRow(), 1);
    QCOMPARE(e->cursorPosition(), 1);
    QTest::keyClick(e, Qt::Key_Down);
    QCOMPARE(FScript->CurrentRow(), 2);
    QCOMPARE(e->text(), QStringLiteral("b"));
    QTest::keyClick(e, Qt::Key_Down);
    QTest::keyClick(e, Qt::Key_Down); // from the last line: a new line first
    QCOMPARE(FScript->CurrentRow(), 4);
    QCOMPARE(FScript->RowCount(), 5);
    QCOMPARE(e->text(), QString());
    auto wheel = [&](int dy) {
        // An angle delta of 120 is one wheel notch; positive scrolls up, which moves to the line
        // above.
        QWheelEvent ev(QPointF(5, 5), e->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, dy), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(e, &ev);
    };
    wheel(120);
    QCOMPARE(FScript->CurrentRow(), 3);
    wheel(120);
    QCOMPARE(FScript->CurrentRow(), 2);
    wheel(120); // wheel up on line 2 does nothing
    QCOMPARE(FScript->CurrentRow(), 2);
    wheel(-120);
    QCOMPARE(FScript->CurrentRow(), 3);
    QCOMPARE(FEditors->OpenEditor(), EEditor::Caption);
}

void TstCaptionEditors::homeAndEnd() {
    Fill({"a", "bc", "d", "e"});
    Open(kCap, 2);
    QLineEdit* e = FEditors->CaptionEdit();
    QTest::keyClick(e, Qt::Key_End); // caret not at the end yet: the editor's own End
    QCOMPARE(FScript->CurrentRow(), 2);
    QCOMPARE(e->cursorPosition(), 2);
    // The first End only moved the caret to 2; with the caret at the end, End jumps to the last
    // line, row 4.
    QTest::keyClick(e, Qt::Key_End); // at the end: the last line
    QCOMPARE(FScript->CurrentRow(), 4);
    QCOMPARE(FEditors->OpenEditor(), EEditor::Caption);
    QCOMPARE(e->text(), QStringLiteral("e"));
    QTest::keyClick(e, Qt::Key_Home); // caret at 0: line 1
    QCOMPARE(FScript->CurrentRow(), 1);
    QCOMPARE(e->text(), QStringLiteral("a"));
    // The grid's Home: line 1 and the first column, whose editor opens.
    Open(kCap, 3);
    FGrid->setFocus();
    QCOMPARE(FEditors->OpenEditor(), EEditor::None);
    QTest::keyClick(FGrid, Qt::Key_Home);
    QCOMPARE(FScript->CurrentRow(), 1);
    QCOMPARE(FScript->CurrentCol(), int(CaptionScript::ColLine));
    QCOMPARE(FEditors->OpenEditor(), EEditor::LineNumber);
    // The grid's End: the last line and the last column.
    FGrid->setFocus();
    QTest::keyClick(FGrid, Qt::Key_End);
    QCOMPARE(FScript->CurrentRow(), 4);
    QCOMPARE(FScript->CurrentCol(), FScript->ColCount() - 1);
}

void TstCaptionEditors::contextMenuForClipboardLines() {
    QList<QPoint> gridMenus;
    // Records the global point at which the grid's popup was asked for, in place of showing it.
    FEditors->ShowGridPopup = [&](const QPoint& p) { gridMenus << p; };
    Open(kCap, 1);
    QLineEdit* e = FEditors->CaptionEdit();
    auto request = [&] {
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(3, 4), e->mapToGlobal(QPoint(3, 4)));
        QApplication::sendEvent(e, &ev);
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("one\r\ntwo"));
    request();
    // Two lines on the clipboard hand the request to the grid's popup at the event's global
    // position.
    QCOMPARE(gridMenus, QList<QPoint>{e->mapToGlobal(QPoint(3, 4))});
    // One line on the clipboard: the editor's own menu.
    QGuiApplication::clipboard()->setText(QStringLiteral("one"));
    request();
    QCOMPARE(gridMenus.size(), 1);
    // The line edit's menu appears through the event loop, so the check polls; closing it keeps it
    // from blocking later tests.
    QTRY_VERIFY(QApplication::activePopupWidget());
    QApplication::activePopupWidget()->close();
}

void TstCaptionEditors::speedHeaderWritesEveryLine() {
    Fill({"a", "b", "c", "d"});
    QTest::mouseClick(FGrid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(FGrid->columnViewportPosition(CaptionScript::ColSpeed) + 5, 5));
    QCOMPARE(FEditors->OpenEditor(), EEditor::Speed);
    QSpinBox* spin = FEditors->SpeedSpin();
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("20"));
    for (int row = 1; row <= 4; ++row)
        QCOMPARE(FScript->Cell(CaptionScript::ColSpeed, row), QStringLiteral("20"));
    // A single selected cell changes only its own line.
    Open(CaptionScript::ColBright, 2);
    FEditors->BrightSpin()->selectAll();
    QTest::keyClicks(FEditors->BrightSpin(), QStringLiteral("7"));
    QCOMPARE(FScript->Cell(CaptionScript::ColBright, 2), QStringLiteral("7"));
    QCOMPARE(FScript->Cell(CaptionScript::ColBright, 3), QStringLiteral("100"));
    // The CUE header does nothing.
    QTest::mouseClick(FGrid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(FGrid->columnViewportPosition(CaptionScript::ColCue) + 5, 5));
    // No text prompt was asked for.
    QCOMPARE(FAnswers.TextPrompts.size(), 0);
}

void TstCaptionEditors::captionHeaderRenamesColumn() {
    Fill({"a"});
    // The new language column is column 7 here; its name sits in header row 0.
    FScript->AddLanguageColumn(QStringLiteral("French"));
    FAnswers.TextAnswers.push_back(QStringLiteral("Spanish"));
    // Called directly as the header-click handler; it asks for a name and writes the answer to row
    // 0 of that column.
    FEditors->CaptionGridCaptionClick(7);
    QCOMPARE(FAnswers.TextPrompts, QStringList{QStringLiteral("Please enter column name|")});
    QCOMPARE(FScript->Cell(7, 0), QStringLiteral("Spanish"));
    // No answer is left queued, which the prompt treats as cancelled.
    FEditors->CaptionGridCaptionClick(7); // cancelled: the name stays
    QCOMPARE(FScript->Cell(7, 0), QStringLiteral("Spanish"));
}

void TstCaptionEditors::justificationWritesSelectedLines() {
    Fill({"a", "b", "c"});
    QStringList previews;
    FEditors->ShowCaption = [&](const QString& text, const QString& just) { previews << text + '/' + just; };
    FEditors->CaptionGridCaptionClick(CaptionScript::ColJustification);
    QCOMPARE(FEditors->OpenEditor(), EEditor::Justification);
    QTest::keyClick(FEditors->JustificationCombo(), Qt::Key_Down);
    for (int row = 1; row <= 3; ++row)
        QCOMPARE(FScript->Cell(CaptionScript::ColJustification, row), QStringLiteral("Centre"));
    QCOMPARE(previews, QStringList{QStringLiteral("a/Centre")});
    QVERIFY(FUndoPoints >= 1);
    // Typed text is stored as it stands, on the one selected line.
    Open(CaptionScript::ColJustification, 2);
    FEditors->JustificationCombo()->lineEdit()->selectAll();
    QTest::keyClicks(FEditors->JustificationCombo()->lineEdit(), QStringLiteral("Right"));
    QCOMPARE(FScript->Cell(CaptionScript::ColJustification, 2), QStringLiteral("Right"));
    QCOMPARE(FScript->Cell(CaptionScript::ColJustification, 3), QStringLiteral("Centre"));
}

void TstCaptionEditors::aVisitWritesNothing() {
    // Editors opened and left without a change neither write (an empty brightness cell stays
    // empty, a non-empty last caption gets no new line) nor record undo points.
    Fill({"a", "b"});
    FScript->SetCell(CaptionScript::ColBright, 1, QString());
    FScript->SetChanged(false);
    Open(CaptionScript::ColBright, 1);
    // An empty brightness cell shows as 9999 in the spin.
    QCOMPARE(FEditors->BrightSpin()->value(), 9999);
    Open(kCap, 2);
    Open(CaptionScript::ColLine, 1);
    FGrid->setFocus();
    Open(kCap, 1);
    FGrid->setFocus();
    QCOMPARE(FScript->Cell(CaptionScript::ColBright, 1), QString());
    // Header plus two lines: no empty line was added after "b" because nothing was written.
    QCOMPARE(FScript->RowCount(), 3);
    QVERIFY(!FScript->Changed());
    QCOMPARE(FUndoPoints, 0);
}

void TstCaptionEditors::overlengthTurnsTextAqua() {
    // Captions over five characters count as too wide for this test.
    FEditors->IsStringTooWide = [](const QString& t) { return t.size() > 5; };
    Open(kCap, 1);
    QLineEdit* e = FEditors->CaptionEdit();
    QTest::keyClicks(e, QStringLiteral("12345"));
    // Yellow text while the caption fits.
    QCOMPARE(e->palette().color(QPalette::Text), QColor(0xFF, 0xFF, 0));
    QTest::keyClicks(e, QStringLiteral("6"));
    // The sixth character makes it too wide and the text turns aqua.
    QCOMPARE(e->palette().color(QPalette::Text), QColor(0, 0xFF, 0xFF));
}

void TstCaptionEditors::markerAndCommentLines() {
    Fill({"CO:note", "START AUTO", "a", ""});
    FScript->SetCell(CaptionScript::ColBright, 2, QStringLiteral("0"));
    FScript->SetCell(CaptionScript::ColSpeed, 2, QStringLiteral("0"));
    Open(kCap, 1);
    QCOMPARE(FEditors->OpenEditor(), EEditor::Caption);
    // The caret opens after the three-character "CO:" prefix.
    QCOMPARE(FEditors->CaptionEdit()->cursorPosition(), 3);
    Open(CaptionScript::ColBright, 1); // comment line: no brightness editor
    QCOMPARE(FEditors->OpenEditor(), EEditor::None);
    Open(kCap, 2); // start marker: the grid keeps the focus
    QCOMPARE(FEditors->OpenEditor(), EEditor::None);
    QCOMPARE(Focus(), FGrid);
    Open(CaptionScript::ColLine, 2); // the line number stays editable on a start marker
    QCOMPARE(FEditors->OpenEditor(), EEditor::LineNumber);
}

void TstCaptionEditors::showModePlacesNothing() {
    Fill({"a", "b"});
    Open(kCap, 1);
    // With show mode on, hiding the editors and selecting a new cell must not open any editor.
    FGrid->SetShowMode(true);
    FEditors->HideEditors();
    FEditors->CaptionGridSelectCell(kCap, 2);
    QCOMPARE(FEditors->OpenEditor(), EEditor::None);
    QVERIFY(!FEditors->CaptionEdit()->isVisible());
}

void TstCaptionEditors::editorFollowsInsertedLines() {
    // A line inserted above an open editor by another command: the editor's text still goes to
    // its own line when it closes.
    Fill({"a", "b", "c"});
    Open(kCap, 2);
    QTest::keyClicks(FEditors->CaptionEdit(), QStringLiteral("X"));
    // One row inserted at 1 moves "a" to row 2 and the edited "b" to row 3; the typed "X" went in
    // at caret 0.
    FScript->InsertRows(1, 1);
    FGrid->setFocus();
    QCOMPARE(FScript->Cell(kCap, 3), QStringLiteral("Xb"));
    QCOMPARE(FScript->Cell(kCap, 2), QStringLiteral("a"));
}

QTEST_MAIN(TstCaptionEditors)
#include "tst_captioneditors.moc"
