/*
 * Overlays one editing widget at a time on the current cell of the caption grid: a line edit for
 * the line number, CUE or caption, an editable combo for justification, and spin boxes for
 * brightness and speed. Place loads the cell into the widget and shows it, change handlers write
 * some fields at once to every selected row, and CloseEditor writes what the operator changed and
 * takes an undo point through the AddToUndo callback. Keys, wheel turns and focus changes reach
 * the widgets through eventFilter, which closes the editor and moves to another cell. The flags
 * FLoading, FMoving and FClosing keep the change, selection and focus handlers from reacting while
 * this code itself fills, moves or hides the editors.
 */
#include "editor/ui/CaptionEditors.h"

#include "app/UserPrompts.h"
#include "editor/CaptionEditRules.h"
#include "editor/ScriptCommands.h"
#include "editor/ui/CaptionGrid.h"
#include "script/CaptionScript.h"
#include "support/Log.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The caption editor paints yellow text on maroon and switches the text to aqua while
// IsStringTooWide reports the caption too wide.
const QColor kMaroon(0x80, 0, 0);
const QColor kYellow(0xFF, 0xFF, 0);
const QColor kAqua(0, 0xFF, 0xFF);

// The font of every editor but the caption, which Place builds from the grid's cell font with the
// same family and size.
QFont EditorFont() {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(16);
    return f;
}

// For example FieldStyle("QLineEdit", "#800000") gives "QLineEdit { background: #800000; color:
// yellow; border: none; }".
QString FieldStyle(const char* widget, const char* background) {
    return QStringLiteral("%1 { background: %2; color: yellow; border: none; }")
        .arg(QLatin1String(widget), QLatin1String(background));
}

// True when w is the editor or any widget inside it, such as the combo's own line edit; a null w
// gives false.
bool IsWithin(const QWidget* w, const QWidget* editor) {
    for (; w; w = w->parentWidget())
        if (w == editor) return true;
    return false;
}

} // namespace

