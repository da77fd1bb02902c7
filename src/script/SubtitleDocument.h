#pragma once
// The subtitle commands on the open script: import of an SRT or WebVTT file in place of the
// script, export of the script as one, and the conversions of the command line.

#include "script/SubtitleFile.h"

#include <QString>

class TScriptDocument;

// "film.srt" -> "film.lvc": the script name an import gives (the file itself is not written).
QString SubtitleScriptName(const QString& fileName);
// The export's proposed file: the current script name with ".srt"; empty without a name.
QString SubtitleExportName(const QString& currentScriptName);

// Imports FileName in place of Document's script. The file is read whole first: when it cannot
// be read (missing, unreadable, too large) or is a WebVTT file without its header, nothing
// changes and false is returned with Error. Otherwise the script's changed flag is set and an
// undo point recorded before the table is replaced, and the current script name and the
// file Save writes become SubtitleScriptName(FileName), so that Save never writes the imported
// subtitles over the script that was open before. Result says whether every subtitle was read;
// when reading stopped at a bad line (the rows so far kept) the error is logged as well.
bool ImportSubtitleFile(TScriptDocument& document, const QString& fileName,
                        SubtitleFile::TImportResult* result, QString* error);

// The command-line conversion when In or Out is a subtitle file: In is imported (a subtitle
// file that cannot be read whole is an error) or loaded as Open does, then Out is written as a
// subtitle file or saved as Save As does. Exit codes as ConvertScriptFile.
int ConvertSubtitleFile(const QString& in, const QString& out, QString* errorMessage);
