/*
 * Shows a TCaptionTimingList read-only in a table window of its own. The model caches the row
 * count in FRows and changes it only inside the begin and end calls for each list signal, so the
 * view never sees a count other than the one announced. Cells are read from the list on demand.
 * The form reports its own showing and hiding through visibilityChanged, so a menu check mark can
 * follow it.
 */
#include "media/ui/CaptionTimingForm.h"

#include "media/CaptionTimingList.h"

#include <QFont>
#include <QHeaderView>
#include <QPalette>
#include <QTableView>
#include <QVBoxLayout>

TCaptionTimingModel::TCaptionTimingModel(const TCaptionTimingList& list, QObject* parent)
    : QAbstractTableModel(parent), FList(list), FRows(list.RowCount()) {
    connect(&list, &TCaptionTimingList::reset, this, [this] {
        beginResetModel();
        FRows = FList.RowCount();
        endResetModel();
    });
    connect(&list, &TCaptionTimingList::rowAppended, this, [this](int row) {
        // The filled row changed its cells and one new empty row follows it.
        beginInsertRows({}, FRows, FList.RowCount() - 1);
        FRows = FList.RowCount();
        endInsertRows();
        emit dataChanged(index(row, 0), index(row, CaptionTimingFile::kColumns - 1));
    });
}

int TCaptionTimingModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FRows;
}

int TCaptionTimingModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CaptionTimingFile::kColumns;
}

QVariant TCaptionTimingModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // The display text of every row, the title row included, comes straight from the list; Cell
    // gives an empty string for out-of-range indices.
    if (role == Qt::DisplayRole) return FList.Cell(index.column(), index.row());
    if (index.row() == 0) {
        // The title row looks like a fixed header row.
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        // A default-constructed QPalette is the application palette, so this is its button brush.
        if (role == Qt::BackgroundRole) return QPalette().button();
    }
    return {};
}

TCaptionTimingForm::TCaptionTimingForm(const TCaptionTimingList& list, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("CaptionTiming"));
    setWindowTitle(QStringLiteral("Caption Timing"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CaptionTimingStringGrid = new QTableView(this);
    CaptionTimingStringGrid->setObjectName(QStringLiteral("CaptionTimingStringGrid"));
    FModel = new TCaptionTimingModel(list, this);
    CaptionTimingStringGrid->setModel(FModel);
    CaptionTimingStringGrid->horizontalHeader()->hide();
    CaptionTimingStringGrid->verticalHeader()->hide();
    CaptionTimingStringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    CaptionTimingStringGrid->verticalHeader()->setDefaultSectionSize(24);
    CaptionTimingStringGrid->setColumnWidth(0, 64);
    CaptionTimingStringGrid->setColumnWidth(1, 149);
    CaptionTimingStringGrid->setColumnWidth(2, 289);
    // The table takes neither edits nor keyboard focus.
    CaptionTimingStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CaptionTimingStringGrid->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(CaptionTimingStringGrid);
    // The width 526 is the three column widths (64 + 149 + 289) plus 24.
    resize(64 + 149 + 289 + 24, 360);
    // Each learned entry scrolls the list to its end.
    connect(&list, &TCaptionTimingList::rowAppended, this,
            [this] { CaptionTimingStringGrid->scrollToBottom(); });
}

void TCaptionTimingForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    emit visibilityChanged(true);
}

void TCaptionTimingForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit visibilityChanged(false);
}
