/*
 * Shows a CaptionScript as a table through a TCaptionGridModel, with body cells drawn by the
 * grid's own painting (except the timing column) and a header that draws fixed yellow names for
 * the leading columns and the script's row 0 text for the caption columns. The grid's current cell
 * and the script's current cell follow each other: a change in the view is written to the script,
 * and the script's currentCellChanged signal selects the cell in the view, with FSyncingCurrent
 * breaking the loop between the two. Show mode hides four columns and selects whole lines one at a
 * time, while edit mode selects contiguous cells. Column widths are remembered in FSavedWidths, so
 * a hidden column gets back its width when shown, and content sizing replaces them with measured
 * widths.
 */
#include "editor/ui/CaptionGrid.h"

#include "script/CaptionScript.h"
#include "support/Log.h"

#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <vector>

namespace {

// Hands the painting of body cells to the grid; the timing column keeps the default drawing.
class TCaptionGridDelegate : public QStyledItemDelegate {
public:
    // The grid is the delegate's Qt parent, so the delegate is deleted with the grid.
    explicit TCaptionGridDelegate(TCaptionGrid& grid) : QStyledItemDelegate(&grid), FGrid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() == CaptionScript::ColTiming) {
            QStyleOptionViewItem o(option);
            o.font = FGrid.CellFont();
            // Clearing the focus state keeps the default drawing from framing the current timing
            // cell.
            o.state &= ~QStyle::State_HasFocus;
            QStyledItemDelegate::paint(painter, o, index);
            return;
        }
        // The current cell is drawn as selected even when it is outside the selection, so the
        // cursor cell is always highlighted.
        const bool selected = (option.state & QStyle::State_Selected) || index == FGrid.currentIndex();
        painter->save();
        // The clip keeps the grid's own drawing inside this cell, and save/restore hands the next
        // cell an unchanged painter.
        painter->setClipRect(option.rect);
        FGrid.CaptionGridDrawCell(*painter, index.column(), TCaptionGridModel::ScriptRow(index.row()),
                                  option.rect, selected);
        painter->restore();
    }

private:
    TCaptionGrid& FGrid;
};

} // namespace

// TColourRef holds red in its low byte, then green, then blue; for example 0x00804020 gives red
// 0x20, green 0x40, blue 0x80, and bits above the third byte are ignored.
QColor ColourFromRef(TColourRef c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

const std::array<int, 4>& TCaptionGrid::ShowModeHiddenColumns() {
    static const std::array<int, 4> cols = {CaptionScript::ColJustification, CaptionScript::ColSpeed,
                                            CaptionScript::ColBright, CaptionScript::ColCue};
    return cols;
}

TCaptionGridHeader::TCaptionGridHeader(TCaptionGrid& grid) : QHeaderView(Qt::Horizontal, &grid), FGrid(grid) {
    setSectionsClickable(true);
    setHighlightSections(false);
}

QSize TCaptionGridHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
    // The header is never shorter than the header font's line height plus 4 pixels; a font 19
    // pixels high gives at least 23.
    s.setHeight(std::max(QFontMetrics(FGrid.HeaderFont()).height() + 4, s.height()));
    return s;
}

void TCaptionGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    painter->fillRect(rect, Qt::black);
    const QFont font = FGrid.HeaderFont();
    painter->setFont(font);
    const int ascent = QFontMetrics(font).ascent();
    const TSettings& c = FGrid.Colours();
    QString text;
    int x = rect.left() + 4;
    // Columns before ColCaption take their names from this list by column number, so it needs one
    // name for each of them.
    if (logicalIndex < CaptionScript::ColCaption) {
        static const QStringList names = {QStringLiteral("Line "),         QStringLiteral("CUE"),
                                          QStringLiteral("Justification"), QStringLiteral("Bright"),
                                          QStringLiteral("Speed"),         QStringLiteral("Timing")};
        text = names.at(logicalIndex);
        // Only the line column's name starts at the section's left edge; the others are indented 4
        // pixels.
        if (logicalIndex == CaptionScript::ColLine) x = rect.left();
        painter->setPen(Qt::yellow);
    } else {
        // A caption column's header is highlighted only when the whole column is selected.
        const bool selected =
            selectionModel() && selectionModel()->isColumnSelected(logicalIndex, QModelIndex());
        painter->fillRect(rect, selected ? FGrid.HighlightColour() : ColourFromRef(c.ShowMode.Background));
        painter->setPen(ColourFromRef(c.Caption.Text));
        // The names of the caption columns are held in row 0 of the script.
        text = FGrid.Script().Cell(logicalIndex, 0);
    }
    painter->setClipRect(rect);
    painter->drawText(QPoint(x, rect.top() + ascent), text);
    // Grid lines of the header row.
    painter->setPen(QColor(0x80, 0x80, 0x80));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

