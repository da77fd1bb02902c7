/*
 * Shows one grid row per occupied slot of the output port table and keeps each row's figures
 * current. Rows are rebuilt only when FDirty is set: at construction, when the table reports
 * TableChanged, or when a listed slot turns out empty. Cells are reread by RefreshStatus on a 500
 * ms timer while visible, on LanguagesResolved, and after a 50 ms pause once any port signals
 * StatusChanged. SetCell writes only cells whose text or colour differ, so frequent refreshes
 * change little. ConnectOutputMessages passes TOutputs::Message text to ShowNonBlockingMessage.
 */
#include "outputs/ui/OutputStatusForm.h"

#include "outputs/OutputConfig.h"
#include "outputs/OutputPortTable.h"
#include "outputs/Outputs.h"
#include "outputs/SendData.h"
#include "support/ui/ShowMessageBox.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Picks the first address the port has: COM port name, then TCP address:port, then UDP
// address:port, and otherwise the WebSocket URL, which may be empty.
QString Destination(const TSendCOMTCPUDP& p) {
    if (p.FPortName == OutputKind::Zoom) {
        // The caption URL carries the meeting's token: only its host is shown.
        const qsizetype q = p.FTCPAddress.indexOf(QLatin1Char('?'));
        // Everything after the first '?' is hidden, e.g. "a?b" shows as "a?...". An address
        // without '?' is shown whole.
        return q < 0 ? p.FTCPAddress : p.FTCPAddress.left(q) + QStringLiteral("?...");
    }
    if (!p.FCOMPortName.isEmpty()) return p.FCOMPortName;
    if (!p.FTCPAddress.isEmpty()) return p.FTCPAddress + QLatin1Char(':') + p.FTCPPort;
    if (!p.FUDPAddress.isEmpty()) return p.FUDPAddress + QLatin1Char(':') + p.FUDPPort;
    return p.FWEBSocketURL;
}

void SetCell(QTableWidget* grid, int row, int col, const QString& text, const QColor& background) {
    QTableWidgetItem* item = grid->item(row, col);
    // Items are made on first use, without Qt::ItemIsEditable, so the cells stay read-only.
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, col, item);
    }
    // Comparing first leaves unchanged cells alone, so a refresh where nothing moved sets nothing.
    if (item->text() != text) item->setText(text);
    if (item->background().color() != background) item->setBackground(background);
}

} // namespace

TOutputStatusForm::TOutputStatusForm(TOutputPortTable& table, QWidget* parent)
    : QWidget(parent, Qt::Tool), FTable(table), FGrid(new QTableWidget(this)), FTimer(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Output Status"));
    setObjectName(QStringLiteral("OutputStatus"));
    resize(820, 300);
    FGrid->setColumnCount(ColCount);
    FGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Slot"), QStringLiteral("Kind"), QStringLiteral("Destination"),
         QStringLiteral("Language"), QStringLiteral("State"), QStringLiteral("Sent"),
         QStringLiteral("Dropped"), QStringLiteral("Waiting"), QStringLiteral("Last error")});
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(FGrid);
    // A changed table can add or remove slots, so the rows are marked for rebuilding before the
    // refresh.
    connect(&FTable, &TOutputPortTable::TableChanged, this, [this] {
        FDirty = true;
        RefreshStatus();
    });
    connect(&FTable, &TOutputPortTable::LanguagesResolved, this, &TOutputStatusForm::RefreshStatus);
    FTimer->setInterval(500);
    // The timer keeps running while hidden but does nothing then. Showing the window again waits
    // for the next tick.
    connect(FTimer, &QTimer::timeout, this, [this] {
        if (isVisible()) RefreshStatus();
    });
    FTimer->start();
    RefreshStatus();
}

void TOutputStatusForm::RebuildRows() {
    // One row per port, slots left empty ("Configure Widths") passed over. Every port tells
    // when its figures change; the grid follows at once.
    FSlots.clear();
    for (int i = 0; i < TOutputPortTable::kSlots; ++i)
        if (TSendCOMTCPUDP* p = FTable.OutputPort(i)) {
            FSlots.push_back(i);
            // Rows are rebuilt many times over the same ports; UniqueConnection keeps each port
            // wired to ScheduleRefresh only once.
            connect(p, &TSendCOMTCPUDP::StatusChanged, this, &TOutputStatusForm::ScheduleRefresh,
                    Qt::UniqueConnection);
        }
    FGrid->setRowCount(static_cast<int>(FSlots.size()));
    FDirty = false;
}

void TOutputStatusForm::ScheduleRefresh() {
    // A burst of changes (one line to 64 outputs) costs one refresh.
    if (FRefreshScheduled || !isVisible()) return;
    FRefreshScheduled = true;
    QTimer::singleShot(50, this, [this] {
        FRefreshScheduled = false;
        RefreshStatus();
    });
}

void TOutputStatusForm::RefreshStatus() {
    if (FDirty) RebuildRows();
    for (int row = 0; row < static_cast<int>(FSlots.size()); ++row) {
        const int i = FSlots[size_t(row)];
        const TSendCOMTCPUDP* p = FTable.OutputPort(i);
        // The pass stops at the first empty slot and reruns from the event loop with FDirty set,
        // so the rows are rebuilt before any cell is written again.
        if (!p) { // replaced since the rows were made
            FDirty = true;
            QTimer::singleShot(0, this, &TOutputStatusForm::RefreshStatus);
            return;
        }
        const bool failed = p->State() == TSendCOMTCPUDP::TTransportState::Failed;
        const bool noLanguage = FTable.LanguageMissing(i);
        // Pale red marks a failed transport or a language the table reports as missing; either
        // makes the whole row red.
        const QColor bg = failed || noLanguage ? QColor(255, 200, 200) : QColor(Qt::white);
        SetCell(FGrid, row, ColSlot, QString::number(i), bg);
        SetCell(FGrid, row, ColKind, p->FPortName, bg);
        SetCell(FGrid, row, ColDestination, Destination(*p), bg);
        SetCell(FGrid, row, ColLanguage,
                noLanguage ? FTable.Language(i) + QStringLiteral(" (not in the script)") : FTable.Language(i),
                bg);
        SetCell(FGrid, row, ColState, TSendCOMTCPUDP::StateName(p->State()), bg);
        SetCell(FGrid, row, ColSent, QString::number(p->SentCount()), bg);
        SetCell(FGrid, row, ColDropped, QString::number(p->DroppedCount()), bg);
        SetCell(FGrid, row, ColPending, QString::number(p->PendingCount()), bg);
        SetCell(FGrid, row, ColError, p->LastError(), bg);
    }
}

void ConnectOutputMessages(TOutputs& outputs, QWidget* parent) {
    QObject::connect(&outputs, &TOutputs::Message, parent,
                     [parent](const QString& text) { ShowNonBlockingMessage(parent, text); });
}
