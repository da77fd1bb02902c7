// Excel 2007+ workbooks. The writer is libxlsxwriter; the reader takes the parts it needs
// (the workbook's sheet list and relationships, the shared strings and one worksheet) out of
// the zip with minizip and reads their XML with QXmlStreamReader.
#include "script/ScriptSpreadsheet.h"

#include "script/CaptionScript.h"
#include "support/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <minizip/unzip.h>
#include <xlsxwriter.h>

#include <cstdio>

namespace ScriptSpreadsheet {

namespace {

// The largest row count the format's grid holds; ParseReference and ReadSheet reject row numbers
// above it, and WriteXlsx refuses tables with more rows.
constexpr int kMaxXlsxRows = 1048576;

// Logs the reason under "ReadXlsx", stores the user message in Error when one is given, and
// returns it; callers write "Failure(...), false" so that the comma operator makes them return
// false.
QString Failure(const QString& fileName, const QString& why, QString* error) {
    LogFileAdd(QStringLiteral("ReadXlsx"), fileName + QStringLiteral(": ") + why);
    const QString text = QStringLiteral("Unable to read \"%1\": %2").arg(fileName, why);
    if (error) *error = text;
    return text;
}

// "_xHHHH_" stands for the character HHHH in the format's strings ("_x005F_" for "_").
QString Unescape(const QString& s) {
    // Text without "_x" cannot hold an escape and is returned as it is.
    if (!s.contains(QLatin1String("_x"))) return s;
    QString out;
    out.reserve(s.size());
    const auto hex = [](QChar c) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9') return int(u - '0');
        if (u >= 'a' && u <= 'f') return int(u - 'a' + 10);
        if (u >= 'A' && u <= 'F') return int(u - 'A' + 10);
        return -1;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        // An escape takes seven characters, "_x", four hex digits and "_", so index i + 6 must
        // exist; "_x005F_" at i gives code 0x5F and moves i past the closing underscore.
        if (s.at(i) == QLatin1Char('_') && i + 6 < s.size() && s.at(i + 1) == QLatin1Char('x') &&
            s.at(i + 6) == QLatin1Char('_')) {
            int v = 0;
            bool ok = true;
            for (int k = 2; k < 6; ++k) {
                const int h = hex(s.at(i + k));
                ok = ok && h >= 0;
                // A bad digit adds 0 and clears ok; the underscore is then copied as plain text
                // and the scan goes on at the next character.
                v = v * 16 + std::max(h, 0);
            }
            if (ok) {
                // Four hex digits give at most 0xFFFF, so the value always fits one UTF-16 unit.
                out += QChar(char16_t(v));
                i += 6;
                continue;
            }
        }
        out += s.at(i);
    }
    return out;
}

// The zip's parts, read whole but never beyond kMaxPartBytes.
class TZip {
public:
    // FZip stays null when the file cannot be opened or is not a zip; IsOpen reports this, and
    // ReadXlsx checks it before any Read.
    explicit TZip(const QString& fileName) { FZip = unzOpen64(QFile::encodeName(fileName).constData()); }
    ~TZip() {
        if (FZip) unzClose(FZip);
    }
    bool IsOpen() const { return FZip != nullptr; }
    // False when the part is missing; Error set when it exists but cannot be read.
    bool Read(const QString& name, QByteArray& data, QString& error) {
        data.clear();
        // A flag of 1 asks minizip for a case-sensitive name match; a missing part returns false
        // and leaves Error untouched, which is how callers tell missing from damaged.
        if (unzLocateFile(FZip, name.toUtf8().constData(), 1) != UNZ_OK) return false;
        if (unzOpenCurrentFile(FZip) != UNZ_OK) {
            error = QStringLiteral("the part %1 cannot be read").arg(name);
            return false;
        }
        // The part is read in 64 KiB pieces and appended to Data.
        char buffer[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(FZip, buffer, sizeof buffer)) > 0) {
            // The size is checked before each append, so Data never grows past kMaxPartBytes; the
            // open entry is closed before returning.
            if (data.size() + n > kMaxPartBytes) {
                unzCloseCurrentFile(FZip);
                error = QStringLiteral("the part %1 is larger than %2 bytes").arg(name).arg(kMaxPartBytes);
                return false;
            }
            data.append(buffer, n);
        }
        // A damaged part ends with an error, a wrong check sum shows when it is closed.
        if (unzCloseCurrentFile(FZip) != UNZ_OK || n < 0) {
            error = QStringLiteral("the part %1 is damaged").arg(name);
            return false;
        }
        return true;
    }

private:
    // The minizip handle, owned by this object and closed in the destructor.
    unzFile FZip = nullptr;
};

