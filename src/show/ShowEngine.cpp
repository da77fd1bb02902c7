/*
 * Builds the parts of a show around one shared script and joins them by callbacks: the pipeline
 * commits caption timing, and navigation drives the pipeline's display and broadcasts each cue row
 * while this station is sync master. The sync role and its sockets are kept in step. The backup
 * listener is open only in show mode, and each role or listener change emits the new label text.
 */
#include "show/ShowEngine.h"

#include "script/CaptionScript.h"
#include "support/Log.h"
#include "support/Settings.h"

// Members are built in header order and FQuickText takes FPipeline, so the pipeline must stay
// declared before it.
TShowEngine::TShowEngine(CaptionScript& script, const TSignFonts& fonts, const TSettings& settings,
                         const TClock& clock, TMessageQueue* queue, TSignMimic* mimic, bool realTimers,
                         QObject* parent)
    : QObject(parent), FScript(script), FTiming(script, clock), FPipeline(script, fonts, settings, queue),
      FNavigation(script, clock, realTimers), FQuickText(fonts, FPipeline, queue, mimic) {
    FPipeline.SetCommitCaptionTiming([this] { FTiming.CommitCaptionTiming(); });
    FNavigation.SetDisplayCaption([this] { FPipeline.DisplayCaption(); });
    FNavigation.SetBroadcastCue([this](int row) {
        // In the None or Backup role navigation still moves, but no cue goes out.
        if (FSyncRole == TSyncRole::Master) FSyncMaster.BroadcastCue(row);
    });
    FSyncAdapters = [] { return ShowSync::SystemAdapters(); };
    FSyncBackup.SetRowCount([this] { return FScript.RowCount(); });
    // A received cue sets the script's current row, then asks navigation to centre it through
    // navigation's own signal.
    connect(&FSyncBackup, &TShowSyncBackup::cueReceived, this, [this](int row) {
        FScript.SetCurrentRow(row);
        emit FNavigation.centreRowRequested(row);
    });
}

void TShowEngine::SetIsShowMode(std::function<bool()> isShowMode) {
    FIsShowMode = isShowMode;
    FNavigation.SetIsShowMode(isShowMode);
    // Moved last, because the two copies above need the function intact.
    FQuickText.SetIsShowMode(std::move(isShowMode));
}

void TShowEngine::EnterShowMode() {
    FNavigation.EnterShowMode();
    if (FSyncRole == TSyncRole::Backup) {
        // If binding fails, IsListening stays false and the label comes out empty.
        FSyncBackup.OpenSyncPort(FSyncPort);
        emit syncLabelChanged(SyncLabelText());
    }
}

void TShowEngine::EnterEditMode() {
    FNavigation.EnterEditMode();
    if (FSyncBackup.IsListening()) {
        FSyncBackup.CloseSyncPort();
        emit syncLabelChanged(SyncLabelText());
    }
}

void TShowEngine::CloseMaster() {
    if (!FSyncMaster.CloseBroadcastPorts()) emit message(QStringLiteral("Problem closing Broadcast port"));
}

void TShowEngine::BroadcastSyncCueClick(bool checked) {
    LogFileAdd(QStringLiteral("BroadcastSyncCueClick"));
    FSyncBackup.CloseSyncPort();
    if (checked) {
        FSyncRole = TSyncRole::Master;
        FSyncMaster.OpenBroadcastUDPPorts(FSyncAdapters(), FSyncPort);
    } else {
        FSyncRole = TSyncRole::None;
        CloseMaster();
    }
    emit syncLabelChanged(SyncLabelText());
}

void TShowEngine::ListenSyncCuesClick(bool checked) {
    LogFileAdd(QStringLiteral("ListenSyncCuesClick"));
    // Nothing opens here; a Backup role starts listening only on EnterShowMode.
    CloseMaster();
    FSyncRole = checked ? TSyncRole::Backup : TSyncRole::None;
    emit syncLabelChanged(SyncLabelText());
}

QString TShowEngine::SyncLabelText() const {
    switch (FSyncRole) {
    case TSyncRole::Master: return QStringLiteral("Sync Master");
    case TSyncRole::Backup: return FSyncBackup.IsListening() ? QStringLiteral("Sync Backup") : QString();
    case TSyncRole::None: break;
    }
    return QString();
}

QStringList TShowEngine::StopTiming(const QString& scriptName) {
    FNavigation.StopAutoRun();
    return FTiming.StopTimingClick(scriptName);
}