TCaptionGrid::TCaptionGrid(CaptionScript& script, QWidget* parent)
    : QTableView(parent), FScript(script), FModel(script, this), FHeader(new TCaptionGridHeader(*this)) {
    setObjectName(QStringLiteral("CaptionGrid"));
    setHorizontalHeader(FHeader);
    setModel(&FModel);
    setItemDelegate(new TCaptionGridDelegate(*this));
    verticalHeader()->hide();
    // Uniform, fixed row heights: the view never measures rows, whatever the script's length.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A minimum of 1 lets a small row height from the settings take effect instead of being raised
    // to the style's minimum.
    verticalHeader()->setMinimumSectionSize(1);
    FHeader->setSectionResizeMode(QHeaderView::Interactive);
    FHeader->setMinimumSectionSize(0);
    FHeader->setDefaultSectionSize(kDefaultColumnWidth);
    FHeader->setStretchLastSection(false);
    setWordWrap(false);
    // No edit triggers, so the view never opens its own editors; text changes go through the
    // in-place editors and the script.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalScrollBar()->setTracking(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: #808080; }"));
    setCornerButtonEnabled(false);

    // A saved width of 0 means none, and ShowColumn and the loop below then use
    // kDefaultColumnWidth.
    FSavedWidths.fill(0);
    // The designed widths of the fixed columns; the last column takes the rest of the window.
    const int designed[] = {48, 48, 90, 50, 50, 64, 400};
    for (int i = 0; i < 7; ++i)
        FSavedWidths[static_cast<size_t>(i)] = designed[i];
    // Columns past the saved table reuse its last entry because of the std::min.
    for (int i = 0; i < FModel.columnCount(); ++i)
        setColumnWidth(i, FSavedWidths[static_cast<size_t>(std::min(i, kSavedWidthCount - 1))] > 0
                              ? FSavedWidths[static_cast<size_t>(std::min(i, kSavedWidthCount - 1))]
                              : kDefaultColumnWidth);

    connect(FHeader, &QHeaderView::sectionResized, this, &TCaptionGrid::CaptionGridColWidthsChanged);
    connect(&script, &CaptionScript::currentCellChanged, this, [this](int col, int row) {
        // Set while currentChanged writes the view's cell to the script, so the signal that write
        // causes does not select the cell again.
        if (FSyncingCurrent) return;
        SelectScriptCell(col, row);
    });
    // A model reset drops the view's current index, so the script's current cell is selected
    // again.
    connect(&FModel, &QAbstractItemModel::modelReset, this,
            [this] { SelectScriptCell(FScript.CurrentCol(), FScript.CurrentRow()); });

    // Default settings give colours, row height and font until the window applies its own.
    TSettings defaults;
    ApplySettings(defaults);
    SetCellFont(defaults.CaptionGridFontName, defaults.CaptionGridFontSize);
    SetShowMode(false);
}

QFont TCaptionGrid::HeaderFont() const {
    QFont f(FCellFont.family());
    // Only the family follows the cell font; the header text is always 16 pixels high.
    f.setPixelSize(16);
    return f;
}

QColor TCaptionGrid::HighlightColour() const {
    return palette().color(QPalette::Active, QPalette::Highlight);
}

