#pragma once
// The .lvc script file: one record per table row, row 0 (the header) first. Cells are
// Windows-1252 text separated by 0x00; each row ends with 0x01. No header, no count.
//
// The reader tolerates what older versions and other tools wrote: typographic quotes, dashes
// and the ellipsis become plain characters, a final row without its terminator is dropped, and
// five-column scripts of the older layout get their CUE and Timing columns. It never asks the
// user anything: callers decide what to show.

#include <QIODevice>
#include <QString>

#include <functional>

class CaptionScript;

// Called as the stream is read: bytes read so far and the stream's size (0 when unknown).
using TLoadProgress = std::function<void(qint64 position, qint64 size)>;

namespace ScriptFile {

// Cells longer than this are cut when saved.
constexpr int kMaxCellLength = 10000;
// Cells beyond this column are not read: a damaged or hostile file cannot make the table
// (and the grid) arbitrarily wide. The program itself writes wider tables than the 24 columns
// that adding a language allows (the older-layout upgrade adds two columns, Insert Captions
// takes the inserted file's width), so the bound lies far above anything it writes. Rows keep
// their cells only up to the last non-empty one, so a file of empty cells stays cheap.
constexpr int kMaxReadColumns = 256;

// What a save had to change: characters written as a best fit or "?" because Windows-1252
// has no byte for them (a character outside the basic plane counts once).
struct TSaveReport {
    qsizetype ReplacedCharacters = 0;
    qsizetype ReplacedCells = 0;
    int FirstCol = -1; // the first cell with a replaced character, in row order
    int FirstRow = -1;
};

// Replaces the contents of Grid with the stream's table, upgrades the older layout and
// rewrites the fixed headers. Returns false when reading failed part-way (Grid then holds what
// was read, normalised into a table). Progress, when given, is called after each block read.
bool LoadFromStream(CaptionScript& grid, QIODevice& stream, const TLoadProgress& progress = {});

// Writes the whole table in the layout above. Characters outside Windows-1252 are written as
// their best fit or "?". The format cannot carry U+0000 or U+0001 (they are its structure) nor
// cells of more than 10000 characters: such characters are left out and such cells cut, and
// each change is recorded in the log, as is the number of characters written as best fit or
// "?". Report, when given, receives the latter. Returns false when the device refused a write.
bool SaveToStream(const CaptionScript& grid, QIODevice& stream, TSaveReport* report = nullptr);

// True when the table read by LoadFromStream has the older five-column layout (exposed for
// tests and the importers).
bool HasOlderLayout(const CaptionScript& grid);

} // namespace ScriptFile