// Returns the first attribute with this local name whose namespace presence matches Namespaced, or
// an empty string. With Namespaced true, a prefixed "r:id" is found and a plain "id" is ignored;
// with false, the reverse.
QString AttributeNamed(const QXmlStreamAttributes& attributes, QLatin1String name, bool namespaced) {
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == name && a.namespaceUri().isEmpty() != namespaced) return a.value().toString();
    return {};
}

// The path of a relationship's target inside the zip, from the folder of the part that names it.
QString ResolveTarget(const QString& folder, const QString& target) {
    // A leading "/" is a path from the zip's root: "/xl/worksheets/sheet2.xml" gives
    // "xl/worksheets/sheet2.xml".
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    // Relative targets are joined to the folder and cleaned of "." and ".." parts:
    // "worksheets/sheet1.xml" from "xl" gives "xl/worksheets/sheet1.xml".
    return QDir::cleanPath(folder + QLatin1Char('/') + target);
}

// Column and row (from 0) of a cell reference such as "AB12"; false when it is not one.
bool ParseReference(QStringView ref, int& col, int& row) {
    qsizetype i = 0;
    qint64 c = 0;
    // Only ASCII letters count, read as base 26 with A as 1: "AB" gives 1 * 26 + 2 = 28, which is
    // column 27 from 0.
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // Stopping above 16384 columns also keeps a long run of letters from overflowing c.
        if (c > 16384) return false;
        ++i;
    }
    // A reference needs at least one letter and something after the letters; "AB12" gives column
    // 27 and row 11.
    if (i == 0 || i == ref.size()) return false;
    bool ok = false;
    const qint64 r = ref.mid(i).toLongLong(&ok);
    if (!ok || r < 1 || r > kMaxXlsxRows) return false;
    col = int(c - 1);
    row = int(r - 1);
    return true;
}

