#pragma once
// The caption timing list in a window of its own ("Caption Timing"): a grid of the learned key
// presses (media position, caption grid row, key code), row 0 the title row, the last row the
// empty row the next learned entry fills. It shows the list; it does not own it.

#include <QAbstractTableModel>
#include <QWidget>

class QTableView;
class TCaptionTimingList;

class TCaptionTimingModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TCaptionTimingModel(const TCaptionTimingList& list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const TCaptionTimingList& FList;
    int FRows = 0;
};

class TCaptionTimingForm final : public QWidget {
    Q_OBJECT
public:
    explicit TCaptionTimingForm(const TCaptionTimingList& list, QWidget* parent = nullptr);

    QTableView* CaptionTimingStringGrid = nullptr;

signals:
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TCaptionTimingModel* FModel = nullptr;
};