TCaptionEditors::TCaptionEditors(TCaptionGrid& grid, TScriptCommands& commands)
    : QObject(&grid), FGrid(grid), FCommands(commands) {
    // The editors are children of the viewport, so the viewport coordinates from visualRect place
    // them over a cell without any mapping.
    QWidget* host = grid.viewport();
    FLineNumber = new QLineEdit(host);
    FLineNumber->setObjectName(QStringLiteral("LineNumberEdit"));
    FCue = new QLineEdit(host);
    FCue->setObjectName(QStringLiteral("CUEEdit"));
    for (QLineEdit* e : {FLineNumber, FCue}) {
        e->setFrame(false);
        e->setStyleSheet(FieldStyle("QLineEdit", "#800000"));
    }
    FJustification = new QComboBox(host);
    FJustification->setObjectName(QStringLiteral("JustificationCombo"));
    FJustification->setEditable(true);
    FJustification->setInsertPolicy(QComboBox::NoInsert);
    FJustification->addItems(CaptionScript::Justifications());
    FJustification->setCurrentIndex(0);
    // The combo's inner line edit gets a sheet of its own, so the editable part is black as well.
    FJustification->setStyleSheet(FieldStyle("QComboBox", "black") +
                                  FieldStyle(" QComboBox QLineEdit", "black"));
    FBright = new QSpinBox(host);
    FBright->setObjectName(QStringLiteral("BrightSpin"));
    // Brightness may be 0, speed starts at 1; both share the same upper limit.
    FBright->setRange(0, CaptionEditRules::kSpinFieldMax);
    FSpeed = new QSpinBox(host);
    FSpeed->setObjectName(QStringLiteral("SpeedSpin"));
    FSpeed->setRange(1, CaptionEditRules::kSpinFieldMax);
    for (QSpinBox* s : {FBright, FSpeed}) {
        s->setFrame(false);
        s->setStyleSheet(FieldStyle("QSpinBox", "black"));
    }
    FCaption = new QLineEdit(host);
    FCaption->setObjectName(QStringLiteral("CaptionRichEdit"));
    FCaption->setFrame(false);
    FCaption->setAutoFillBackground(true);
    // The grid's style sheet reaches its children, and under a style sheet a line edit paints
    // its background from the sheet, not the palette: the maroon is set in a sheet of its own.
    // The text colour stays in the palette, where the change handler switches it.
    FCaption->setStyleSheet(QStringLiteral("QLineEdit { background: #800000; border: none; }"));
    QPalette p = FCaption->palette();
    p.setColor(QPalette::Base, kMaroon);
    p.setColor(QPalette::Text, kYellow);
    FCaption->setPalette(p);

    // Each editor starts hidden and watched by eventFilter; the caption keeps its font here
    // because Place sets it on every opening.
    for (EEditor e : {EEditor::LineNumber, EEditor::Cue, EEditor::Justification, EEditor::Bright,
                      EEditor::Speed, EEditor::Caption}) {
        QWidget* w = Editor(e);
        if (e != EEditor::Caption) w->setFont(EditorFont());
        w->hide();
        w->installEventFilter(this);
    }
    // The combo's line edit receives the key presses itself, so it is watched too and eventFilter
    // routes it to the justification handler.
    FJustification->lineEdit()->installEventFilter(this);
    // Watching the grid lets GridKeyDown see Home and End before the view handles them.
    grid.installEventFilter(this);

    connect(FCaption, &QLineEdit::textChanged, this, [this] { CaptionChange(); });
    FCaption->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FCaption, &QWidget::customContextMenuRequested, this, &TCaptionEditors::CaptionContextPopup);
    // Writes only when the operator typed in the visible editor and the selection's leftmost
    // column is the line column; the changed flag is set before the undo point, so the point is
    // taken of a script marked changed, and each keystroke gets its own point before the write.
    connect(FLineNumber, &QLineEdit::textChanged, this, [this](const QString& text) {
        LogFileAdd(QStringLiteral("LineNumberEditChange"));
        if (!FLoading) FEdited = true;
        int top, bottom, left;
        SelectionBounds(top, bottom, left);
        if (FLoading || !FLineNumber->isVisible() || left != CaptionScript::ColLine) return;
        SetChanged();
        Undo();
        WriteSelected(CaptionScript::ColLine, text);
    });
    connect(FCue, &QLineEdit::textChanged, this, [this](const QString& text) {
        LogFileAdd(QStringLiteral("CUEEditChange"));
        if (!FLoading) FEdited = true;
        int top, bottom, left;
        SelectionBounds(top, bottom, left);
        if (FLoading || !FCue->isVisible() || left != CaptionScript::ColCue) return;
        SetChanged();
        Undo();
        WriteSelected(CaptionScript::ColCue, text);
    });
    // Has no check of FEdited or of the selection's column; after writing, the preview gets the
    // current row's caption with the new justification.
    connect(FJustification, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        LogFileAdd(QStringLiteral("JustificationCombo1Change"));
        if (FLoading || !FJustification->isVisible()) return;
        SetChanged();
        Undo();
        WriteSelected(CaptionScript::ColJustification, text);
        if (ShowCaption) ShowCaption(Script().Cell(CaptionScript::ColCaption, Script().CurrentRow()), text);
        FGrid.viewport()->update();
    });
    // Writes the brightness text to every selected row while the selection starts in the
    // brightness column; no undo point is taken here, only on the editor's exit.
    connect(FBright, &QSpinBox::valueChanged, this, [this](int value) {
        LogFileAdd(QStringLiteral("BrightSpinChange"));
        if (!FLoading) FEdited = true;
        int top, bottom, left;
        SelectionBounds(top, bottom, left);
        if (FLoading || left != CaptionScript::ColBright) return;
        WriteSelected(CaptionScript::ColBright, CaptionEditRules::BrightText(value));
    });
    // Checks that the spin box is showing instead of checking the selection's column.
    connect(FSpeed, &QSpinBox::valueChanged, this, [this](int value) {
        LogFileAdd(QStringLiteral("SpeedSpinChange"));
        if (!FLoading) FEdited = true;
        if (FLoading || !FSpeed->isVisible()) return;
        WriteSelected(CaptionScript::ColSpeed, CaptionEditRules::SpeedText(value));
    });

    // Cell selection places the editor of the new current cell.
    connect(grid.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // While FMoving is set the move is made by this code, which places the editor
                // itself when it should.
                if (FMoving || !current.isValid()) return;
                CaptionGridSelectCell(current.column(), TCaptionGridModel::ScriptRow(current.row()));
            });
    // A click on the current cell when no editor is open opens it again.
    connect(&grid, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // With an editor open, a click on its own cell needs nothing, so only a click with none
        // open reopens.
        if (FOpen == EEditor::None && index == FGrid.currentIndex())
            CaptionGridSelectCell(index.column(), TCaptionGridModel::ScriptRow(index.row()));
    });
    // The editor moves with its cell when the grid scrolls.
    auto follow = [this] {
        // A persistent index still names the edited cell after rows above it are inserted or
        // removed; the height comes from rowHeight rather than the rectangle.
        const QPersistentModelIndex& idx = FEditedIndex;
        if (FOpen != EEditor::None && idx.isValid()) {
            const QRect r = FGrid.visualRect(idx);
            Editor(FOpen)->setGeometry(r.left(), r.top(), r.width(), FGrid.rowHeight(idx.row()));
        }
    };
    connect(grid.verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(grid.horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(grid.horizontalHeader(), &QHeaderView::sectionResized, this, follow);
    // A reload or a restored snapshot replaces the table: the editors close without writing.
    // The grid then selects its current cell again; that is no cell selection by the operator.
    connect(grid.model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Hiding writes nothing, and FMoving stays set until modelReset so the grid's reselection
        // of its current cell does not place an editor.
        HideEditors();
        FMoving = true;
    });
    connect(grid.model(), &QAbstractItemModel::modelReset, this, [this] { FMoving = false; });

    // The header row renames a language column or selects a whole column instead of the
    // view's own column selection.
    QHeaderView* header = grid.horizontalHeader();
    // These are removed by signature because the view's own press and drag column selection are
    // not reachable as member pointers; a header click then reaches only CaptionGridCaptionClick.
    QObject::disconnect(header, SIGNAL(sectionPressed(int)), &grid, SLOT(selectColumn(int)));
    QObject::disconnect(header, SIGNAL(sectionEntered(int)), &grid, SLOT(_q_selectColumn(int)));
    connect(header, &QHeaderView::sectionClicked, this, [this](int col) { CaptionGridCaptionClick(col); });

    // An editor's exit runs when the keyboard goes elsewhere; a grid that takes the keyboard
    // opens the current line, CUE, justification, brightness or speed editor again.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Menus and the combo's drop-down list are popups: focus moving to one keeps the editor
        // open.
        if (!now || FClosing) return;
        if (now->window() && now->window()->windowType() == Qt::Popup) return;
        if (FOpen != EEditor::None && !IsWithin(now, Editor(FOpen))) CloseEditor();
        if (now == &FGrid && FOpen == EEditor::None && EditMode() && !FMoving) {
            const int col = Script().CurrentCol();
            const int row = Script().CurrentRow();
            const EEditor e = EditorFor(col);
            // The caption editor is never reopened this way, nor the CUE editor on an auto-start
            // row.
            if (e == EEditor::Caption || (e == EEditor::Cue && Script().IsAutoStart(row))) return;
            Place(e, col, row);
        }
    });
}

