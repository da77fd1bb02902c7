/*
 * Runs the LOAD checks cheapest first and stops at the first refusal: the suffix of the name,
 * existence, where the resolved path lies, the suffix of the resolved name, and last an open of
 * the file itself. The reason string goes back in TLoadCheck for the caller to log.
 */
#include "cues/RemoteLoadCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Remote {

namespace {

bool IsScriptName(const QString& path) {
    // The test ignores case, so "Show.LVC" passes.
    return path.endsWith(QLatin1String(".lvc"), Qt::CaseInsensitive);
}

bool IsUnderSystemFolder(const QString& canonical) {
    // Whole path components are compared: "/dev" and "/dev/tty" match, "/device" does not.
    for (const QLatin1String folder : {QLatin1String("/proc"), QLatin1String("/sys"), QLatin1String("/dev")})
        if (canonical == folder || canonical.startsWith(folder + QLatin1Char('/'))) return true;
    return false;
}

TLoadCheck Refuse(const QString& reason) {
    return {false, reason};
}

// Opens the file and looks at what was opened.
TLoadCheck CheckOpenedFile(const QString& canonical) {
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(canonical);
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal, and O_CLOEXEC keeps
    // the descriptor out of any child process.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Refuse(QStringLiteral("cannot be opened: ") + QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    // errno is saved before close, which may overwrite it.
    const int statErrno = errno;
    ::close(fd);
    if (!statted)
        return Refuse(QStringLiteral("cannot be examined: ") +
                      QString::fromLocal8Bit(std::strerror(statErrno)));
    if (!S_ISREG(st.st_mode)) return Refuse(QStringLiteral("not a regular file"));
    if (st.st_size > kMaxRemoteLoadBytes)
        return Refuse(QStringLiteral("larger than %1 bytes").arg(kMaxRemoteLoadBytes));
    return {true, {}};
#else
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly))
        return Refuse(QStringLiteral("cannot be opened: ") + file.errorString());
    // A pipe or a device opens as a sequential QFile, which this branch refuses as not regular.
    if (file.isSequential()) return Refuse(QStringLiteral("not a regular file"));
    if (file.size() > kMaxRemoteLoadBytes)
        return Refuse(QStringLiteral("larger than %1 bytes").arg(kMaxRemoteLoadBytes));
    return {true, {}};
#endif
}

} // namespace

TLoadCheck CheckLoadPath(const QString& path) {
    if (path.isEmpty()) return Refuse(QStringLiteral("no path"));
    if (!IsScriptName(path)) return Refuse(QStringLiteral("not a .lvc file"));
    const QFileInfo info(path);
    if (!info.exists()) return Refuse(QStringLiteral("does not exist"));
    // Every symbolic link is resolved here, and the result is empty when resolution fails.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) return Refuse(QStringLiteral("cannot be resolved"));
    if (IsUnderSystemFolder(QDir::cleanPath(canonical))) return Refuse(QStringLiteral("a system file"));
    // A "show.lvc" link that points at "notes.txt" passes the first name test but fails this one.
    if (!IsScriptName(canonical)) return Refuse(QStringLiteral("links to a file that is not a .lvc file"));
    return CheckOpenedFile(canonical);
}

} // namespace Remote
