#include "script/ScriptFile.h"

#include "script/CaptionScript.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <array>
#include <vector>

namespace {

constexpr qint64 kBlockSize = 64 * 1024;

// What each byte becomes while reading: a single character, or one of the special cases.
enum : char16_t { kSeparator = 0xFFF0, kTerminator = 0xFFF1, kEllipsis = 0xFFF2 };

struct ReadTable {
    std::array<char16_t, 256> map{};
    ReadTable() {
        for (int b = 0; b < 256; ++b) map[b] = Cp1252::DecodeByte(static_cast<unsigned char>(b)).unicode();
        map[0x00] = kSeparator;
        map[0x01] = kTerminator;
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

bool LoadFromStream(CaptionScript& grid, QIODevice& stream, const TLoadProgress& progress) {
    LogFileAdd(QStringLiteral("LoadFromStream"));
    static const ReadTable table;

    std::vector<QStringList> rows;
    QStringList row;
    std::u16string current;
    int maxCols = 5;
    bool droppedColumns = false;
    bool ok = true;

    const qint64 size = stream.isSequential() ? 0 : stream.size();
    qint64 position = 0;
    QByteArray block(kBlockSize, Qt::Uninitialized);

    auto storeCell = [&] {
        if (row.size() < kMaxReadColumns) row.append(QString::fromUtf16(current.data(), current.size()));
        else droppedColumns = true;
        current.clear();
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
        const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData());
        for (qint64 i = 0; i < n; ++i) {
            const char16_t ch = table.map[bytes[i]];
            if (ch < kSeparator) {
                current.push_back(ch);
            } else if (ch == kSeparator) {
                storeCell();
            } else if (ch == kTerminator) {
                storeCell();
                maxCols = std::max(maxCols, static_cast<int>(row.size()));
                while (!row.isEmpty() && row.constLast().isEmpty()) row.removeLast();
                rows.push_back(std::move(row));
                row = QStringList();
            } else {
                current.append(u"...");
            }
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
    }
    // The fixed columns always exist once a script is loaded.
    if (grid.ColCount() < CaptionScript::kFixedColumns) grid.SetColCount(CaptionScript::kFixedColumns);
    grid.SetFixedHeaders();
    return ok;
}

bool SaveToStream(const CaptionScript& grid, QIODevice& stream) {
    LogFileAdd(QStringLiteral("SaveToStream"));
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
            Cp1252::EncodeAppend(text, buffer);
            buffer.append(c + 1 < cols ? '\x00' : '\x01');
        }
        if (buffer.size() >= kBlockSize) {
            ok = stream.write(buffer) == buffer.size();
            buffer.clear();
        }
    }
    if (ok && !buffer.isEmpty()) ok = stream.write(buffer) == buffer.size();
    return ok;
}

} // namespace ScriptFile