// Null only for None; callers pass None only after checking FOpen.
QWidget* TCaptionEditors::Editor(EEditor which) const {
    switch (which) {
    case EEditor::LineNumber:
        return FLineNumber;
    case EEditor::Cue:
        return FCue;
    case EEditor::Justification:
        return FJustification;
    case EEditor::Bright:
        return FBright;
    case EEditor::Speed:
        return FSpeed;
    case EEditor::Caption:
        return FCaption;
    case EEditor::None:
        break;
    }
    return nullptr;
}

// -1 while no cell has been placed or the placed cell's row has gone.
int TCaptionEditors::EditedRow() const {
    return FEditedIndex.isValid() ? TCaptionGridModel::ScriptRow(FEditedIndex.row()) : -1;
}

CaptionScript& TCaptionEditors::Script() const {
    return FGrid.Script();
}

bool TCaptionEditors::EditMode() const {
    return !FGrid.ShowMode();
}

// Any column other than these five is edited as a caption.
TCaptionEditors::EEditor TCaptionEditors::EditorFor(int col) const {
    switch (col) {
    case CaptionScript::ColLine:
        return EEditor::LineNumber;
    case CaptionScript::ColCue:
        return EEditor::Cue;
    case CaptionScript::ColJustification:
        return EEditor::Justification;
    case CaptionScript::ColBright:
        return EEditor::Bright;
    case CaptionScript::ColSpeed:
        return EEditor::Speed;
    default:
        return EEditor::Caption;
    }
}

// Whether the editor stays closed on this row, for example a comment row allows only the caption
// editor and an auto-start row allows line and CUE but not the caption; None counts as excluded.
bool TCaptionEditors::Excluded(EEditor editor, int row) const {
    const CaptionScript& s = Script();
    switch (editor) {
    case EEditor::LineNumber:
    case EEditor::Cue:
        return s.IsComment(row) || s.IsAutoStop(row);
    case EEditor::Justification:
    case EEditor::Bright:
    case EEditor::Speed:
        return s.IsComment(row) || s.IsAutoStart(row) || s.IsAutoStop(row);
    case EEditor::Caption:
        return s.IsAutoStart(row) || s.IsAutoStop(row);
    case EEditor::None:
        break;
    }
    return true;
}

void TCaptionEditors::SetChanged() {
    Script().SetChanged(true);
}

