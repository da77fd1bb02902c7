#pragma once
// The caption timing list of the video caption window: one row per learned key press, three
// columns (the media position as seconds "." milliseconds, the caption grid's row, the key's
// virtual-key code), row 0 a title row and the last row always the empty row that the next
// learned entry fills.
//
// Its file (.ctf) is the same cell stream as a script file: each cell as Windows-1252 text,
// 0x00 between the cells of a row, 0x01 after each row, row 0 first. The reader never asks the
// user anything; it bounds what a damaged or hostile file can make it hold.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace CaptionTimingFile {

constexpr int kColumns = 3;
// A file with more rows than this is refused (hours of learning give a few thousand).
constexpr int kMaxRows = 200000;
// A longer file is refused; with the row bound it keeps a hostile file's memory small.
constexpr qsizetype kMaxFileBytes = 16 * 1024 * 1024;
// Cells longer than this are cut, as in script files.
constexpr int kMaxCellLength = 10000;

using TRows = QList<QStringList>; // every row exactly kColumns cells

struct TReadResult {
    std::optional<TRows> Rows; // empty when the file was refused
    QString Error;
};

// Reads the cell stream; cells beyond column 2 are left out, missing cells are empty. A final
// row without its 0x01 is dropped, as the script reader does.
TReadResult Read(QByteArrayView bytes);
// Writes the rows as the cell stream (U+0000 and U+0001 cannot be carried and are left out).
QByteArray Write(const TRows& rows);

} // namespace CaptionTimingFile

class TCaptionTimingList : public QObject {
    Q_OBJECT
public:
    explicit TCaptionTimingList(QObject* parent = nullptr);

    int RowCount() const { return int(FRows.size()); }
    QString Cell(int col, int row) const;
    const CaptionTimingFile::TRows& Rows() const { return FRows; }

    // Fills the last row with one learned key press and adds the new empty last row.
    void AddEntry(qint64 positionMs, int gridRow, int keyCode);
    // Replaces the list (a loaded file). Rows are padded or cut to three cells; an empty last
    // row is added when the rows do not end with one, and a title row when there are none.
    void Replace(CaptionTimingFile::TRows rows);

    // The position text of Ms milliseconds: whole seconds, ".", the milliseconds without zero
    // padding (12005 ms is "12.5", 12500 ms is "12.500").
    static QString PositionText(qint64 ms);
    // Seconds before the first ".", milliseconds after it (at most 10 characters), both
    // decimal. A text without "." or with anything but digits gives 2147483647, which ends a
    // replay.
    static qint64 MillisecondsFromString(const QString& s);
    static constexpr qint64 kNoPosition = 2147483647;

    // The title row's cells.
    static QStringList TitleRow();

signals:
    void reset();
    // Row was filled and a new empty row added after it.
    void rowAppended(int row);

private:
    CaptionTimingFile::TRows FRows;
};
