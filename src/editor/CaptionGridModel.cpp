/*
 * Answers every query straight from the script and turns each script change signal into the
 * matching model notification. Script row 0 is only ever a header: its cell changes become header
 * updates, and a row insert or removal that starts at row 0 becomes a full model reset. FResetting
 * carries that choice from each "about to" signal to its "done" signal, so those pairs must arrive
 * in order and never nest. Cells are only enabled and selectable, never editable through the
 * model.
 */
#include "editor/CaptionGridModel.h"

#include "script/CaptionScript.h"

TCaptionGridModel::TCaptionGridModel(CaptionScript& script, QObject* parent)
    : QAbstractTableModel(parent), FScript(script) {
    connect(&script, &CaptionScript::aboutToReset, this, [this] { beginResetModel(); });
    connect(&script, &CaptionScript::reset, this, [this] { endResetModel(); });
    connect(&script, &CaptionScript::cellChanged, this, [this](int col, int row) {
        // A cell of script row 0 is a column name, which has no model index (ModelRow(0) is -1),
        // so only the header is told.
        if (row == 0) {
            emit headerDataChanged(Qt::Horizontal, col, col);
            return;
        }
        const QModelIndex i = index(ModelRow(row), col);
        emit dataChanged(i, i, {Qt::DisplayRole});
    });
    connect(&script, &CaptionScript::rowChanged, this, [this](int row) {
        if (row == 0) {
            // std::max keeps the section range from ending at -1 when there are no columns.
            emit headerDataChanged(Qt::Horizontal, 0, std::max(columnCount() - 1, 0));
            return;
        }
        emit dataChanged(index(ModelRow(row), 0), index(ModelRow(row), std::max(columnCount() - 1, 0)));
    });
    connect(&script, &CaptionScript::rowsAboutToBeInserted, this, [this](int first, int last) {
        // A range that includes script row 0 would reach model row -1, so the whole model resets
        // instead; e.g. inserting at rows 0..2 resets, while inserting at rows 3..4 becomes model
        // rows 2..3.
        FResetting = first < 1;
        if (FResetting)
            beginResetModel();
        else
            beginInsertRows(QModelIndex(), ModelRow(first), ModelRow(last));
    });
    connect(&script, &CaptionScript::rowsInserted, this, [this](int, int) {
        if (FResetting)
            endResetModel();
        else
            endInsertRows();
        // Cleared after each end call, so the next pair decides again.
        FResetting = false;
    });
    connect(&script, &CaptionScript::rowsAboutToBeRemoved, this, [this](int first, int last) {
        FResetting = first < 1;
        if (FResetting)
            beginResetModel();
        else
            beginRemoveRows(QModelIndex(), ModelRow(first), ModelRow(last));
    });
    connect(&script, &CaptionScript::rowsRemoved, this, [this](int, int) {
        if (FResetting)
            endResetModel();
        else
            endRemoveRows();
        FResetting = false;
    });
    connect(&script, &CaptionScript::columnsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertColumns(QModelIndex(), first, last); });
    connect(&script, &CaptionScript::columnsInserted, this, [this](int, int) { endInsertColumns(); });
    connect(&script, &CaptionScript::columnsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveColumns(QModelIndex(), first, last); });
    connect(&script, &CaptionScript::columnsRemoved, this, [this](int, int) { endRemoveColumns(); });
}

int TCaptionGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FScript.LineCount();
}

int TCaptionGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FScript.ColCount();
}

QVariant TCaptionGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // Both roles return the stored text; model row r reads script row r + 1.
    return FScript.Cell(index.column(), ScriptRow(index.row()));
}

QVariant TCaptionGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return FScript.Cell(section, 0);
    // The vertical header shows the script row number, so model row 0 is labelled 1.
    return ScriptRow(section);
}

Qt::ItemFlags TCaptionGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

int ColumnWidthFromContent(int widestTextPx) {
    // Worked example: 300 px gives 320 and 400 px gives 420, but 401 px jumps to 620.
    return (widestTextPx > 400 ? 600 : widestTextPx) + 20;
}
