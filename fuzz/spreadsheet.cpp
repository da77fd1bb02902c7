// Workbooks as File > Import > Excel spreadsheet reads them: the first byte picks .xls (FreeXL,
// behind our own size checks) or .xlsx (zip and XML); whatever the bytes, the reader refuses or
// gives a table within its bounds, and the table goes into a script without a fault.
#include "FuzzCheck.h"

#include "script/CaptionScript.h"
#include "script/ScriptSpreadsheet.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

using namespace ScriptSpreadsheet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static QTemporaryDir dir;
    const bool xlsx = data[0] & 1;
    const QString path = dir.filePath(xlsx ? QStringLiteral("in.xlsx") : QStringLiteral("in.xls"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    TSheetTable sheet;
    const bool ok = xlsx ? ReadXlsx(path, sheet) : ReadXls(path, sheet);
    if (!ok) return 0;
    qint64 cells = 0;
    for (const QStringList& row : sheet.Rows) {
        FUZZ_CHECK(row.size() <= sheet.Cols);
        cells += row.size();
        for (const QString& cell : row) FUZZ_CHECK(cell.size() <= kMaxCellChars);
    }
    FUZZ_CHECK(cells <= kMaxSheetCells);
    CaptionScript script;
    ApplySheetTable(script, std::move(sheet));
    return 0;
}
