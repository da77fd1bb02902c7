/*
 * Builds and wires the session's parts. The constructor's initializers run in member declaration
 * order, which is why FOwnClock is declared before FClock. It routes every queued message set to
 * the outputs and lets the show engine read the session's show-mode flag. Each show-timer beat
 * runs the automatic run and then polls the navigation timers. It re-resolves output languages
 * whenever a script signal may have changed the header row or the language columns. The mode
 * methods, settings persistence, log installation and font selection delegate to the owned
 * members.
 */
#include "show/Session.h"

#include "render/ScriptSignView.h"
#include "support/Cp1252.h"

namespace {
// With a given clock, the clock is used but not owned. Otherwise a system clock is created into
// Own, which keeps it alive for the session.
TClock* ClockOrOwn(TClock* given, std::unique_ptr<TSystemClock>& own) {
    if (given) return given;
    own = std::make_unique<TSystemClock>();
    return own.get();
}
} // namespace

// Real timers are used only when no clock was passed in. A test's manual clock instead relies on
// the show timer's PollTimers call.
TSession::TSession(const TSessionOptions& options, QObject* parent)
    : QObject(parent), FClock(ClockOrOwn(options.Clock, FOwnClock)),
      FStore(OpenSettingsStore(options.SettingsFile)),
      FLog(options.LogFolder.isEmpty() ? TLog::DefaultFolder() : options.LogFolder),
      FDocument(FScript, FSettings.ReOpenList,
                options.BackupFolder.isEmpty() ? TScriptDocument::DefaultBackupFolder()
                                               : options.BackupFolder),
      FMimic(FSignFonts, *FClock), FMessageQueue(FMimic), FShowTimer(FMimic), FRenderer(FSignFonts),
      FOutputs(*FClock, FSignDetails, FRenderer, [this] { return LanguageHeaders(); }),
      FShowEngine(FScript, FSignFonts, FSettings, *FClock, &FMessageQueue, &FMimic, options.Clock == nullptr),
      FCueTarget(*this), FCueInputs(FCueTarget, options.CuePorts),
      FSignCommands(FMessageQueue, FMimic, FOutputs.Table(), FSignFonts) {
    // Taken after FClock is set, on whichever clock the session runs.
    FStartTimeMs = FClock->NowMs();
    // Every message set goes from the queue to every output at once.
    FMessageQueue.SetDispatcher([this](const TOutputMessageSet& set) { FOutputs.SendToComPort(set); });
    FShowEngine.SetIsShowMode([this] { return FShowMode; });
    // The show timer's first half is the automatic run; the show's own timers are checked on
    // the same beat (they also wake themselves when they run on the system clock).
    FShowTimer.SetAutoRunStep([this] {
        FShowEngine.Navigation().AutoRunStep();
        FShowEngine.Navigation().PollTimers();
    });
    // The outputs find their languages by the script's column headers: every change that may
    // touch the header row or the columns has them checked.
    FLanguageHeaders = LanguageHeaders();
    auto check = [this] { CheckLanguageHeaders(); };
    connect(&FScript, &CaptionScript::reset, this, check);
    connect(&FScript, &CaptionScript::columnsInserted, this, check);
    connect(&FScript, &CaptionScript::columnsRemoved, this, check);
    // Language headers live in row 0, so edits to any other row are ignored.
    connect(&FScript, &CaptionScript::cellChanged, this, [this](int, int row) {
        if (row == 0) CheckLanguageHeaders();
    });
    connect(&FScript, &CaptionScript::rowChanged, this, [this](int row) {
        if (row == 0) CheckLanguageHeaders();
    });
    // Rows inserted or removed at index 0 replace the header row.
    connect(&FScript, &CaptionScript::rowsInserted, this, [this](int first, int) {
        if (first == 0) CheckLanguageHeaders();
    });
    connect(&FScript, &CaptionScript::rowsRemoved, this, [this](int first, int) {
        if (first == 0) CheckLanguageHeaders();
    });
}

// Does nothing when the headers are unchanged, so repeated signals cost no re-resolve. GuardedCall
// wraps the re-resolve so a failure there does not escape a signal handler.
void TSession::CheckLanguageHeaders() {
    QStringList headers = LanguageHeaders();
    if (headers == FLanguageHeaders) return;
    FLanguageHeaders = std::move(headers);
    GuardedCall([this] { FOutputs.ResolveLanguages(); });
}

// The flag is set before the parts enter show mode. In EnterEditMode it is cleared only after they
// have left, so each part sees show mode throughout its own change.
void TSession::EnterShowMode() {
    SetShowMode(true);
    FMimic.RestartRollClock();
    FOutputs.EnterShowMode();
    FShowEngine.EnterShowMode();
    FCueInputs.EnterShowMode();
}

void TSession::EnterEditMode() {
    FShowEngine.EnterEditMode();
    FOutputs.EnterEditMode();
    FCueInputs.EnterEditMode();
    SetShowMode(false);
}

// The process log is uninstalled only if it is still this session's log, so any log installed
// since then is left alone.
TSession::~TSession() {
    if (InstalledLog() == &FLog) InstallLog(nullptr);
}

void TSession::StartLog() {
    FLog.LogFileInitialise();
    InstallLog(&FLog);
}

bool TSession::LoadFromRegistry() {
    return FSettings.LoadFromRegistry(*FStore);
}

void TSession::LoadDmxFromRegistry() {
    FSettings.LoadDmxFromRegistry(*FStore);
}

void TSession::SaveToRegistry() {
    FSettings.SaveToRegistry(*FStore);
    // Writes the store out at once instead of waiting for a later flush.
    FStore->sync();
}

void TSession::SetShowMode(bool showMode) {
    if (FShowMode == showMode) return;
    FShowMode = showMode;
    emit showModeChanged(showMode);
}

bool TSession::LoadSignFonts() {
    const bool ok = FSignFonts.LoadSignFonts();
    // Selects the first font and redraws the preview whether or not loading succeeded.
    FontComboBoxChange(0);
    // The font pages the sign's font update writes, stamped with this start.
    FSignCommands.BuildSignMemory(QDateTime::currentDateTime());
    return ok;
}

void TSession::FontComboBoxChange(int index) {
    LogFileAdd(QStringLiteral("FontComboBoxChange"), QString::number(index));
    FSignFonts.SelectFont(index);
    ShowSign(FScript.CurrentRow());
}

bool TSession::IsStringTooWide(const QString& caption) const {
    return FSignFonts.IsStringTooWide(Cp1252::Encode(caption));
}

void TSession::ShowSign(int row) {
    FMimic.ShowSign(row, ScriptPreviewSource(FScript));
}

// Reads row 0 from the Caption column to the last column.
QStringList TSession::LanguageHeaders() const {
    QStringList headers;
    for (int col = CaptionScript::ColCaption; col < FScript.ColCount(); ++col)
        headers << FScript.Cell(col, 0);
    return headers;
}