// Appends one string per <si> element in document order, so a string's position in Strings is the
// index that "s" cells name.
bool ReadSharedStrings(const QByteArray& xml, QStringList& strings, QString& error) {
    QXmlStreamReader x(xml);
    QString current;
    bool inItem = false;
    // Depth of nested <rPh> elements; text inside them is phonetic and is left out of the item.
    int phonetic = 0;
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            if (x.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (x.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (x.name() == QLatin1String("t") && inItem && phonetic == 0) {
                // readElementText consumes the element through its </t>, so the runs of a
                // rich-text item (<r><t>) append to one item one after another.
                current += x.readElementText(QXmlStreamReader::IncludeChildElements);
                // Truncating after each append keeps the item bounded however many runs it has.
                if (current.size() > kMaxCellChars) current.truncate(kMaxCellChars);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (x.name() == QLatin1String("si")) {
                // Escapes are decoded once for the whole item, after all its runs are joined.
                strings << Unescape(current);
                inItem = false;
            } else if (x.name() == QLatin1String("rPh")) {
                --phonetic;
            }
            break;
        default:
            break;
        }
    }
    // hasError also covers a document that ends early, which QXmlStreamReader reports as an error.
    if (x.hasError()) {
        error = QStringLiteral("the shared strings are damaged (%1)").arg(x.errorString());
        return false;
    }
    return true;
}

// Fills Sheet from the worksheet XML one cell at a time, growing Rows as needed and padding each
// row with empty strings up to a cell's column. It stops with Error at the first bad reference,
// shared-string index or size limit.
bool ReadSheet(const QByteArray& xml, const QStringList& strings, TSheetTable& sheet, QString& error) {
    QXmlStreamReader x(xml);
    int nextRow = 0; // rows and cells may leave out their reference: then they follow the last
    // -1 until the first <row>; a cell met before any row goes to row 0.
    int row = -1;
    int nextCol = 0;
    qint64 cells = 0;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        if (x.name() == QLatin1String("row")) {
            bool ok = false;
            // The "r" attribute counts from 1; when it is missing or not a number, the row follows
            // the last one, so <row r="5"> gives row 4 and a following <row> without r gives row
            // 5.
            const int r = AttributeNamed(x.attributes(), QLatin1String("r"), false).toInt(&ok);
            row = ok ? r - 1 : nextRow;
            if (row < 0 || row >= kMaxXlsxRows) {
                error = QStringLiteral("a row number is out of range");
                return false;
            }
            nextRow = row + 1;
            nextCol = 0;
        } else if (x.name() == QLatin1String("c")) {
            const QXmlStreamAttributes a = x.attributes();
            int col = nextCol;
            int r = row < 0 ? 0 : row;
            const QString ref = AttributeNamed(a, QLatin1String("r"), false);
            // A cell's own reference overrides both its column and the enclosing row's number.
            if (!ref.isEmpty() && !ParseReference(ref, col, r)) {
                error = QStringLiteral("the cell reference \"%1\" is not valid").arg(ref.left(20));
                return false;
            }
            // A following cell without a reference takes the next column: after "C3" it gets
            // column 3, which is D.
            nextCol = col + 1;
            const QString type = AttributeNamed(a, QLatin1String("t"), false);
            QString value;
            QString inlineText;
            // The cell's children: <v> (its value), <is> (an inline string), <f> (a formula).
            while (x.readNextStartElement()) {
                if (x.name() == QLatin1String("v")) {
                    value = x.readElementText(QXmlStreamReader::IncludeChildElements);
                } else if (x.name() == QLatin1String("is")) {
                    while (x.readNextStartElement()) {
                        if (x.name() == QLatin1String("t"))
                            inlineText += x.readElementText(QXmlStreamReader::IncludeChildElements);
                        else if (x.name() == QLatin1String("r"))
                            while (x.readNextStartElement())
                                if (x.name() == QLatin1String("t"))
                                    inlineText += x.readElementText(QXmlStreamReader::IncludeChildElements);
                                else
                                    x.skipCurrentElement();
                        else
                            x.skipCurrentElement();
                    }
                } else {
                    x.skipCurrentElement();
                }
            }
            QString text;
            // "s" names a shared string, "inlineStr" carries its own text, "b" is a boolean shown
            // as TRUE or FALSE, "str" is a formula's string result; any other type, such as
            // numbers or errors, keeps the raw <v> text.
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = value.trimmed().toInt(&ok);
                // A sheet with "s" cells but no shared strings part fails here, because Strings is
                // empty.
                if (!ok || i < 0 || i >= strings.size()) {
                    error = QStringLiteral("a cell names a shared string that does not exist");
                    return false;
                }
                text = strings.at(i);
            } else if (type == QLatin1String("inlineStr")) {
                text = Unescape(inlineText);
            } else if (type == QLatin1String("b")) {
                text =
                    value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QLatin1String("str")) {
                text = Unescape(value);
            } else {
                text = value;
            }
            // Empty cells are neither stored nor counted.
            if (text.isEmpty()) continue;
            // Cells past kMaxXlsColumns are dropped without an error.
            if (col >= kMaxXlsColumns) continue; // beyond any column the program has
            if (text.size() > kMaxCellChars) text.truncate(kMaxCellChars);
            // Only stored, non-empty cells count toward kMaxSheetCells.
            if (++cells > kMaxSheetCells) {
                error = QStringLiteral("the sheet has more than %1 cells").arg(kMaxSheetCells);
                return false;
            }
            if (size_t(r) >= sheet.Rows.size()) {
                // Before growing Rows, rows times the current width (at least 1) must stay within
                // four times kMaxSheetCells, so one cell far down cannot make a huge empty table.
                if (qint64(r) * std::max(sheet.Cols, 1) > kMaxSheetCells * 4) {
                    error = QStringLiteral("the sheet is larger than %1 cells").arg(kMaxSheetCells);
                    return false;
                }
                sheet.Rows.resize(size_t(r) + 1);
            }
            QStringList& cellsOfRow = sheet.Rows[size_t(r)];
            while (cellsOfRow.size() <= col)
                cellsOfRow << QString();
            cellsOfRow[col] = text;
            // Cols is the width of the widest row stored so far.
            sheet.Cols = std::max(sheet.Cols, col + 1);
        }
    }
    if (x.hasError()) {
        error = QStringLiteral("the worksheet is damaged (%1)").arg(x.errorString());
        return false;
    }
    return true;
}

} // namespace

