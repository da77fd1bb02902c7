#include "app/SingleInstance.h"

#include <QDir>

QString TSingleInstance::RefusalMessage() {
    return QStringLiteral("Only one running instance allowed\n\rTerminating this instance.");
}

QString TSingleInstance::DefaultLockPath() {
    return QDir::tempPath() + QLatin1Char('/') + InstanceName() + QStringLiteral(".lock");
}

TSingleInstance::TSingleInstance(QString lockPath) : FLockPath(std::move(lockPath)) {
}

bool TSingleInstance::TryLock() {
    FLock = std::make_unique<QLockFile>(FLockPath);
    // Not time-based: a lock is stale only when its process no longer runs.
    FLock->setStaleLockTime(0);
    if (FLock->tryLock(0)) return true;
    FLock.reset();
    return false;
}
