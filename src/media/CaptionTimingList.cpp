/*
 * Reads and writes the caption timing cell stream and holds the list that learning fills. Read
 * splits the bytes on 0x00 and 0x01 into rows of exactly three decoded cells, and refuses an
 * oversized file or one with too many rows. Write produces the same stream from the rows.
 * TCaptionTimingList keeps the title row first and the empty row last, and signals reset or
 * rowAppended so views can follow.
 */
#include "media/CaptionTimingList.h"

#include "support/Cp1252.h"

namespace CaptionTimingFile {

TReadResult Read(QByteArrayView bytes) {
    TReadResult result;
    if (bytes.size() > kMaxFileBytes) {
        result.Error = QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
        return result;
    }
    TRows rows;
    QStringList row;
    QByteArray cell;
    auto endCell = [&] {
        // A fourth or later cell in a row is discarded here, although its bytes were still
        // gathered up to kMaxCellLength.
        if (row.size() < kColumns) row << Cp1252::Decode(cell);
        cell.clear();
    };
    for (const char c : bytes) {
        if (c == '\0') {
            endCell();
        } else if (c == '\x01') {
            endCell();
            // A short row is padded, so every row has kColumns cells. For example, "5.0" 0x00 "2"
            // 0x01 becomes {"5.0", "2", ""}.
            while (row.size() < kColumns)
                row << QString();
            // The count is checked before appending, so at most kMaxRows rows are kept. One more
            // row terminator refuses the whole file rather than truncating it.
            if (rows.size() >= kMaxRows) {
                result.Error = QStringLiteral("more than %1 rows").arg(kMaxRows);
                return result;
            }
            rows << row;
            row.clear();
        } else if (cell.size() < kMaxCellLength) {
            cell.append(c); // longer cells are cut
        }
    }
    // Empty input gives zero rows and no error; Replace then supplies the title row and the empty
    // row.
    result.Rows = std::move(rows);
    return result;
}

QByteArray Write(const TRows& rows) {
    QByteArray out;
    for (const QStringList& row : rows) {
        for (int c = 0; c < kColumns; ++c) {
            if (c > 0) out.append('\0');
            // A row with fewer than three cells is written with empty trailing cells, so the file
            // always has three cells per row.
            QString text = c < row.size() ? row[c] : QString();
            text.remove(QChar(0)).remove(QChar(1));
            Cp1252::EncodeAppend(QStringView(text).left(kMaxCellLength), out);
        }
        out.append('\x01');
    }
    return out;
}

} // namespace CaptionTimingFile

namespace {
bool IsEmptyRow(const QStringList& row) {
    for (const QString& c : row)
        if (!c.isEmpty()) return false;
    return true;
}
} // namespace

TCaptionTimingList::TCaptionTimingList(QObject* parent) : QObject(parent) {
    // Starts in the same shape Replace guarantees: the title row plus the empty row that AddEntry
    // fills.
    FRows << TitleRow() << QStringList{QString(), QString(), QString()};
}

QStringList TCaptionTimingList::TitleRow() {
    return {QStringLiteral("Position"), QStringLiteral("Row"), QStringLiteral("Key")};
}

QString TCaptionTimingList::Cell(int col, int row) const {
    if (row < 0 || row >= FRows.size() || col < 0 || col >= CaptionTimingFile::kColumns) return {};
    return FRows[row][col];
}

void TCaptionTimingList::AddEntry(qint64 positionMs, int gridRow, int keyCode) {
    // The last row is the empty one. With two rows (title and empty), the entry lands in row 1,
    // row 2 is added, and rowAppended(1) is sent.
    const int row = int(FRows.size()) - 1;
    FRows[row] = QStringList{PositionText(positionMs), QString::number(gridRow), QString::number(keyCode)};
    FRows << QStringList{QString(), QString(), QString()};
    emit rowAppended(row);
}

void TCaptionTimingList::Replace(CaptionTimingFile::TRows rows) {
    for (QStringList& r : rows) {
        while (r.size() < CaptionTimingFile::kColumns)
            r << QString();
        while (r.size() > CaptionTimingFile::kColumns)
            r.removeLast();
    }
    if (rows.isEmpty()) rows << TitleRow();
    // A file holding only a title row gets an empty row because its size is below 2. A file that
    // already ends in an empty row keeps it, so saving and loading again does not grow the list.
    if (rows.size() < 2 || !IsEmptyRow(rows.last())) rows << QStringList{QString(), QString(), QString()};
    FRows = std::move(rows);
    emit reset();
}

QString TCaptionTimingList::PositionText(qint64 ms) {
    // Negative positions are shown as "0.0".
    if (ms < 0) ms = 0;
    return QString::number(ms / 1000) + QLatin1Char('.') + QString::number(ms % 1000);
}

qint64 TCaptionTimingList::MillisecondsFromString(const QString& s) {
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0) return kNoPosition;
    auto number = [](QStringView t, qint64& value) {
        if (t.isEmpty()) return false;
        value = 0;
        for (const QChar c : t) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
            value = value * 10 + (c.unicode() - '0');
            // The value is checked after each digit, so a long digit string fails before qint64
            // can overflow.
            if (value > kNoPosition) return false;
        }
        return true;
    };
    qint64 seconds = 0;
    qint64 millis = 0;
    // At most 10 characters after the dot are read, and a second dot is a non-digit, so the text
    // fails. Milliseconds are not limited to 999: "3.1234" gives 3000 + 1234 = 4234.
    if (!number(QStringView(s).left(dot), seconds) || !number(QStringView(s).mid(dot + 1).left(10), millis))
        return kNoPosition;
    const qint64 result = seconds * 1000 + millis;
    // Both parts are at most kNoPosition, so seconds * 1000 stays well inside qint64; only the sum
    // needs the cap.
    return result > kNoPosition ? kNoPosition : result;
}