// Takes an undo point through the callback and does nothing when none is set.
void TCaptionEditors::Undo() const {
    if (AddToUndo) AddToUndo();
}

// Without a selection the current cell is the answer; otherwise the topmost, bottommost and
// leftmost over all ranges, for example model rows 2..4 in column 3 and 7..9 in column 1 give top
// 2, bottom 9, left 1 before the rows are turned into script rows.
void TCaptionEditors::SelectionBounds(int& top, int& bottom, int& left) const {
    top = bottom = Script().CurrentRow();
    left = Script().CurrentCol();
    const QItemSelection sel = FGrid.selectionModel()->selection();
    if (sel.isEmpty()) return;
    int t = INT_MAX, b = -1, l = INT_MAX;
    for (const QItemSelectionRange& r : sel) {
        t = std::min(t, r.top());
        b = std::max(b, r.bottom());
        l = std::min(l, r.left());
    }
    top = TCaptionGridModel::ScriptRow(t);
    bottom = TCaptionGridModel::ScriptRow(b);
    left = l;
}

// Every row from top to bottom is written, also rows in gaps between selected ranges; row 0 is
// never written and unchanged cells are skipped, so the changed flag is set only by a real change.
void TCaptionEditors::WriteSelected(int col, const QString& text) {
    int top, bottom, left;
    SelectionBounds(top, bottom, left);
    CaptionScript& s = Script();
    bottom = std::min(bottom, s.RowCount() - 1);
    for (int row = std::max(top, 1); row <= bottom; ++row) {
        if (s.Cell(col, row) == text) continue;
        s.SetCell(col, row, text);
        s.SetChanged(true);
    }
}

// Needs at least one row below row 0; out-of-range targets are clamped, for example row 0 becomes
// 1 and column -1 becomes 0, and place decides whether the editor of the new cell opens.
void TCaptionEditors::MoveTo(int col, int row, bool place) {
    CaptionScript& s = Script();
    if (s.RowCount() < 2) return;
    row = std::clamp(row, 1, s.RowCount() - 1);
    col = std::clamp(col, 0, s.ColCount() - 1);
    FMoving = true;
    FGrid.SelectScriptCell(col, row);
    FGrid.scrollTo(FGrid.currentIndex());
    FMoving = false;
    if (place) CaptionGridSelectCell(col, row);
}

// Restoring the earlier FMoving rather than clearing it keeps the flag set when this runs in the
// middle of a move, so the focus handler never reopens an editor here.
void TCaptionEditors::GridTakesFocus() {
    const bool moving = FMoving;
    FMoving = true;
    FGrid.setFocus(Qt::OtherFocusReason);
    FMoving = moving;
}

void TCaptionEditors::CaptionGridSelectCell(int col, int row) {
    LogFileAdd(QStringLiteral("CaptionGridSelectCell"), QStringLiteral("%1, %2").arg(col).arg(row));
    if (!EditMode()) return;
    // Row 0 and rows past the end get no editor.
    if (row < 1 || row >= Script().RowCount()) return;
    Place(EditorFor(col), col, row);
}

// An open editor is closed (and written) first; an invalid index leaves everything closed.
void TCaptionEditors::Place(EEditor editor, int col, int row) {
    if (editor == EEditor::None) return;
    if (ShowSign) ShowSign(row);
    if (FOpen != EEditor::None) CloseEditor();
    const QModelIndex index = FGrid.GridModel().index(TCaptionGridModel::ModelRow(row), col);
    if (!index.isValid()) return;
    const QRect r = FGrid.visualRect(index);
    QWidget* w = Editor(editor);
    w->hide();
    w->setGeometry(r.left(), r.top(), r.width(), FGrid.rowHeight(index.row()));
    const QString& cell = Script().Cell(col, row);
    // While FLoading is set the change handlers neither write nor mark the cell edited, so loading
    // a cell is never taken for an edit.
    FLoading = true;
    switch (editor) {
    case EEditor::LineNumber:
        FLineNumber->setText(cell);
        break;
    case EEditor::Cue:
        FCue->setText(cell);
        break;
    case EEditor::Justification:
        FJustification->setEditText(cell);
        break;
    case EEditor::Bright:
        FBright->setValue(CaptionEditRules::SpinFieldValue(cell));
        break;
    case EEditor::Speed:
        FSpeed->setValue(CaptionEditRules::SpinFieldValue(cell));
        break;
    case EEditor::Caption: {
        QFont f = FGrid.CellFont();
        f.setFamily(QStringLiteral("MS Sans Serif"));
        f.setPixelSize(16);
        FCaption->setFont(f);
        FEditedCol = col;
        FCaption->setText(CaptionEditRules::EditorTextFromCell(cell));
        FCaption->setModified(false);
        // CloseEditor compares the caption with this text to tell an edit from typing that was
        // taken back.
        FCaptionLoaded = FCaption->text();
        break;
    }
    case EEditor::None:
        break;
    }
    FLoading = false;
    FEdited = false;
    FEditedIndex = QPersistentModelIndex(index);
    // On an excluded row the editor is filled and placed but stays hidden and FOpen stays None;
    // for the caption the keyboard goes to the grid instead.
    if (Excluded(editor, row)) {
        if (editor == EEditor::Caption) GridTakesFocus();
        return;
    }
    FOpen = editor;
    w->show();
    w->raise();
    w->setFocus(Qt::OtherFocusReason);
    if (editor == EEditor::Caption) {
        FCaption->deselect();
        // On a comment row the caret starts after the first three characters.
        FCaption->setCursorPosition(Script().IsComment(row) ? 3 : 0);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->deselect();
        e->setCursorPosition(0);
    }
}

