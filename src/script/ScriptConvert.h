#pragma once
// The headless conversion between script files (.lvc), text files (.txt) and spreadsheets
// (.xls, .xlsx): the input is read as the matching File > Open or File > Import command reads
// it (a text file into the Caption column, replacing the script), the output written as
// File > Save As or File > Export writes it.

#include <QString>

// True when the conversion from In to Out is one of those above with at least one side a text
// file or a spreadsheet.
bool IsTextOrSpreadsheetConversion(const QString& in, const QString& out);
// Returns 0 on success; 2 when the input cannot be read, 3 when the output cannot be written,
// with ErrorMessage saying why.
int ConvertTextOrSpreadsheet(const QString& in, const QString& out, QString* errorMessage);
