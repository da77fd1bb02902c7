#pragma once
// The "Output Status" window: one row per slot of the output port table with its kind,
// destination, language, state (idle, connecting, connected, failed), messages sent and
// dropped, messages waiting and the last error, kept up to date while the show runs, so the
// captioner sees a dead sign before the audience does. A failed slot, and a slot whose
// language is not a column of the script (it gets nothing), is shown in red.
//
// Also ConnectOutputMessages: shows the messages the outputs raise on their own in a box that
// does not take the keyboard and is not stacked twice.

#include <QWidget>

#include <vector>

class QTableWidget;
class QTimer;
class TOutputPortTable;
class TOutputs;

class TOutputStatusForm : public QWidget {
    Q_OBJECT
public:
    enum TColumn {
        ColSlot,
        ColKind,
        ColDestination,
        ColLanguage,
        ColState,
        ColSent,
        ColDropped,
        ColPending,
        ColError,
        ColCount
    };

    TOutputStatusForm(TOutputPortTable& table, QWidget* parent = nullptr);
    QTableWidget* Grid() const { return FGrid; }
    // Reads every slot's figures into the grid (runs on changes and twice a second).
    void RefreshStatus();

private:
    void RebuildRows();
    void ScheduleRefresh();

    TOutputPortTable& FTable;
    QTableWidget* FGrid;
    QTimer* FTimer;
    std::vector<int> FSlots; // the slot of each row
    bool FDirty = true;
    bool FRefreshScheduled = false;
};

void ConnectOutputMessages(TOutputs& outputs, QWidget* parent);