void TCaptionEditors::CloseEditor(bool captionExitRule) {
    // FClosing stops re-entry, since hiding an editor and moving focus emit focusChanged, which
    // calls CloseEditor again.
    if (FOpen == EEditor::None || FClosing) return;
    const EEditor editor = FOpen;
    FOpen = EEditor::None;
    FClosing = true;
    // An editor that holds the keyboard hands it to the grid, not to whatever widget follows
    // it in the window (the quick-text field would take the captioner's next keys).
    if (IsWithin(QApplication::focusWidget(), Editor(editor))) GridTakesFocus();
    const QPersistentModelIndex idx = FEditedIndex;
    const int row = idx.isValid() ? TCaptionGridModel::ScriptRow(idx.row()) : -1;
    CaptionScript& s = Script();
    // Only what the operator changed is written: a visit leaves the cell as it was.
    auto write = [&](int col, const QString& text) {
        if (!FEdited || row < 1 || s.Cell(col, row) == text) return;
        s.SetCell(col, row, text);
        s.SetChanged(true);
    };
    // The exit's undo point, only after an edit: a visit would fill the history with copies.
    // Typing taken back with the editor's own undo leaves the caption as it was loaded: that is
    // no edit, so its exit neither writes nor records a copy of the unchanged script.
    if (editor == EEditor::Caption && FCaption->text() == FCaptionLoaded) FEdited = false;
    // captionExitRule, passed by Return in the caption, forces the caption's commit and the undo
    // point even without an edit.
    const bool edited = FEdited || captionExitRule;
    auto exitUndo = [&] {
        if (edited) Undo();
    };
    switch (editor) {
    case EEditor::Caption:
        LogFileAdd(QStringLiteral("CaptionRichEditExit"));
        // CaptionKeyUp already keeps the cell equal to the typed text, so the changed flag here
        // mostly follows CommitCaptionExit's own writing.
        if (row >= 1 && (FEdited || captionExitRule)) {
            if (s.Cell(FEditedCol, row) != FCaption->text()) s.SetChanged(true);
            CaptionEditRules::CommitCaptionExit(s, FEditedCol, row, FCaption->text());
        }
        FCaption->hide();
        exitUndo();
        break;
    case EEditor::LineNumber:
        LogFileAdd(QStringLiteral("LineNumberEditExit"));
        write(CaptionScript::ColLine, FLineNumber->text());
        FLineNumber->hide();
        exitUndo();
        break;
    case EEditor::Cue:
        LogFileAdd(QStringLiteral("CUEEditExit"));
        write(CaptionScript::ColCue, FCue->text());
        FCue->hide();
        exitUndo();
        break;
    case EEditor::Bright:
        LogFileAdd(QStringLiteral("BrightSpinExit"));
        // A value typed but not yet taken by the spin box is interpreted first, so the written
        // text matches what the operator sees.
        FBright->interpretText();
        write(CaptionScript::ColBright, CaptionEditRules::BrightText(FBright->value()));
        FBright->hide();
        exitUndo();
        break;
    case EEditor::Speed:
        LogFileAdd(QStringLiteral("SpeedSpinExit"));
        FSpeed->interpretText();
        write(CaptionScript::ColSpeed, CaptionEditRules::SpeedText(FSpeed->value()));
        FSpeed->hide();
        exitUndo();
        break;
    case EEditor::Justification:
        LogFileAdd(QStringLiteral("JustificationCombo1Exit"));
        // Justification writes nothing on exit and takes no undo point: its change handler already
        // wrote each choice.
        FJustification->hide();
        break;
    case EEditor::None:
        break;
    }
    FClosing = false;
}

