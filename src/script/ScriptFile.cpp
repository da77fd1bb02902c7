#include "script/ScriptFile.h"

#include "script/CaptionScript.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr qint64 kBlockSize = 64 * 1024;

// What each byte becomes while reading: a single character, or one of the special cases.
enum : char16_t { kEllipsis = 0xFFF2 };

struct ReadTable {
    std::array<char16_t, 256> map{};
    ReadTable() {
        for (int b = 0; b < 256; ++b) map[b] = Cp1252::DecodeByte(static_cast<unsigned char>(b)).unicode();
        map[0x85] = kEllipsis;
        map[0x91] = u'`';
        map[0x92] = u'\'';
        map[0x93] = u'"';
        map[0x94] = u'"';
        map[0x96] = u'-';
    }
};

bool IsPlainInteger(const QString& s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

namespace ScriptFile {

bool HasOlderLayout(const CaptionScript& grid) {
    bool damagedNumber = false;
    for (int row = 1; row < grid.RowCount() && !damagedNumber; ++row) {
        for (const int col : {3, 4}) {
            const QString& cell = grid.Cell(col, row);
            if (!cell.isEmpty() && !IsPlainInteger(cell)) damagedNumber = true;
        }
    }
    return damagedNumber && grid.Cell(1, 0).compare(QLatin1String("CUE"), Qt::CaseInsensitive) != 0;
}

// Decodes one cell's bytes: Windows-1252 with the reader's replacements.
static QString DecodeCell(const unsigned char* p, const unsigned char* end) {
    static const ReadTable table;
    const qsizetype len = end - p;
    if (len == 0) return QString();
    // Most cells are plain ASCII: widen them in one pass the compiler can vectorise.
    unsigned char high = 0;
    for (qsizetype i = 0; i < len; ++i) high |= p[i];
    if (high < 0x80) {
        QString cell(len, Qt::Uninitialized);
        char16_t* dst = reinterpret_cast<char16_t*>(cell.data());
        for (qsizetype i = 0; i < len; ++i) dst[i] = p[i];
        return cell;
    }
    qsizetype ellipses = 0;
    for (qsizetype i = 0; i < len; ++i) ellipses += (p[i] == 0x85);
    QString cell(len + 2 * ellipses, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(cell.data());
    for (; p < end; ++p) {
        const char16_t ch = table.map[*p];
        if (ch == kEllipsis) {
            *dst++ = u'.';
            *dst++ = u'.';
            *dst++ = u'.';
        } else {
            *dst++ = ch;
        }
    }
    return cell;
}

// The first 0x00 or 0x01 byte in [P, End), or End.
static const unsigned char* FindStructureByte(const unsigned char* p, const unsigned char* end) {
    // Eight bytes at a time: a byte below 2 sets its high bit in the test word.
    constexpr quint64 kTwos = 0x0202020202020202ull;
    constexpr quint64 kHighBits = 0x8080808080808080ull;
    while (end - p >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if ((word - kTwos) & ~word & kHighBits) break;
        p += 8;
    }
    while (p < end && *p > 0x01) ++p;
    return p;
}

// Short cells repeat on almost every line (justification, brightness, speed, timing): they
// share one string each instead of allocating their own. An entry is keyed on the cell's
// whole bytes and its length.
class TShortCellCache {
public:
    QString Get(const unsigned char* p, const unsigned char* end) {
        const qsizetype len = end - p;
        if (len == 0 || len > 8) return DecodeCell(p, end);
        quint64 bytes = 0;
        std::memcpy(&bytes, p, size_t(len));
        const quint64 hash = (bytes ^ (quint64(len) << 59)) * 0x9E3779B97F4A7C15ull;
        Entry& e = FEntries[hash >> 56];
        if (e.Bytes != bytes || e.Length != len || e.Text.isNull()) {
            e.Bytes = bytes;
            e.Length = len;
            e.Text = DecodeCell(p, end);
        }
        return e.Text;
    }

private:
    struct Entry {
        quint64 Bytes = 0;
        qsizetype Length = 0;
        QString Text;
    };
    std::array<Entry, 256> FEntries;
};

bool LoadFromStream(CaptionScript& grid, QIODevice& stream, const TLoadProgress& progress) {
    LogFileAdd(QStringLiteral("LoadFromStream"));
    TShortCellCache shortCells;

    std::vector<QStringList> rows;
    QStringList row;
    QByteArray carry; // bytes of a cell that continues in the next block
    int maxCols = 5;
    bool droppedColumns = false;
    bool ok = true;

    const qint64 size = stream.isSequential() ? 0 : stream.size();
    if (size > 0) rows.reserve(size_t(size / 64));
    qint64 position = 0;
    QByteArray block(kBlockSize, Qt::Uninitialized);

    auto storeCell = [&](QString&& cell) {
        if (row.size() < kMaxReadColumns) row.append(std::move(cell));
        else droppedColumns = true;
    };

    for (;;) {
        const qint64 n = stream.read(block.data(), kBlockSize);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            if (stream.atEnd() || !stream.isSequential() || !stream.waitForReadyRead(-1)) break;
            continue;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(block.constData());
        const unsigned char* const end = p + n;
        while (p < end) {
            const unsigned char* q = FindStructureByte(p, end);
            if (q == end) {
                carry.append(reinterpret_cast<const char*>(p), q - p);
                break;
            }
            if (carry.isEmpty()) {
                storeCell(shortCells.Get(p, q));
            } else {
                carry.append(reinterpret_cast<const char*>(p), q - p);
                const auto* c = reinterpret_cast<const unsigned char*>(carry.constData());
                storeCell(shortCells.Get(c, c + carry.size()));
                carry.clear();
            }
            if (*q == 0x01) {
                maxCols = std::max(maxCols, static_cast<int>(row.size()));
                while (!row.isEmpty() && row.constLast().isEmpty()) row.removeLast();
                // A row keeps no room beyond its cells: the room reserved for a wide table
                // would otherwise cost a file of empty cells as much as a full one.
                if (row.isEmpty())
                    row = QStringList();
                else if (row.capacity() > 2 * row.size() + 8)
                    row.squeeze();
                rows.push_back(std::move(row));
                row = QStringList();
                row.reserve(maxCols);
            }
            p = q + 1;
        }
        position += n;
        if (progress) progress(position, size);
    }
    // Text after the last terminator is an unfinished row: it is not kept.
    if (rows.empty()) rows.emplace_back();
    if (droppedColumns)
        LogFileAdd(QStringLiteral("LoadFromStream"),
                   QStringLiteral("cells beyond column %1 not read").arg(kMaxReadColumns));

    grid.ReplaceAll(std::move(rows), maxCols); // at least 5 columns

    if (HasOlderLayout(grid)) {
        // Older scripts: Line, Justification, Bright, Speed, Caption, languages, maybe Timing.
        grid.InsertColumn(CaptionScript::ColCue);
        grid.InsertColumn(CaptionScript::ColTiming);
        int timingCol = -1;
        for (int col = grid.ColCount() - 1; col >= 1; --col) {
            if (grid.Cell(col, 0) == QLatin1String("Timing")) {
                timingCol = col;
                break;
            }
        }
        if (timingCol >= 0) {
            for (int r = 1; r < grid.RowCount(); ++r)
                grid.SetCell(CaptionScript::ColTiming, r, grid.Cell(timingCol, r));
            grid.DeleteColumn(timingCol);
        }
        // The two inserted columns must not take a file past the column limit: a wider table
        // would be saved whole but read back cut, losing its last columns on the next open.
        if (grid.ColCount() > kMaxReadColumns) {
            LogFileAdd(QStringLiteral("LoadFromStream"),
                       QStringLiteral("cells beyond column %1 not read").arg(kMaxReadColumns));
            grid.SetColCount(kMaxReadColumns);
        }
    }
    // The fixed columns always exist once a script is loaded.
    if (grid.ColCount() < CaptionScript::kFixedColumns) grid.SetColCount(CaptionScript::kFixedColumns);
    grid.SetFixedHeaders();
    return ok;
}

// Writes all of Bytes. A device that takes only part (a disk that is filling up) is given the
// rest until it refuses outright, so that its error says why.
static bool WriteWhole(QIODevice& stream, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = stream.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool SaveToStream(const CaptionScript& grid, QIODevice& stream, TSaveReport* report) {
    LogFileAdd(QStringLiteral("SaveToStream"));
    TSaveReport replaced;
    QByteArray buffer;
    buffer.reserve(kBlockSize * 2);
    bool ok = true;
    const int rows = grid.RowCount();
    const int cols = grid.ColCount();
    for (int r = 0; r < rows && ok; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QString& cell = grid.Cell(c, r);
            QStringView text(cell);
            QString cleaned;
            if (text.contains(QChar(0)) || text.contains(QChar(1))) {
                cleaned = cell;
                cleaned.remove(QChar(0));
                cleaned.remove(QChar(1));
                text = cleaned;
                LogFileAdd(QStringLiteral("SaveToStream"),
                           QStringLiteral("%1, %2: control characters 0 and 1 left out").arg(c).arg(r));
            }
            if (text.size() > kMaxCellLength) {
                text = text.first(kMaxCellLength);
                LogFileAdd(QStringLiteral("SaveToStream"),
                           QStringLiteral("%1, %2: cell cut to %3 characters").arg(c).arg(r).arg(kMaxCellLength));
            }
            qsizetype inexact = 0;
            Cp1252::EncodeAppend(text, buffer, &inexact);
            if (inexact > 0) {
                if (replaced.ReplacedCells == 0) {
                    replaced.FirstCol = c;
                    replaced.FirstRow = r;
                }
                replaced.ReplacedCharacters += inexact;
                ++replaced.ReplacedCells;
            }
            buffer.append(c + 1 < cols ? '\x00' : '\x01');
        }
        if (buffer.size() >= kBlockSize) {
            ok = WriteWhole(stream, buffer);
            buffer.clear();
        }
    }
    if (ok && !buffer.isEmpty()) ok = WriteWhole(stream, buffer);
    if (replaced.ReplacedCharacters > 0)
        LogFileAdd(
            QStringLiteral("SaveToStream"),
            QStringLiteral("%1 characters in %2 cells written as best fit or \"?\"; the first at %3, %4")
                .arg(replaced.ReplacedCharacters)
                .arg(replaced.ReplacedCells)
                .arg(replaced.FirstCol)
                .arg(replaced.FirstRow));
    if (report) *report = replaced;
    return ok;
}

} // namespace ScriptFile
