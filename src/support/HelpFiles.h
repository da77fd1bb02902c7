#pragma once
// The program's own files beside the program: the help folder and the support page, and the
// program's version.

#include <QString>

// The four numbers of the program's version (major.minor.release.build).
QString ProgramVersion();
// The "Help Files" folder in the program's folder.
QString HelpFolderPath(const QString& programFolder);
// The local support page in the program's folder.
QString SupportPagePath(const QString& programFolder);