void TCaptionEditors::HideEditors() {
    // Closes every editor without writing or taking an undo point; FClosing keeps the focus
    // handler from reacting to the hiding.
    FOpen = EEditor::None;
    FClosing = true;
    for (EEditor e : {EEditor::LineNumber, EEditor::Cue, EEditor::Justification, EEditor::Bright,
                      EEditor::Speed, EEditor::Caption})
        Editor(e)->hide();
    FClosing = false;
}

void TCaptionEditors::CaptionChange() {
    LogFileAdd(QStringLiteral("CaptionRichEditChange"));
    if (!FLoading) FEdited = true;
    const int row = EditedRow();
    CaptionScript& s = Script();
    if (row < 1 || row >= s.RowCount()) return;
    // An operator edit on a row with no justification fills in "Left".
    if (!FLoading && s.Cell(CaptionScript::ColJustification, row).isEmpty())
        s.SetCell(CaptionScript::ColJustification, row, QStringLiteral("Left"));
    const bool wide = IsStringTooWide && IsStringTooWide(FCaption->text());
    const QColor colour = wide ? kAqua : kYellow;
    if (FCaption->palette().color(QPalette::Text) != colour) {
        QPalette p = FCaption->palette();
        p.setColor(QPalette::Text, colour);
        FCaption->setPalette(p);
    }
    // Place loads the caption while the editor is hidden, so only typing in the visible editor
    // marks the script changed.
    if (FCaption->isVisible()) s.SetChanged(true);
}

void TCaptionEditors::CaptionContextPopup(const QPoint& pos) {
    LogFileAdd(QStringLiteral("CaptionRichEditContextPopup"));
    const QPoint global = FCaption->mapToGlobal(pos);
    // Clipboard text of several lines is pasted through the grid's menu, one caption per line.
    if (ShowGridPopup && QGuiApplication::clipboard()->text().contains(QLatin1String("\r\n"))) {
        ShowGridPopup(global);
        return;
    }
    QMenu* menu = FCaption->createStandardContextMenu();
    // The menu deletes itself once closed, since popup returns at once and nothing else owns it;
    // ExtendCaptionMenu gets the character position under the click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (ExtendCaptionMenu) ExtendCaptionMenu(menu, FCaption->cursorPositionAt(pos));
    menu->popup(global);
}

void TCaptionEditors::CaptionKeyUp() {
    if (FOpen != EEditor::Caption) return;
    const QPersistentModelIndex& idx = FEditedIndex;
    if (!idx.isValid()) return;
    const int row = TCaptionGridModel::ScriptRow(idx.row());
    // The grid always holds what has been typed.
    Script().SetCell(FEditedCol, row, FCaption->text());
    if (ShowSign) ShowSign(row);
}

