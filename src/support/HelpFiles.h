#pragma once
// The program's own files beside the program: the help folder and the support page, and the
// program's version.

#include <QString>

// The four numbers of the program's version (major.minor.release.build).
QString ProgramVersion();
// The folder holding the program's own files (the help folder and the support page) for a
// program started from ProgramDir: the program's own folder when they lie beside it (a build
// folder), else the installed data folder, ../share/lumivanta-captioning from the program.
QString ProgramFilesFolder(const QString& programDir);
// The "Help Files" folder in the program's folder.
QString HelpFolderPath(const QString& programFolder);
// The local support page in the program's folder.
QString SupportPagePath(const QString& programFolder);
