#pragma once
// One running instance per machine: a lock file in the temporary folder named after the
// program's instance name. A lock left behind by a crashed instance is recognised as stale
// (its process is gone) and taken over.

#include <QLockFile>
#include <QString>

#include <memory>

class TSingleInstance {
public:
    static QString InstanceName() { return QStringLiteral("{44120069-D25B-40AE-B18C-F0B0F56CC128}"); }
    // "Only one running instance allowed" LF CR "Terminating this instance."
    static QString RefusalMessage();
    static QString DefaultLockPath();

    explicit TSingleInstance(QString lockPath = DefaultLockPath());
    // True when this process now holds the lock. False when another instance holds it, or the
    // lock cannot be created (another user's instance holds it).
    bool TryLock();
    QString LockPath() const { return FLockPath; }

private:
    QString FLockPath;
    std::unique_ptr<QLockFile> FLock;
};