// Returns true when the key was handled here and must not reach the line edit; any printable key
// marks the script changed.
bool TCaptionEditors::CaptionKeyDown(QKeyEvent* key) {
    LogFileAdd(QStringLiteral("CaptionRichEditKeyDown"), QString::number(key->key()));
    CaptionScript& s = Script();
    const QPersistentModelIndex idx = FEditedIndex;
    if (!idx.isValid()) return false;
    const int row = TCaptionGridModel::ScriptRow(idx.row());
    const int col = FEditedCol;
    const QString text = FCaption->text();
    const int caret = FCaption->cursorPosition();
    const Qt::KeyboardModifiers mods = key->modifiers();
    const bool alt = mods & Qt::AltModifier;
    if (!key->text().isEmpty() && key->text().at(0).isPrint()) s.SetChanged(true);
    const int last = s.RowCount() - 1;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        s.SetChanged(true);
        // The exit commits the caption and takes an undo point before the split, then the same
        // cell is reselected and the caption editor opened again on it.
        CloseEditor(true);
        GridTakesFocus();
        FMoving = true;
        CaptionEditRules::SplitAtCaret(FCommands, col, row, text, caret, alt);
        FGrid.SelectScriptCell(col, row);
        FMoving = false;
        FGrid.viewport()->update();
        Place(EEditor::Caption, col, row);
        return true;
    }
    case Qt::Key_End:
        // Only End at the very end of the text, without Shift, jumps to the last row; otherwise
        // the line edit moves the caret.
        if (caret != text.size() || (mods & Qt::ShiftModifier)) return false;
        CloseEditor();
        MoveTo(col, s.RowCount() - 1);
        return true;
    case Qt::Key_Home:
        if (caret != 0 || (mods & Qt::ShiftModifier)) return false;
        CloseEditor();
        MoveTo(col, 1);
        return true;
    case Qt::Key_Left:
        if (caret != 0 || FCaption->hasSelectedText()) return false;
        CloseEditor();
        GridTakesFocus();
        MoveTo(col - 1, row, false);
        // The move itself opens nothing; only a column before ColTiming gets its editor, and
        // column -1 is clamped to 0 by MoveTo.
        if (col - 1 < CaptionScript::ColTiming) CaptionGridSelectCell(col - 1, row);
        return true;
    case Qt::Key_Up:
        // Up is always consumed: on row 1 it does nothing rather than letting the line edit handle
        // it.
        if (row > 1) {
            CloseEditor();
            MoveTo(col, row - 1);
        }
        return true;
    case Qt::Key_Down:
        CloseEditor();
        // Down on the last row appends a row first, so holding Down keeps extending the script.
        if (row == s.RowCount() - 1) s.AddARow();
        MoveTo(col, row + 1);
        return true;
    case Qt::Key_Delete:
        if (alt) {
            // Alt+Delete before the caption columns is swallowed without effect.
            if (col < CaptionScript::ColCaption) return true;
            CloseEditor();
            FCommands.DeleteCell(col, row);
            Place(EEditor::Caption, col, row);
            return true;
        }
        // Delete at the end of the text, with no selection and a row below, joins the next line
        // into this one after an undo point; the caret stays at the join.
        if (caret == text.size() && row < last && !FCaption->hasSelectedText()) {
            s.SetChanged(true);
            Undo();
            const QString joined = CaptionEditRules::JoinNextLine(s, col, row, text);
            FCaption->setText(joined);
            FCaption->setCursorPosition(caret);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Always consumed, so the grid never scrolls under an open caption; wheel up moves only from row 3
// or below, so it stops at row 2.
bool TCaptionEditors::CaptionWheel(int delta) {
    const int row = EditedRow();
    const int col = FEditedCol;
    if (delta < 0) {
        LogFileAdd(QStringLiteral("CaptionRichEditMouseWheelDown"));
        if (row < Script().RowCount() - 1) {
            CloseEditor();
            MoveTo(col, row + 1);
        }
    } else if (delta > 0) {
        LogFileAdd(QStringLiteral("CaptionRichEditMouseWheelUp"));
        if (row >= 3) {
            CloseEditor();
            MoveTo(col, row - 1);
        }
    }
    return true;
}

bool TCaptionEditors::FieldKeyDown(EEditor editor, QKeyEvent* key) {
    static const char* const names[] = {"",
                                        "LineNumberEditKeyDown",
                                        "CUEEditKeyDown",
                                        "JustificationCombo1KeyDown",
                                        "BrightSpinKeyDown",
                                        "SpeedSpinKeyDown"};
    // The log name is picked from names by the editor's enum value.
    LogFileAdd(QLatin1String(names[static_cast<int>(editor)]), QString::number(key->key()));
    const int row = EditedRow();
    const int last = Script().RowCount() - 1;
    auto toColumn = [&](int col) {
        CloseEditor();
        GridTakesFocus();
        MoveTo(col, row);
        return true;
    };
    auto atEnd = [](QLineEdit* e) {
        return e->cursorPosition() == e->text().size() && !e->hasSelectedText();
    };
    auto atStart = [](QLineEdit* e) { return e->cursorPosition() == 0 && !e->hasSelectedText(); };
    const int k = key->key();
    // Keys with Shift, Ctrl or Alt stay with the widget.
    if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
    switch (editor) {
    case EEditor::LineNumber:
    case EEditor::Cue: {
        QLineEdit* e = editor == EEditor::LineNumber ? FLineNumber : FCue;
        const int col = editor == EEditor::LineNumber ? CaptionScript::ColLine : CaptionScript::ColCue;
        // Right at the end of the text goes to the next column, Left at the start of the CUE goes
        // back to the line column.
        if (k == Qt::Key_Right && atEnd(e)) return toColumn(col + 1);
        if (k == Qt::Key_Left && editor == EEditor::Cue && atStart(e))
            return toColumn(CaptionScript::ColLine);
        if (k == Qt::Key_Up || k == Qt::Key_Down) {
            const int to = k == Qt::Key_Up ? row - 1 : row + 1;
            CloseEditor();
            GridTakesFocus();
            // Up from row 1 or Down from the last row reopens the same cell instead of moving.
            if (to >= 1 && to <= last)
                MoveTo(col, to);
            else
                CaptionGridSelectCell(col, row);
            return true;
        }
        return false;
    }
    // The combo and spin boxes move on Left and Right whatever their caret, since their text is
    // short.
    case EEditor::Justification:
        if (k == Qt::Key_Right) return toColumn(CaptionScript::ColBright);
        if (k == Qt::Key_Left) return toColumn(CaptionScript::ColCue);
        return false;
    case EEditor::Bright:
        if (k == Qt::Key_Right) return toColumn(CaptionScript::ColSpeed);
        if (k == Qt::Key_Left) return toColumn(CaptionScript::ColJustification);
        return false;
    case EEditor::Speed:
        if (k == Qt::Key_Right) return toColumn(CaptionScript::ColCaption);
        if (k == Qt::Key_Left) return toColumn(CaptionScript::ColBright);
        return false;
    default:
        return false;
    }
}

// Returns false after handling, so the view still gets the key and moves the column once the row
// has been set.
bool TCaptionEditors::GridKeyDown(QKeyEvent* key) {
    if (!EditMode()) return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) return false;
    if (key->key() != Qt::Key_Home && key->key() != Qt::Key_End) return false;
    LogFileAdd(QStringLiteral("CaptionGridKeyDown"), QString::number(key->key()));
    // Every editor closes and the line changes; the grid's own handling then moves the column.
    CloseEditor();
    // HideEditors also hides an editor placed on an excluded row, which CloseEditor leaves alone
    // because FOpen is None.
    HideEditors();
    MoveTo(Script().CurrentCol(), key->key() == Qt::Key_Home ? 1 : Script().RowCount() - 1, false);
    return false;
}

