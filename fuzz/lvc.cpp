// The .lvc script reader against a plain reference reader written here from the file layout:
// every byte sequence must give the same table. The reader is fed through a sequential device
// in pieces whose sizes come from the input, so cells that straddle its read blocks are
// covered too; the table it gives must also survive a save and a second load unchanged.
#include "FuzzCheck.h"

#include "script/CaptionScript.h"
#include "script/ScriptFile.h"

#include <QBuffer>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {
using TTable = std::vector<QStringList>; // dense: every row as wide as the table

// Windows-1252's 0x80..0x9F; the five bytes it leaves undefined stand for the same C1 codes.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString Decode(const QByteArray& cell) {
    QString s;
    for (const char ch : cell) {
        const unsigned char b = static_cast<unsigned char>(ch);
        switch (b) {
        case 0x85: s += QStringLiteral("..."); break; // the typographic characters made plain
        case 0x91: s += QLatin1Char('`'); break;
        case 0x92: s += QLatin1Char('\''); break;
        case 0x93:
        case 0x94: s += QLatin1Char('"'); break;
        case 0x96: s += QLatin1Char('-'); break;
        default: s += QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
        }
    }
    return s;
}

bool PlainInteger(const QString& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

TTable Reference(const QByteArray& bytes) {
    TTable rows;
    QStringList row;
    QByteArray cell;
    int cols = 5;
    for (const char ch : bytes) {
        if (ch != '\x00' && ch != '\x01') {
            cell += ch;
            continue;
        }
        if (row.size() < ScriptFile::kMaxReadColumns) row << Decode(cell);
        cell.clear();
        if (ch == '\x01') {
            cols = std::max(cols, int(row.size()));
            rows.push_back(row);
            row.clear();
        }
    }
    if (rows.empty()) rows.emplace_back(); // an unfinished last row is not kept
    for (QStringList& r : rows)
        while (r.size() < cols) r << QString();

    // The older layout: Bright or Speed holding something else than a number, and no CUE header.
    bool damaged = false;
    for (size_t r = 1; r < rows.size(); ++r)
        for (const int c : {3, 4})
            if (!rows[r][c].isEmpty() && !PlainInteger(rows[r][c])) damaged = true;
    if (damaged && rows[0][1].compare(QLatin1String("CUE"), Qt::CaseInsensitive) != 0) {
        for (QStringList& r : rows) {
            r.insert(1, QString());
            r.insert(5, QString());
        }
        const int width = int(rows[0].size());
        for (int c = width - 1; c >= 1; --c) {
            if (rows[0][c] != QLatin1String("Timing")) continue;
            for (size_t r = 1; r < rows.size(); ++r) rows[r][5] = rows[r][c];
            for (QStringList& r : rows) r.removeAt(c);
            break;
        }
        for (QStringList& r : rows)
            while (r.size() > ScriptFile::kMaxReadColumns) r.removeLast();
    }
    for (QStringList& r : rows)
        while (r.size() < CaptionScript::kFixedColumns) r << QString();
    const QStringList headers = {"Line", "CUE", "Justification", "Bright", "Speed", "Timing", "Caption"};
    for (int c = 0; c < headers.size(); ++c) rows[0][c] = headers[c];
    return rows;
}

TTable TableOf(const CaptionScript& s) {
    TTable t;
    for (int r = 0; r < s.RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < s.ColCount(); ++c) row << s.Cell(c, r);
        t.push_back(row);
    }
    return t;
}

// A sequential device that hands out its bytes in pieces of the given sizes.
class TPieces : public QIODevice {
public:
    TPieces(const QByteArray& bytes, std::vector<int> pieces) : FBytes(bytes), FPieces(std::move(pieces)) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return FAt >= FBytes.size(); }

protected:
    qint64 readData(char* data, qint64 max) override {
        qint64 n = std::min<qint64>(max, FBytes.size() - FAt);
        if (!FPieces.empty()) n = std::min<qint64>(n, FPieces[FNext++ % FPieces.size()]);
        std::copy_n(FBytes.constData() + FAt, n, data);
        FAt += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray FBytes;
    std::vector<int> FPieces;
    size_t FNext = 0;
    qint64 FAt = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the piece sizes; the rest is the file.
    std::vector<int> pieces;
    for (int i = 0; i < 4; ++i) pieces.push_back(1 + ((data[0] >> (2 * i)) & 3) * 9973);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    CaptionScript read;
    TPieces device(bytes, pieces);
    FUZZ_CHECK(ScriptFile::LoadFromStream(read, device));
    const TTable table = TableOf(read);
    FUZZ_CHECK(table == Reference(bytes));

    // Saved and read again, the table stays as it is (what the file can carry: no cell here
    // can hold 0x00, 0x01 or more characters than a save keeps).
    QByteArray saved;
    QBuffer out(&saved);
    out.open(QIODevice::WriteOnly);
    FUZZ_CHECK(ScriptFile::SaveToStream(read, out));
    CaptionScript again;
    QBuffer in(&saved);
    in.open(QIODevice::ReadOnly);
    FUZZ_CHECK(ScriptFile::LoadFromStream(again, in));
    FUZZ_CHECK(TableOf(again) == table);
    return 0;
}