void TCaptionGrid::ApplySettings(const TSettings& settings) {
    FColours = settings;
    // A row height of 0 or less in the settings becomes 1.
    verticalHeader()->setDefaultSectionSize(std::max(settings.CaptionGridDefaultRowHeight, 1));
    ApplyPalette();
    viewport()->update();
    FHeader->viewport()->update();
}

void TCaptionGrid::ApplyPalette() {
    QPalette p = palette();
    // Only the text colour depends on the mode; the background is always black.
    const TColourPair& pair = FShowMode ? FColours.ShowMode : FColours.Caption;
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::Text, ColourFromRef(pair.Text));
    p.setColor(QPalette::Mid, QColor(0x80, 0x80, 0x80));
    setPalette(p);
}

void TCaptionGrid::SetCellFont(const QString& family, int pointSize) {
    FCellFont = QFont(family);
    // A point size of 0 or less keeps the new font's default size.
    if (pointSize > 0) FCellFont.setPointSize(pointSize);
    // A new QFont is not bold, so the bold setting is applied again.
    FCellFont.setBold(FBold);
    setFont(FCellFont);
    viewport()->update();
}

void TCaptionGrid::SetBoldFont(bool bold) {
    FBold = bold;
    FCellFont.setBold(bold);
    setFont(FCellFont);
    viewport()->update();
}

void TCaptionGrid::SetShowMode(bool showMode) {
    FShowMode = showMode;
    if (showMode) {
        for (int col : ShowModeHiddenColumns())
            HideColumn(col);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        FHeader->setSectionsMovable(false);
    } else {
        for (int col : ShowModeHiddenColumns())
            ShowColumn(col);
        setSelectionBehavior(QAbstractItemView::SelectItems);
        setSelectionMode(QAbstractItemView::ContiguousSelection);
    }
    ApplyPalette();
    // In show mode the current column is always 0, so the selection starts at the line's first
    // cell.
    SelectScriptCell(showMode ? 0 : FScript.CurrentCol(), FScript.CurrentRow());
    viewport()->update();
}

void TCaptionGrid::HideColumn(int col) {
    // An already hidden column is left alone.
    if (col < 0 || col >= FModel.columnCount() || isColumnHidden(col)) return;
    setColumnHidden(col, true);
}

void TCaptionGrid::ShowColumn(int col) {
    if (col < 0 || col >= FModel.columnCount()) return;
    // Hiding a column reports a new size of 0, which CaptionGridColWidthsChanged ignores, so the
    // width saved before hiding is restored here.
    const int saved = col < kSavedWidthCount ? FSavedWidths[static_cast<size_t>(col)] : 0;
    setColumnHidden(col, false);
    setColumnWidth(col, saved > 0 ? saved : kDefaultColumnWidth);
}

void TCaptionGrid::CaptionGridColWidthsChanged(int logicalIndex, int, int newSize) {
    if (logicalIndex < 0 || logicalIndex >= kSavedWidthCount) return;
    // Widths of 0 or less and resizes of hidden columns are not saved, so hiding never overwrites
    // a saved width.
    if (newSize <= 0 || isColumnHidden(logicalIndex)) return; // a hidden column keeps its width
    FSavedWidths[static_cast<size_t>(logicalIndex)] = newSize;
}

