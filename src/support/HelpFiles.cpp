/*
 * Finds where the program's help folder and support page live and formats the program's version;
 * the two path helpers only join a fixed name onto the folder ProgramFilesFolder returns.
 */
#include "support/HelpFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString ProgramVersion() {
    QStringList parts = QString::fromLatin1(LUMIVANTA_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.mid(0, 4).join(QLatin1Char('.'));
}

QString ProgramFilesFolder(const QString& programDir) {
    const QDir dir(programDir);
    if (QFileInfo(dir.filePath(QStringLiteral("Help Files"))).isDir()) return dir.path();
    return QDir::cleanPath(dir.filePath(QStringLiteral("../share/lumivanta-captioning")));
}

QString HelpFolderPath(const QString& programFolder) {
    return QDir(programFolder).filePath(QStringLiteral("Help Files"));
}

QString SupportPagePath(const QString& programFolder) {
    return QDir(programFolder).filePath(QStringLiteral("Lumivanta Support.htm"));
}
