#pragma once
// The item model the caption grid shows: a thin view of CaptionScript, never a copy. Model row
// r is script row r + 1 (script row 0, the column names, is the horizontal header); model
// column c is script column c. The model follows the script's change signals.

#include <QAbstractTableModel>

class CaptionScript;

class TCaptionGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TCaptionGridModel(CaptionScript& script, QObject* parent = nullptr);

    CaptionScript& Script() { return FScript; }
    static int ScriptRow(int modelRow) { return modelRow + 1; }
    static int ModelRow(int scriptRow) { return scriptRow - 1; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    CaptionScript& FScript;
    // A structural change that touches the header row is shown as a reset.
    bool FResetting = false;
};

// Width of a column sized to its content, from the widest text in it (header included): text
// over 400 px gives 600 px, and every column gets 20 px on top.
int ColumnWidthFromContent(int widestTextPx);
