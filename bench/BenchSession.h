#pragma once
// What the benchmarks share: the application's folders and the session's settings, log and
// backups inside a temporary folder, never the user's; cue inputs on loopback ports.

#include "show/Session.h"

#include <QTemporaryDir>

namespace bench {

inline void IsolateUserFolders(const QTemporaryDir& dir) {
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
}

inline TSessionOptions SessionOptions(const QTemporaryDir& dir) {
    TSessionOptions options;
    options.SettingsFile = dir.filePath(QStringLiteral("settings.ini"));
    options.LogFolder = dir.filePath(QStringLiteral("log"));
    options.BackupFolder = dir.filePath(QStringLiteral("backups"));
    options.CuePorts = TCueInputPorts::Loopback();
    return options;
}

} // namespace bench
