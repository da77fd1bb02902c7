#pragma once
// Subtitle files: SubRip (.srt) and WebVTT (.vtt), read into a caption script prepared for an
// automatic run and written from a script's caption lines with times taken from its Timing
// column.
//
// Import: the subtitles become lines between a START AUTO and a STOP AUTO marker line (row 1
// and after the last subtitle), each with Speed "50", Bright "30" and Justification "Left".
// The first subtitle's line holds the second subtitle's start time measured from 0; every later
// line holds the gap from its own start to the next subtitle's start, written "seconds.mmm";
// the last line has no Timing (a single subtitle keeps "0.000"). End times are checked for
// form only. Italic tags become the italic toggle 0x1F, other markup goes, and the text is
// made Windows-1252 and cleaned by RemoveInvalidCharacter; a music note comes back as "^".
//
// SRT is read strictly in four-line blocks (number, times, one text line, empty line). A time
// line without " -->" or with a time that is not a time of day stops the import at that line:
// the rows filled so far stay and no STOP AUTO line is added. WebVTT is read by blocks: the
// WEBVTT header, cues with or without an identifier (cue settings ignored, several text lines
// joined by a space), NOTE, STYLE and REGION blocks skipped; a cue without a valid timing line
// stops the import the same way.
//
// Export: every line but the exact START AUTO / STOP AUTO markers, numbered from 1; a running
// time starts at 0 and grows by each line's Timing; a line ends 10 ms before the next starts
// (at its start when it has no Timing). Italic toggles are written as <i>...</i>, "^" as "♪".
// Files are UTF-8 without a byte order mark, lines ending CR LF.
//
// Everything here works on text and tables; nothing asks the user.

#include <QByteArray>
#include <QString>
#include <QStringView>

class CaptionScript;

namespace SubtitleFile {

enum class EFormat { Srt, Vtt };

// A subtitle file larger than this is refused unread (a feature film's SRT is about 100 KB).
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
// Caption and Line cells are cut to this length on import (a script cell holds no more).
constexpr int kMaxCellLength = 10000;
// The longest Timing a line adds to the running time on export, in seconds.
constexpr qint64 kMaxLineSeconds = 24 * 60 * 60;

// The outcome of an import. Complete: every subtitle was read and the STOP AUTO line added.
// Otherwise FailedLine (counted from 1) is the file line where reading stopped and Error says
// why; the rows filled before it stay in the script.
struct TImportResult {
    // False when nothing was changed (a WebVTT text without its header).
    bool TableReplaced = false;
    bool Complete = false;
    int Subtitles = 0;
    int FailedLine = 0;
    QString Error;
};

// The format of a file by its extension (".vtt", any case) or, failing that, its first line
// ("WEBVTT"); everything else is read as SRT.
EFormat FormatOf(const QString& fileName, QStringView text = {});
bool IsSubtitleFileName(const QString& fileName);

// Text of a subtitle file: a byte order mark selects UTF-8 or UTF-16 (little or big endian);
// otherwise bytes that form valid UTF-8 are read as UTF-8 (what this program writes) and
// anything else as Windows-1252. A lone byte at the end of UTF-16 is ignored; other broken
// sequences read as U+FFFD.
QString DecodeText(QByteArrayView bytes);

// "hh:nn:ss,zzz" (also with "." before the fraction, 1 or 2 digits per field and 1 to 3
// fraction digits) within one day, into milliseconds. False when it is not such a time.
bool ParseSrtTime(QStringView text, qint64& ms);
// "[hh:]mm:ss.ttt" (hours two or more digits, at most 6), into milliseconds.
bool ParseVttTime(QStringView text, qint64& ms);
// "hh:nn:ss,zzz" and "hh:nn:ss.ttt"; hours take more digits past 99.
QString FormatSrtTime(qint64 ms);
QString FormatVttTime(qint64 ms);
// A gap in the Timing column as import writes it: whole seconds, ".", three-digit milliseconds.
QString FormatGap(qint64 ms);
// A Timing cell as export reads it, in milliseconds: empty, unreadable or negative counts as 0,
// at most kMaxLineSeconds; the fraction is truncated to milliseconds as the automatic run does.
qint64 TimingCellMs(const QString& cell);

// The caption text of one SRT text line: markup removed, italics as 0x1F, 8-bit clean-up.
QString SrtCaptionText(QString line);
// The same for the (joined) text of a WebVTT cue: any tag but <i> goes, entities are decoded.
QString VttCaptionText(QString text);

// Empty every cell of Script (its column count stays) and read Text into it. Nothing else of
// Script is touched: no undo point, no changed flag. The current row ends on the STOP AUTO line
// (on line 1 when reading stopped early). A WebVTT text without its header changes nothing.
TImportResult ImportSrt(CaptionScript& script, QStringView text);
TImportResult ImportVtt(CaptionScript& script, QStringView text);
TImportResult Import(CaptionScript& script, QStringView text, EFormat format);

// The whole file for Script's lines, UTF-8 without a byte order mark, lines ending CR LF.
QByteArray ExportSrt(const CaptionScript& script);
QByteArray ExportVtt(const CaptionScript& script);
QByteArray Export(const CaptionScript& script, EFormat format);

// Reads a subtitle file whole (bounded by kMaxFileBytes) and decodes it. False when it cannot
// be read or is too large; Error says why.
bool ReadSubtitleText(const QString& fileName, QString& text, QString* error);
// Writes a subtitle file for Script atomically (the target is replaced only when the whole file
// was written); the format follows the file's extension. False with Error on failure.
bool WriteSubtitleFile(const CaptionScript& script, const QString& fileName, QString* error);

} // namespace SubtitleFile
