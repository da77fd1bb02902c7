#pragma once
// The show engine: everything that puts script lines and live text on the signs in a show.
// It wires the display pipeline, caption timing, cue navigation, show sync and quick text
// together; the session owns one and the main window forwards keys, buttons and menu items
// to it. No widgets.

#include "livetext/QuickText.h"
#include "show/CaptionTiming.h"
#include "show/CueNavigation.h"
#include "show/DisplayPipeline.h"
#include "show/ShowSync.h"

#include <QObject>

#include <functional>

class CaptionScript;
class TSignFonts;
class TSignMimic;
class TMessageQueue;
class TClock;
struct TSettings;

class TShowEngine : public QObject {
    Q_OBJECT
public:
    enum class TSyncRole { None, Master, Backup };

    TShowEngine(CaptionScript& script, const TSignFonts& fonts, const TSettings& settings, const TClock& clock,
                TMessageQueue* queue, TSignMimic* mimic, bool realTimers, QObject* parent = nullptr);

    // The show mode flag lives in the session; the engine asks it.
    void SetIsShowMode(std::function<bool()> isShowMode);

    TDisplayPipeline& Pipeline() { return FPipeline; }
    TCaptionTiming& Timing() { return FTiming; }
    TCueNavigation& Navigation() { return FNavigation; }
    TQuickText& QuickText() { return FQuickText; }
    TShowSyncMaster& SyncMaster() { return FSyncMaster; }
    TShowSyncBackup& SyncBackup() { return FSyncBackup; }

    // Mode changes (the session calls these with its own).
    void EnterShowMode();
    void EnterEditMode();

    // "Sync Master" / "Sync Backup" (check items that exclude each other; edit mode only).
    void BroadcastSyncCueClick(bool checked);
    void ListenSyncCuesClick(bool checked);
    TSyncRole SyncRole() const { return FSyncRole; }
    // "Sync Master", "Sync Backup" or "".
    QString SyncLabelText() const;

    // "Stop Timing": stops the automatic run, inserts STOP AUTO and returns the report lines.
    QStringList StopTiming(const QString& scriptName);

    // Ports used by the sync sockets (tests move them; the program uses 11001).
    void SetSyncPort(quint16 port) { FSyncPort = port; }
    // Adapters the master broadcasts on (tests give their own; default: the system's).
    void SetSyncAdapters(std::function<QList<ShowSync::TSyncAdapter>()> adapters) {
        FSyncAdapters = std::move(adapters);
    }

signals:
    // A message the operator must see, raised by the engine on its own.
    void message(const QString& text);
    void syncLabelChanged(const QString& text);

private:
    void CloseMaster();

    CaptionScript& FScript;
    TCaptionTiming FTiming;
    TDisplayPipeline FPipeline;
    TCueNavigation FNavigation;
    TQuickText FQuickText;
    TShowSyncMaster FSyncMaster;
    TShowSyncBackup FSyncBackup;
    std::function<bool()> FIsShowMode;
    std::function<QList<ShowSync::TSyncAdapter>()> FSyncAdapters;
    TSyncRole FSyncRole = TSyncRole::None;
    quint16 FSyncPort = ShowSync::kSyncPort;
};
