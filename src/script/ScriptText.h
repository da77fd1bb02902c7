#pragma once
// Plain text import and export of the captions: one caption per text line.
//
// Reading: a UTF-8 or UTF-16 byte order mark selects that encoding, anything else is read as
// Windows-1252. Lines end at CR LF, LF or CR; a final line break does not make an empty line.
// Each line is cleaned the way every imported caption is (CleanImportedCaption). Writing: the
// Caption cell of every line in Windows-1252, each followed by CR LF.
//
// The functions here never ask anything; the window chooses the column and the file.

#include <QByteArray>
#include <QString>
#include <QStringList>

class CaptionScript;

namespace ScriptText {

// Text files larger than this are read only up to it: a caption script is a few hundred
// kilobytes, and a file chosen by mistake (a video, a disk image) must not fill the memory.
constexpr qint64 kMaxTextFileBytes = 32 * 1024 * 1024;

// The lines of a text file's bytes (decoded as above).
QStringList DecodeLines(const QByteArray& bytes);
// Reads the file's lines. False when the file could not be opened or read, or was longer than
// kMaxTextFileBytes; Lines then holds what was read before the failure.
bool ReadTextFile(const QString& fileName, QStringList& lines);

// The clean-up of an imported caption: characters below code 32 (TAB and the italic toggle
// included) removed, the text taken to 8-bit text and through RemoveInvalidCharacter.
QString CleanImportedCaption(const QString& text);
// The clean-up of an imported spreadsheet cell: to 8-bit text and through RemoveInvalidCharacter.
QString CleanImportedCell(const QString& text);

// Replaces the script's lines by one line per text line (Caption cleaned, Justification
// "Left", Bright "100", Speed "35", everything else empty) and numbers them 1..n. The header
// row and the columns stay.
void ImportToCaptions(CaptionScript& script, const QStringList& lines);
// Puts text line k (from 1) into column Col of line k; lines beyond the script's last line are
// dropped, script lines beyond the text keep their cell.
void ImportToColumn(CaptionScript& script, int col, const QStringList& lines);
// The column a text import into the header Choice goes to: the last column from the Caption
// column on whose header is exactly Choice, or -1.
int ImportTargetColumn(const CaptionScript& script, const QString& choice);
// The list the column choice offers: the headers of the Caption column and every column after
// it, then "New column".
QStringList ImportColumnChoices(const CaptionScript& script);
QString NewColumnEntry();

// The Caption cells of lines 1..n, in Windows-1252, each followed by CR LF.
QByteArray ExportCaptions(const CaptionScript& script);
// Writes ExportCaptions to the file (replaced only once fully written). False with Error set
// when it could not be written.
bool WriteTextFile(const CaptionScript& script, const QString& fileName, QString* error = nullptr);

} // namespace ScriptText
