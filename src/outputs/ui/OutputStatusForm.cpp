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

QString Destination(const TSendCOMTCPUDP& p) {
    if (p.FPortName == OutputKind::Zoom) {
        // The caption URL carries the meeting's token: only its host is shown.
        const qsizetype q = p.FTCPAddress.indexOf(QLatin1Char('?'));
        return q < 0 ? p.FTCPAddress : p.FTCPAddress.left(q) + QStringLiteral("?...");
    }
    if (!p.FCOMPortName.isEmpty()) return p.FCOMPortName;
    if (!p.FTCPAddress.isEmpty()) return p.FTCPAddress + QLatin1Char(':') + p.FTCPPort;
    if (!p.FUDPAddress.isEmpty()) return p.FUDPAddress + QLatin1Char(':') + p.FUDPPort;
    return p.FWEBSocketURL;
}

void SetCell(QTableWidget* grid, int row, int col, const QString& text, const QColor& background) {
    QTableWidgetItem* item = grid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row, col, item);
    }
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
    connect(&FTable, &TOutputPortTable::TableChanged, this, [this] {
        FDirty = true;
        RefreshStatus();
    });
    FTimer->setInterval(500);
    connect(FTimer, &QTimer::timeout, this, [this] {
        if (isVisible()) RefreshStatus();
    });
    FTimer->start();
    RefreshStatus();
}

void TOutputStatusForm::RebuildRows() {
    // Every port tells when its figures change; the grid follows at once.
    const int n = FTable.Count();
    FGrid->setRowCount(n);
    for (int i = 0; i < n; ++i)
        connect(FTable.OutputPort(i), &TSendCOMTCPUDP::StatusChanged, this,
                &TOutputStatusForm::ScheduleRefresh, Qt::UniqueConnection);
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
    const int n = FTable.Count();
    if (FGrid->rowCount() != n) RebuildRows();
    for (int i = 0; i < n; ++i) {
        const TSendCOMTCPUDP* p = FTable.OutputPort(i);
        const bool failed = p->State() == TSendCOMTCPUDP::TTransportState::Failed;
        const QColor bg = failed ? QColor(255, 200, 200) : QColor(Qt::white);
        SetCell(FGrid, i, ColSlot, QString::number(i), bg);
        SetCell(FGrid, i, ColKind, p->FPortName, bg);
        SetCell(FGrid, i, ColDestination, Destination(*p), bg);
        SetCell(FGrid, i, ColLanguage, QString::number(p->FTag), bg);
        SetCell(FGrid, i, ColState, TSendCOMTCPUDP::StateName(p->State()), bg);
        SetCell(FGrid, i, ColSent, QString::number(p->SentCount()), bg);
        SetCell(FGrid, i, ColDropped, QString::number(p->DroppedCount()), bg);
        SetCell(FGrid, i, ColPending, QString::number(p->PendingCount()), bg);
        SetCell(FGrid, i, ColError, p->LastError(), bg);
    }
}

void ConnectOutputMessages(TOutputs& outputs, QWidget* parent) {
    QObject::connect(&outputs, &TOutputs::Message, parent,
                     [parent](const QString& text) { ShowNonBlockingMessage(parent, text); });
}