// Finds the sheet to read in the workbook part, resolves its path and that of the shared strings
// through the workbook's relationships, reads the shared strings, then reads the worksheet into a
// table.
bool ReadXlsx(const QString& fileName, TSheetTable& sheet, QString* error) {
    const QFileInfo info(fileName);
    // Failure's text is discarded here; the comma operator returns false.
    if (!info.isFile()) return Failure(fileName, QStringLiteral("no such file"), error), false;
    if (info.size() > kMaxWorkbookBytes)
        return Failure(fileName, QStringLiteral("the file is larger than %1 bytes").arg(kMaxWorkbookBytes),
                       error),
               false;
    TZip zip(fileName);
    if (!zip.IsOpen()) return Failure(fileName, QStringLiteral("not an Excel workbook"), error), false;
    QString why;
    QByteArray workbook;
    // A missing workbook part leaves why empty and is reported as "not an Excel workbook".
    if (!zip.Read(QStringLiteral("xl/workbook.xml"), workbook, why))
        return Failure(fileName, why.isEmpty() ? QStringLiteral("not an Excel workbook") : why, error), false;

    // The sheet "Captions", else the first sheet.
    QString sheetId;
    {
        QXmlStreamReader x(workbook);
        QString firstId;
        // The scan stops at the first sheet named SheetName(); firstId keeps the first sheet's id
        // as the fallback.
        while (!x.atEnd() && sheetId.isEmpty()) {
            if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("sheet"))
                continue;
            // The sheet's relationship id is the namespaced "r:id", which matches a Relationship's
            // plain "Id".
            const QString id = AttributeNamed(x.attributes(), QLatin1String("id"), true);
            if (firstId.isEmpty()) firstId = id;
            if (AttributeNamed(x.attributes(), QLatin1String("name"), false) == SheetName()) sheetId = id;
        }
        if (x.hasError())
            return Failure(fileName, QStringLiteral("the workbook part is damaged (%1)").arg(x.errorString()),
                           error),
                   false;
        if (sheetId.isEmpty()) sheetId = firstId;
    }
    // Empty when the workbook lists no sheet or its sheets carry no relationship id.
    if (sheetId.isEmpty())
        return Failure(fileName, QStringLiteral("the workbook has no worksheet"), error), false;

    QString sheetPath;
    // Used when the relationships name no shared strings part.
    QString stringsPath = QStringLiteral("xl/sharedStrings.xml");
    QByteArray rels;
    // A missing relationships part is not an error: both default paths are kept.
    if (zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels"), rels, why)) {
        QXmlStreamReader x(rels);
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("Relationship"))
                continue;
            const QXmlStreamAttributes a = x.attributes();
            // The workbook part sits in "xl", so its relationship targets are resolved from there.
            const QString target =
                ResolveTarget(QStringLiteral("xl"), AttributeNamed(a, QLatin1String("Target"), false));
            if (AttributeNamed(a, QLatin1String("Id"), false) == sheetId) sheetPath = target;
            if (AttributeNamed(a, QLatin1String("Type"), false).endsWith(QLatin1String("/sharedStrings")))
                stringsPath = target;
        }
    }
    // A relationships part that exists but cannot be read fails the whole read.
    if (!why.isEmpty()) return Failure(fileName, why, error), false;
    // Used when no relationship has the chosen sheet's id.
    if (sheetPath.isEmpty()) sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");

    QStringList strings;
    QByteArray xml;
    // The shared strings are optional: when missing, Strings stays empty; when unreadable or
    // damaged, the read fails.
    if (zip.Read(stringsPath, xml, why)) {
        if (!ReadSharedStrings(xml, strings, why)) return Failure(fileName, why, error), false;
    } else if (!why.isEmpty()) {
        return Failure(fileName, why, error), false;
    }
    // Xml is reused, which is possible because Read clears Data before filling it.
    if (!zip.Read(sheetPath, xml, why))
        return Failure(fileName, why.isEmpty() ? QStringLiteral("the worksheet is missing") : why, error),
               false;
    // The table is read into a local and moved into Sheet only on success, so Sheet keeps its old
    // contents after any failure.
    TSheetTable read;
    if (!ReadSheet(xml, strings, read, why)) return Failure(fileName, why, error), false;
    sheet = std::move(read);
    return true;
}

