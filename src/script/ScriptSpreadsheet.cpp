/*
 * Converts between a caption script and the TSheetTable that the spreadsheet readers fill and the
 * writers take, and picks the .xls or .xlsx reader or writer by the file name's extension.
 * TableOfScript exports every row, header included, as it stands. ApplySheetTable is the step here
 * that changes the script, and it runs after a reader has produced a complete table.
 */
#include "script/ScriptSpreadsheet.h"

#include "script/CaptionScript.h"
#include "script/ScriptText.h"

#include <QFileInfo>

namespace ScriptSpreadsheet {

QString SheetName() {
    return QStringLiteral("Captions");
}

QString OverwriteQuestion(const QString& fileName) {
    return QStringLiteral("File %1 already exists\rOk to overwrite ?").arg(fileName);
}

TSheetTable TableOfScript(const CaptionScript& script) {
    TSheetTable sheet;
    sheet.Cols = script.ColCount();
    sheet.Rows.reserve(size_t(script.RowCount()));
    for (int r = 0; r < script.RowCount(); ++r) {
        QStringList row;
        // Each row keeps its cells only up to the last non-empty one, so rows differ in length
        // while Cols keeps the full width: cells "1", "", "x", "", "" in five columns give a row
        // of three cells.
        int last = script.ColCount() - 1;
        while (last >= 0 && script.Cell(last, r).isEmpty())
            --last;
        for (int c = 0; c <= last; ++c)
            row << script.Cell(c, r);
        sheet.Rows.push_back(std::move(row));
    }
    return sheet;
}

void ApplySheetTable(CaptionScript& script, TSheetTable&& sheet) {
    const auto isEmpty = [](const QStringList& row) {
        for (const QString& cell : row)
            if (!cell.isEmpty()) return false;
        return true;
    };
    // Empty rows at the end are dropped, but never the first one, so an empty header survives; a
    // sheet with no rows at all gets one empty header row, so the script always has a row 0.
    while (sheet.Rows.size() > 1 && isEmpty(sheet.Rows.back()))
        sheet.Rows.pop_back();
    if (sheet.Rows.empty()) sheet.Rows.emplace_back();
    for (QStringList& row : sheet.Rows)
        for (QString& cell : row)
            if (!cell.isEmpty()) cell = ScriptText::CleanImportedCell(cell);
    // The program's columns are addressed by index: a sheet of fewer columns still gets all
    // the fixed ones, so the captions have their column and languages are added after it.
    const int cols = std::max(sheet.Cols, int(CaptionScript::kFixedColumns));
    script.ReplaceAll(std::move(sheet.Rows), cols);
}

namespace {
QString Suffix(const QString& fileName) {
    return QFileInfo(fileName).suffix().toLower();
}
} // namespace

bool IsSpreadsheetFile(const QString& fileName) {
    const QString s = Suffix(fileName);
    return s == QLatin1String("xls") || s == QLatin1String("xlsx");
}

bool ReadSpreadsheet(const QString& fileName, TSheetTable& sheet, QString* error) {
    // Only the suffix "xlsx" selects the 2007+ reader; "xls" and any other suffix go to the
    // 97-2003 reader.
    return Suffix(fileName) == QLatin1String("xlsx") ? ReadXlsx(fileName, sheet, error)
                                                     : ReadXls(fileName, sheet, error);
}

bool WriteSpreadsheet(const CaptionScript& script, const QString& fileName, QString* error) {
    return Suffix(fileName) == QLatin1String("xlsx") ? WriteXlsx(script, fileName, error)
                                                     : WriteXls(script, fileName, error);
}

} // namespace ScriptSpreadsheet
