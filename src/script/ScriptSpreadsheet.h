#pragma once
// Spreadsheet import and export of the whole table: Excel 97-2003 workbooks (.xls, BIFF8 in an
// OLE2 container) and Excel 2007+ workbooks (.xlsx). Sheet row 1 is the header row (table row
// 0), each further sheet row one line; sheet column A is table column 0, and so on.
//
// Readers read into a TSheetTable and never touch a script, so a workbook that cannot be read
// leaves the script as it was; ApplySheetTable then puts it into the script. Readers bound
// what a file can make them allocate: file size, inflated size, rows and columns.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class CaptionScript;

namespace ScriptSpreadsheet {

// The worksheet the workbooks carry the captions in.
QString SheetName();
// "File %s already exists\rOk to overwrite ?" with the name in place of %s.
QString OverwriteQuestion(const QString& fileName);

// Workbook files larger than this are not read.
constexpr qint64 kMaxWorkbookBytes = 64 * 1024 * 1024;
// Nor are sheets whose cells (rows times columns, as the sheet declares or uses them) exceed
// this, nor parts of a .xlsx that inflate beyond kMaxPartBytes.
constexpr qint64 kMaxSheetCells = 4 * 1024 * 1024;
constexpr qint64 kMaxPartBytes = 128 * 1024 * 1024;
// The Excel 97-2003 limits: 65536 rows of 256 columns.
constexpr int kMaxXlsRows = 65536;
constexpr int kMaxXlsColumns = 256;
// Cells longer than this are cut (the most a spreadsheet cell holds).
constexpr int kMaxCellChars = 32767;

struct TSheetTable {
    std::vector<QStringList> Rows; // row 0 is the header row; rows may be shorter than Cols
    int Cols = 0;
};

// The whole table, header row included, as the sheet's cells.
TSheetTable TableOfScript(const CaptionScript& script);
// Replaces the script's table by Sheet: every cell through the imported-cell clean-up, empty
// rows at the end dropped, at least the header row and the seven fixed columns. Neither the
// undo history nor the changed flag is touched.
void ApplySheetTable(CaptionScript& script, TSheetTable&& sheet);

// Excel 97-2003. The writer builds the whole file in memory and replaces the target only once
// it is complete; false with Error set when the table does not fit the format or the file
// cannot be written.
bool BuildXls(const TSheetTable& sheet, QByteArray& workbook, QString* error = nullptr);
bool WriteXls(const CaptionScript& script, const QString& fileName, QString* error = nullptr);
// Reads the worksheet "Captions"; false with Error set when the file is not a readable
// workbook or has no such worksheet.
bool ReadXls(const QString& fileName, TSheetTable& sheet, QString* error = nullptr);

// Excel 2007+. The writer writes the sheet "Captions"; the reader takes the worksheet named
// "Captions", else the workbook's first worksheet.
bool WriteXlsx(const CaptionScript& script, const QString& fileName, QString* error = nullptr);
bool ReadXlsx(const QString& fileName, TSheetTable& sheet, QString* error = nullptr);

// By the file name's extension (.xls or .xlsx, any letter case).
bool IsSpreadsheetFile(const QString& fileName);
bool ReadSpreadsheet(const QString& fileName, TSheetTable& sheet, QString* error = nullptr);
bool WriteSpreadsheet(const CaptionScript& script, const QString& fileName, QString* error = nullptr);

} // namespace ScriptSpreadsheet
