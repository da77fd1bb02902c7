/*
 * Converts between script, text and spreadsheet files without a window: the input's suffix picks a
 * reader that fills one CaptionScript, and the output's suffix picks the writer for it. A script
 * input is loaded through a TScriptDocument, so it is normalised as Open does, and a script output
 * is saved through that same document. A failed read returns 2 and a failed write returns 3.
 */
#include "script/ScriptConvert.h"

#include "script/CaptionScript.h"
#include "script/ScriptDocument.h"
#include "script/ScriptSpreadsheet.h"
#include "script/ScriptText.h"

#include <QFileInfo>

namespace {

enum class TKind { Other, Script, Text, Spreadsheet };

// The suffix is compared lower-cased, so "Notes.TXT" counts as text; a name without a suffix is
// Other.
TKind KindOf(const QString& fileName) {
    const QString s = QFileInfo(fileName).suffix().toLower();
    if (s == QLatin1String("lvc")) return TKind::Script;
    if (s == QLatin1String("txt")) return TKind::Text;
    if (s == QLatin1String("xls") || s == QLatin1String("xlsx")) return TKind::Spreadsheet;
    return TKind::Other;
}

} // namespace

bool IsTextOrSpreadsheetConversion(const QString& in, const QString& out) {
    const TKind from = KindOf(in);
    const TKind to = KindOf(out);
    if (from == TKind::Other || to == TKind::Other) return false;
    // Script to script is left out: "a.lvc" to "b.lvc" gives false, while "a.txt" to "b.lvc" gives
    // true.
    return from != TKind::Script || to != TKind::Script;
}

int ConvertTextOrSpreadsheet(const QString& in, const QString& out, QString* errorMessage) {
    CaptionScript script;
    QStringList noReopenList; // a conversion leaves the user's recent files alone
    TScriptDocument document(script, noReopenList);
    QString error;
    // Starts false for a folder or a missing path, and each reader below runs only while it is
    // still true.
    bool read = QFileInfo(in).isFile();
    switch (KindOf(in)) {
    case TKind::Script:
        read = read && document.LoadFromFile(in, {}, &error);
        break;
    case TKind::Text: {
        QStringList lines;
        read = read && ScriptText::ReadTextFile(in, lines);
        if (read) ScriptText::ImportToCaptions(script, lines);
        break;
    }
    case TKind::Spreadsheet: {
        ScriptSpreadsheet::TSheetTable sheet;
        read = read && ScriptSpreadsheet::ReadSpreadsheet(in, sheet, &error);
        if (read) ScriptSpreadsheet::ApplySheetTable(script, std::move(sheet));
        break;
    }
    case TKind::Other:
        read = false;
        break;
    }
    if (!read) {
        // The text reader takes no message, so its failure always falls back to the generic
        // "Unable to open" text.
        if (errorMessage) *errorMessage = error.isEmpty() ? TScriptDocument::UnableToOpenMessage(in) : error;
        return 2;
    }
    bool written = false;
    switch (KindOf(out)) {
    case TKind::Script:
        written = document.SaveToFile(out, &error);
        break;
    case TKind::Text:
        written = ScriptText::WriteTextFile(script, out, &error);
        break;
    case TKind::Spreadsheet:
        written = ScriptSpreadsheet::WriteSpreadsheet(script, out, &error);
        break;
    case TKind::Other:
        break;
    }
    if (!written) {
        if (errorMessage) *errorMessage = error;
        return 3;
    }
    return 0;
}