// Builds the table from the script, writes it with libxlsxwriter to a temporary file beside
// FileName, and renames that file over FileName only when the workbook closed without error.
bool WriteXlsx(const CaptionScript& script, const QString& fileName, QString* error) {
    const TSheetTable sheet = TableOfScript(script);
    const auto fail = [&](const QString& why) {
        LogFileAdd(QStringLiteral("WriteXlsx"), fileName + QStringLiteral(": ") + why);
        if (error) *error = QStringLiteral("Unable to write \"%1\": %2").arg(fileName, why);
        return false;
    };
    // 16384 is the column limit checked in ParseReference as well.
    if (sheet.Rows.size() > size_t(kMaxXlsxRows) || sheet.Cols > 16384)
        return fail(QStringLiteral("the script has more rows or columns than a workbook holds"));
    // Written beside the target and moved over it only when complete.
    QString temporary;
    {
        // The same folder keeps the rename on one file system; QTemporaryFile fills the XXXXXX
        // with a unique name.
        QTemporaryFile file(QFileInfo(fileName).absolutePath() + QStringLiteral("/.lumivanta-XXXXXX.xlsx"));
        // The file must survive the end of this block, where QTemporaryFile closes it, so that
        // libxlsxwriter can write to its name.
        file.setAutoRemove(false);
        if (!file.open()) return fail(file.errorString());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                            QFileDevice::ReadOther);
        temporary = file.fileName();
    }
    // Removes the temporary file on every failing return; it is cleared after a successful rename,
    // so the guard then does nothing.
    const auto removeTemporary = qScopeGuard([&temporary] {
        if (!temporary.isEmpty()) QFile::remove(temporary);
    });
    lxw_workbook* workbook = workbook_new(QFile::encodeName(temporary).constData());
    if (!workbook) return fail(QStringLiteral("the workbook cannot be created"));
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, SheetName().toUtf8().constData());
    // A missing worksheet is treated as an allocation failure: the loop is skipped, but
    // workbook_close still runs and frees the workbook.
    lxw_error status = worksheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    // Both loops stop at the first write error.
    for (size_t r = 0; r < sheet.Rows.size() && status == LXW_NO_ERROR; ++r) {
        const QStringList& row = sheet.Rows[r];
        for (int c = 0; c < row.size() && status == LXW_NO_ERROR; ++c) {
            QString text = row.at(c);
            text.remove(QChar(0)); // cannot be carried by the format's XML
            if (text.isEmpty()) continue;
            if (text.size() > kMaxCellChars) text.truncate(kMaxCellChars);
            // A null format writes the cell with the default format.
            status = worksheet_write_string(worksheet, lxw_row_t(r), lxw_col_t(c), text.toUtf8().constData(),
                                            nullptr);
        }
    }
    // The close is always called, because it writes the file and frees the workbook; its error
    // counts only when no earlier error was recorded.
    const lxw_error closed = workbook_close(workbook);
    if (status == LXW_NO_ERROR) status = closed;
    if (status != LXW_NO_ERROR) return fail(QString::fromUtf8(lxw_strerror(status)));
#ifdef Q_OS_WIN
    // There, rename fails when the target exists, so the old file is removed first.
    QFile::remove(fileName); // rename does not replace there
#endif
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(fileName).constData()) != 0)
        return fail(QStringLiteral("the file cannot be replaced"));
    temporary.clear();
    return true;
}

} // namespace ScriptSpreadsheet
