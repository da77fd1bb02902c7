#pragma once
// Which paths a remote-control "LOAD" may open. The path comes from anyone who can reach the
// server on the show network, and once loaded it becomes the script's Save target, so only a
// caption script is accepted:
//   - the name, and the name after every symbolic link is resolved, end in ".lvc";
//   - it lies outside /proc, /sys and /dev (pseudo-files there pass as regular files and can be
//     read without end);
//   - the file opens for reading (without waiting: a named pipe is not waited on), and the open
//     handle, not the path, is a regular file of at most kMaxRemoteLoadBytes.
// Everything else is refused with a reason for the log.

#include <QString>

namespace Remote {

// Far above any script the program writes (a 100 000-line script is a few megabytes).
constexpr qint64 kMaxRemoteLoadBytes = 64LL * 1024 * 1024;

struct TLoadCheck {
    bool Ok = false;
    QString Reason; // why the path was refused; empty when Ok
};

TLoadCheck CheckLoadPath(const QString& path);

} // namespace Remote