int TCaptionGrid::WidestText(int col) const {
    // Measuring every cell of a long script with the font engine takes seconds. Each cell is
    // first estimated as the sum of its characters' advances (kept in a table); shaping only
    // narrows a text (kerning), so the estimate bounds its width from above, less a small
    // margin for the font's own rounding. Cells are then measured exactly in descending order of
    // their estimates, until no remaining estimate can beat the widest measured text.
    const QFontMetricsF fmf(FCellFont);
    const QFontMetrics fm(FCellFont);
    // One slot per UTF-16 code unit, -1 meaning not yet measured; each character's advance is
    // measured once per call.
    std::vector<double> advance(0x10000, -1.0);
    const double fallback = std::max(fmf.maxWidth(), 1.0);
    std::vector<std::pair<double, int>> candidates;
    candidates.reserve(static_cast<size_t>(FScript.RowCount()));
    for (int row = 0; row < FScript.RowCount(); ++row) {
        const QString& text = FScript.Cell(col, row);
        if (text.isEmpty()) continue;
        double w = 0;
        for (QChar ch : text) {
            double& a = advance[ch.unicode()];
            // A surrogate half has no advance of its own, so it counts as the font's widest glyph
            // (at least 1), which keeps the estimate an upper bound.
            if (a < 0) a = ch.isSurrogate() ? fallback : fmf.horizontalAdvance(ch);
            w += a;
        }
        candidates.emplace_back(w, row);
    }
    // A max-heap of (estimate, row) pairs, so the front is always the largest remaining estimate.
    std::make_heap(candidates.begin(), candidates.end());
    constexpr double kMargin = 3.0;
    int widest = 0;
    while (!candidates.empty()) {
        const auto [estimate, row] = candidates.front();
        // For example, with 120 measured as widest and 116 the best remaining estimate, 116 + 3 is
        // not above 120, so no remaining cell can be wider and the loop stops.
        if (estimate + kMargin <= widest) break;
        std::pop_heap(candidates.begin(), candidates.end());
        candidates.pop_back();
        widest = std::max(widest, fm.horizontalAdvance(FScript.Cell(col, row)));
        if (widest > 400) break; // any width over 400 px sizes the column the same
    }
    // A column whose cells are all empty gives 0.
    return widest;
}

void TCaptionGrid::SetColumnWidthsFromContent() {
    LogFileAdd(QStringLiteral("SetColumnWidthsFromContent"));
    for (int col = 0; col < FModel.columnCount(); ++col) {
        const int width = ColumnWidthFromContent(WidestText(col));
        // Hidden columns get their saved width updated too, so they show at the content width
        // later.
        if (col < kSavedWidthCount) FSavedWidths[static_cast<size_t>(col)] = width;
        if (!isColumnHidden(col)) setColumnWidth(col, width);
    }
    if (FShowMode)
        for (int col : ShowModeHiddenColumns())
            HideColumn(col);
}

void TCaptionGrid::SelectScriptCell(int col, int row) {
    if (FModel.rowCount() == 0 || FModel.columnCount() == 0) return;
    // Row 0 is never selected; rows are clamped into 1..model row count, so 0 becomes 1 and 500
    // becomes 300 when there are 300 rows.
    row = std::clamp(row, 1, FModel.rowCount());
    col = std::clamp(col, 0, FModel.columnCount() - 1);
    const QModelIndex index = FModel.index(TCaptionGridModel::ModelRow(row), col);
    if (!selectionModel()) return;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    // The Rows flag makes show mode select the whole line around the cell.
    if (FShowMode) flags |= QItemSelectionModel::Rows;
    // Setting the current index reaches currentChanged below, which writes the cell back to the
    // script.
    selectionModel()->setCurrentIndex(index, flags);
}

int TCaptionGrid::CurrentScriptRow() const {
    const QModelIndex i = currentIndex();
    // With no current index in the view, the script's current row is used instead.
    return i.isValid() ? TCaptionGridModel::ScriptRow(i.row()) : FScript.CurrentRow();
}

int TCaptionGrid::VisibleRowCount() const {
    // Whole rows that fit, at least 1; a 500-pixel viewport with 24-pixel rows gives 20.
    return std::max(1, viewport()->height() / std::max(verticalHeader()->defaultSectionSize(), 1));
}

QModelIndex TCaptionGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    if (FShowMode && FModel.rowCount() > 0) {
        // In show mode Home and End go to the first and last line instead of the ends of the
        // current line.
        if (cursorAction == MoveHome) return FModel.index(0, 0);
        if (cursorAction == MoveEnd) return FModel.index(FModel.rowCount() - 1, 0);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void TCaptionGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!current.isValid()) return;
    // Guards against the script's currentCellChanged, emitted by SetCurrentCell, selecting the
    // cell a second time.
    FSyncingCurrent = true;
    // In show mode the grid's current column is always the first one.
    FScript.SetCurrentCell(FShowMode ? 0 : current.column(), TCaptionGridModel::ScriptRow(current.row()));
    FSyncingCurrent = false;
}
