#include "show/Session.h"

namespace {
TClock* ClockOrOwn(TClock* given, std::unique_ptr<TSystemClock>& own) {
    if (given) return given;
    own = std::make_unique<TSystemClock>();
    return own.get();
}
} // namespace

TSession::TSession(const TSessionOptions& options, QObject* parent)
    : QObject(parent), FClock(ClockOrOwn(options.Clock, FOwnClock)),
      FStore(OpenSettingsStore(options.SettingsFile)),
      FLog(options.LogFolder.isEmpty() ? TLog::DefaultFolder() : options.LogFolder),
      FDocument(FScript, FSettings.ReOpenList,
                options.BackupFolder.isEmpty() ? TScriptDocument::DefaultBackupFolder() : options.BackupFolder) {
    FStartTimeMs = FClock->NowMs();
}

TSession::~TSession() {
    if (InstalledLog() == &FLog) InstallLog(nullptr);
}

void TSession::StartLog() {
    FLog.LogFileInitialise();
    InstallLog(&FLog);
}

bool TSession::LoadFromRegistry() { return FSettings.LoadFromRegistry(*FStore); }

void TSession::LoadDmxFromRegistry() { FSettings.LoadDmxFromRegistry(*FStore); }

void TSession::SaveToRegistry() {
    FSettings.SaveToRegistry(*FStore);
    FStore->sync();
}

void TSession::SetShowMode(bool showMode) {
    if (FShowMode == showMode) return;
    FShowMode = showMode;
    emit showModeChanged(showMode);
}