void TCaptionEditors::CaptionGridCaptionClick(int col) {
    LogFileAdd(QStringLiteral("CaptionGridCaptionClick"), QStringLiteral("%1, 0").arg(col));
    if (!EditMode()) return;
    CaptionScript& s = Script();
    // Caption and language columns are renamed: row 0 of the script holds their names, shown in
    // the header.
    if (col >= CaptionScript::ColCaption) {
        if (!Prompts) return;
        const QString current = s.Cell(col, 0);
        const QString name =
            Prompts->TextInput(PromptParent, QStringLiteral("Please enter column name"), QString(), current);
        // An empty answer is a cancel: the name stays.
        if (name.isEmpty() || name == current) return;
        s.SetCell(col, 0, name);
        s.SetChanged(true);
        FGrid.horizontalHeader()->viewport()->update();
        return;
    }
    if (col != CaptionScript::ColLine && col != CaptionScript::ColJustification &&
        col != CaptionScript::ColBright && col != CaptionScript::ColSpeed)
        return;
    // Line, justification, brightness and speed select the whole column, so the next change in
    // that field is written to every row through WriteSelected.
    if (s.RowCount() < 2) return;
    CloseEditor();
    const int topModel = std::max(FGrid.rowAt(0), 0);
    const QModelIndex top = FGrid.GridModel().index(topModel, col);
    FMoving = true;
    // The current index moves to the top visible row without touching the selection, then model
    // rows 0 to RowCount-2 are selected and the editor opens on that top row.
    FGrid.selectionModel()->setCurrentIndex(top, QItemSelectionModel::NoUpdate);
    FGrid.selectionModel()->select(
        QItemSelection(FGrid.GridModel().index(0, col), FGrid.GridModel().index(s.RowCount() - 2, col)),
        QItemSelectionModel::ClearAndSelect);
    FMoving = false;
    CaptionGridSelectCell(col, TCaptionGridModel::ScriptRow(topModel));
}

// Key presses on the grid, every key, release and wheel event on the caption, and key presses on
// the other editors go to their handlers; everything else passes on.
bool TCaptionEditors::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &FGrid) {
        if (type == QEvent::KeyPress) return GridKeyDown(static_cast<QKeyEvent*>(event));
        return false;
    }
    if (watched == FCaption) {
        if (type == QEvent::KeyPress) return CaptionKeyDown(static_cast<QKeyEvent*>(event));
        if (type == QEvent::KeyRelease) {
            LogFileAdd(QStringLiteral("CaptionRichEditKeyUp"),
                       QString::number(static_cast<QKeyEvent*>(event)->key()));
            CaptionKeyUp();
            return false;
        }
        if (type == QEvent::Wheel) return CaptionWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        if (type == QEvent::FocusIn) LogFileAdd(QStringLiteral("CaptionRichEditEnter"));
        return false;
    }
    if (type != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == FLineNumber) return FieldKeyDown(EEditor::LineNumber, key);
    if (watched == FCue) return FieldKeyDown(EEditor::Cue, key);
    if (watched == FJustification || watched == FJustification->lineEdit())
        return FieldKeyDown(EEditor::Justification, key);
    if (watched == FBright) return FieldKeyDown(EEditor::Bright, key);
    if (watched == FSpeed) return FieldKeyDown(EEditor::Speed, key);
    return false;
}
