// Excel 97-2003 workbooks. The writer lays out the BIFF8 records itself and puts them into an
// OLE2 compound file through libgsf; the reader is FreeXL.
//
// The workbook written is the smallest that spreadsheet programs accept: the globals (code
// page, window, four fonts, the fifteen style formats and one cell format, the Normal style, the
// one sheet "Captions" and the shared string table) and the sheet (dimensions, one LABELSST
// record per non-empty cell, window). Strings are written as UTF-16 where a character needs
// it, else as 8-bit Latin-1, as the format prescribes.
#include "script/ScriptSpreadsheet.h"

#include "script/CaptionScript.h"
#include "support/Log.h"

#include <QDataStream>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QScopeGuard>

#include <freexl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <mutex>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace ScriptSpreadsheet {

namespace {

void InitGsf() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Record data beyond this goes into CONTINUE records.
constexpr int kMaxRecordData = 8224;

enum : quint16 {
    RecBof = 0x0809,
    RecEof = 0x000A,
    RecCodePage = 0x0042,
    RecWindow1 = 0x003D,
    RecFont = 0x0031,
    RecXf = 0x00E0,
    RecStyle = 0x0293,
    RecBoundSheet = 0x0085,
    RecSst = 0x00FC,
    RecContinue = 0x003C,
    RecDimensions = 0x0200,
    RecLabelSst = 0x00FD,
    RecWindow2 = 0x023E,
};

class TRecordWriter {
public:
    QByteArray Bytes;

    void U8(QByteArray& b, quint8 v) { b += char(v); }
    void U16(QByteArray& b, quint16 v) {
        b += char(v & 0xFF);
        b += char(v >> 8);
    }
    void U32(QByteArray& b, quint32 v) {
        U16(b, quint16(v & 0xFFFF));
        U16(b, quint16(v >> 16));
    }
    void Record(quint16 type, const QByteArray& data) {
        U16(Bytes, type);
        U16(Bytes, quint16(data.size()));
        Bytes += data;
    }
    void Bof(quint16 kind) {
        QByteArray d;
        U16(d, 0x0600); // BIFF8
        U16(d, kind);   // 0x0005 workbook globals, 0x0010 worksheet
        U16(d, 0x0DBB); // build
        U16(d, 0x07CC); // year
        U32(d, 0);      // file history
        U32(d, 0x06);   // lowest version that reads it
        Record(RecBof, d);
    }
};

bool NeedsWideChars(const QString& s) {
    for (QChar c : s)
        if (c.unicode() > 0xFF) return true;
    return false;
}

void AppendChars(QByteArray& out, QStringView s, bool wide) {
    for (QChar c : s) {
        out += char(c.unicode() & 0xFF);
        if (wide) out += char(c.unicode() >> 8);
    }
}

// The shared string table with its CONTINUE records. A string's header (length and flags)
// never straddles two records; its characters may, the continuation then starting with a
// flags byte of its own. A UTF-16 character, and a surrogate pair, is never split.
void WriteSst(TRecordWriter& w, const QStringList& strings, quint32 total) {
    std::vector<QByteArray> records(1);
    w.U32(records[0], total);
    w.U32(records[0], quint32(strings.size()));
    const auto room = [&records] { return kMaxRecordData - int(records.back().size()); };
    for (const QString& s : strings) {
        const bool wide = NeedsWideChars(s);
        const int charBytes = wide ? 2 : 1;
        if (room() < 3 + charBytes) records.emplace_back();
        w.U16(records.back(), quint16(s.size()));
        w.U8(records.back(), wide ? 0x01 : 0x00);
        qsizetype done = 0;
        while (done < s.size()) {
            qsizetype fit = room() / charBytes;
            if (fit <= 0) {
                records.emplace_back();
                w.U8(records.back(), wide ? 0x01 : 0x00);
                continue;
            }
            fit = std::min(fit, s.size() - done);
            // A character outside the basic plane stays whole in one record.
            if (fit > 1 && done + fit < s.size() && s.at(done + fit - 1).isHighSurrogate()) --fit;
            AppendChars(records.back(), QStringView(s).mid(done, fit), wide);
            done += fit;
        }
    }
    w.Record(RecSst, records[0]);
    for (size_t i = 1; i < records.size(); ++i)
        w.Record(RecContinue, records[i]);
}

QByteArray BuildWorkbookStream(const TSheetTable& sheet) {
    TRecordWriter w;
    // Shared strings, in order of first use.
    QStringList strings;
    QHash<QString, quint32> index;
    quint32 total = 0;
    for (const QStringList& row : sheet.Rows)
        for (const QString& cell : row) {
            if (cell.isEmpty()) continue;
            ++total;
            if (!index.contains(cell)) {
                index.insert(cell, quint32(strings.size()));
                strings << cell;
            }
        }

    w.Bof(0x0005);
    {
        QByteArray d;
        w.U16(d, 1200); // UTF-16
        w.Record(RecCodePage, d);
    }
    {
        QByteArray d;
        w.U16(d, 0);
        w.U16(d, 0);
        w.U16(d, 0x4000);
        w.U16(d, 0x2000);
        w.U16(d, 0x0038); // horizontal and vertical scroll bars, sheet tabs
        w.U16(d, 0);      // active sheet
        w.U16(d, 0);      // first visible tab
        w.U16(d, 1);      // selected tabs
        w.U16(d, 0x0258); // tab bar width ratio
        w.Record(RecWindow1, d);
    }
    for (int i = 0; i < 4; ++i) {
        QByteArray d;
        w.U16(d, 200);    // 10 points
        w.U16(d, 0);      // no attributes
        w.U16(d, 0x7FFF); // automatic colour
        w.U16(d, 400);    // normal weight
        w.U16(d, 0);      // no super/subscript
        w.U8(d, 0);       // no underline
        w.U8(d, 0);       // family
        w.U8(d, 0);       // character set
        w.U8(d, 0);
        const QByteArray name = "Arial";
        w.U8(d, quint8(name.size()));
        w.U8(d, 0); // 8-bit characters
        d += name;
        w.Record(RecFont, d);
    }
    // Fifteen style formats, then the cell format (index 15) every cell uses.
    for (int i = 0; i < 16; ++i) {
        const bool style = i < 15;
        QByteArray d;
        w.U16(d, 0);                       // font
        w.U16(d, 0);                       // number format: General
        w.U16(d, style ? 0xFFF5 : 0x0001); // locked; style formats: style, no parent
        w.U8(d, 0x20);                     // bottom aligned
        w.U8(d, 0);                        // no rotation
        w.U8(d, 0);                        // no indent
        w.U8(d, style ? 0x00 : 0xF8);      // attributes the cell format sets itself
        w.U32(d, 0);                       // no borders
        w.U32(d, 0);                       // border colours
        w.U16(d, 0x20C0);                  // pattern colours: automatic
        w.Record(RecXf, d);
    }
    {
        QByteArray d;
        w.U16(d, 0x8000); // built-in style on format 0
        w.U8(d, 0);       // Normal
        w.U8(d, 0xFF);
        w.Record(RecStyle, d);
    }
    const qsizetype boundSheetAt = w.Bytes.size();
    {
        QByteArray d;
        w.U32(d, 0); // the sheet's offset, filled in below
        w.U8(d, 0);  // visible
        w.U8(d, 0);  // worksheet
        const QString name = SheetName();
        w.U8(d, quint8(name.size()));
        w.U8(d, 0);
        d += name.toLatin1();
        w.Record(RecBoundSheet, d);
    }
    WriteSst(w, strings, total);
    w.Record(RecEof, {});

    const quint32 sheetAt = quint32(w.Bytes.size());
    for (int i = 0; i < 4; ++i)
        w.Bytes[boundSheetAt + 4 + i] = char((sheetAt >> (8 * i)) & 0xFF);

    w.Bof(0x0010);
    {
        QByteArray d;
        w.U32(d, 0);
        w.U32(d, quint32(sheet.Rows.size()));
        w.U16(d, 0);
        w.U16(d, quint16(sheet.Cols));
        w.U16(d, 0);
        w.Record(RecDimensions, d);
    }
    for (size_t r = 0; r < sheet.Rows.size(); ++r) {
        const QStringList& row = sheet.Rows[r];
        for (int c = 0; c < row.size(); ++c) {
            if (row.at(c).isEmpty()) continue;
            QByteArray d;
            w.U16(d, quint16(r));
            w.U16(d, quint16(c));
            w.U16(d, 15);
            w.U32(d, index.value(row.at(c)));
            w.Record(RecLabelSst, d);
        }
    }
    {
        QByteArray d;
        w.U16(d, 0x06B6); // gridlines, headers, zeros, outline symbols, first sheet selected
        w.U16(d, 0);
        w.U16(d, 0);
        w.U32(d, 0x40); // automatic gridline colour
        w.U16(d, 0);
        w.U16(d, 0);
        w.U32(d, 0);
        w.Record(RecWindow2, d);
    }
    w.Record(RecEof, {});
    return w.Bytes;
}

QString CellText(const FreeXL_CellValue& cell) {
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return QString::number(cell.value.double_value, 'g', 15);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default:
        return {};
    }
}

} // namespace

bool BuildXls(const TSheetTable& sheet, QByteArray& workbook, QString* error) {
    if (sheet.Rows.size() > size_t(kMaxXlsRows) || sheet.Cols > kMaxXlsColumns) {
        if (error)
            *error = QStringLiteral("The script has %1 rows and %2 columns; an Excel 97-2003 spreadsheet "
                                    "holds at most %3 rows and %4 columns.")
                         .arg(sheet.Rows.size())
                         .arg(sheet.Cols)
                         .arg(kMaxXlsRows)
                         .arg(kMaxXlsColumns);
        return false;
    }
    TSheetTable cut;
    const TSheetTable* source = &sheet;
    for (const QStringList& row : sheet.Rows)
        for (const QString& cell : row)
            if (cell.size() > kMaxCellChars) source = nullptr;
    if (!source) {
        cut = sheet;
        for (QStringList& row : cut.Rows)
            for (QString& cell : row)
                if (cell.size() > kMaxCellChars) cell.truncate(kMaxCellChars);
        source = &cut;
        LogFileAdd(QStringLiteral("BuildXls"),
                   QStringLiteral("cells longer than %1 characters cut").arg(kMaxCellChars));
    }
    const QByteArray stream = BuildWorkbookStream(*source);

    InitGsf();
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(memory);
    GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    bool ok = child && gsf_output_write(child, size_t(stream.size()),
                                        reinterpret_cast<const guint8*>(stream.constData()));
    if (child) {
        ok = gsf_output_close(child) && ok;
        g_object_unref(child);
    }
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
    // Closing the container closes the memory it wrote into.
    if (!gsf_output_is_closed(memory)) ok = gsf_output_close(memory) && ok;
    if (ok)
        workbook =
            QByteArray(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
                       qsizetype(gsf_output_size(memory)));
    g_object_unref(memory);
    if (!ok && error) *error = QStringLiteral("The workbook could not be built.");
    return ok;
}

bool WriteXls(const CaptionScript& script, const QString& fileName, QString* error) {
    QByteArray bytes;
    if (!BuildXls(TableOfScript(script), bytes, error)) return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = QStringLiteral("Unable to write \"%1\": %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

namespace {

// What a sheet of the workbook declares: its rows and columns, read from the records before
// FreeXL (which allocates a cell for every row and column declared) is given the file.
bool DeclaredSheetSizesFit(const QString& fileName, QString* reason) {
    InitGsf();
    GError* err = nullptr;
    GsfInput* input = gsf_input_stdio_new(fileName.toLocal8Bit().constData(), &err);
    if (!input) {
        if (err) g_error_free(err);
        *reason = QStringLiteral("the file cannot be opened");
        return false;
    }
    GsfInfile* ole = gsf_infile_msole_new(input, &err);
    g_object_unref(input);
    if (!ole) {
        if (err) g_error_free(err);
        *reason = QStringLiteral("not an Excel 97-2003 workbook");
        return false;
    }
    GsfInput* stream = gsf_infile_child_by_name(ole, "Workbook");
    if (!stream) stream = gsf_infile_child_by_name(ole, "Book");
    g_object_unref(ole);
    if (!stream) {
        *reason = QStringLiteral("not an Excel 97-2003 workbook");
        return false;
    }
    bool fits = true;
    guint8 header[4];
    guint8 data[16];
    while (gsf_input_remaining(stream) >= 4 && gsf_input_read(stream, 4, header)) {
        const quint16 type = quint16(header[0] | (header[1] << 8));
        const quint16 size = quint16(header[2] | (header[3] << 8));
        if (type == RecDimensions && size >= 14 && gsf_input_remaining(stream) >= size) {
            if (!gsf_input_read(stream, 14, data)) break;
            const quint32 rowFirst =
                quint32(data[0] | (data[1] << 8) | (data[2] << 16)) | (quint32(data[3]) << 24);
            const quint32 rowLast =
                quint32(data[4] | (data[5] << 8) | (data[6] << 16)) | (quint32(data[7]) << 24);
            const quint16 colFirst = quint16(data[8] | (data[9] << 8));
            const quint16 colLast = quint16(data[10] | (data[11] << 8));
            const qint64 rows = qint64(rowLast) - qint64(rowFirst);
            const qint64 cols = qint64(colLast) - qint64(colFirst);
            if (rows > kMaxXlsRows || cols > kMaxXlsColumns || rowLast > quint32(kMaxXlsRows) ||
                colLast > kMaxXlsColumns || qint64(rowLast) * colLast > kMaxSheetCells)
                fits = false;
            if (gsf_input_seek(stream, size - 14, G_SEEK_CUR)) break;
        } else if (gsf_input_seek(stream, size, G_SEEK_CUR)) {
            break;
        }
        if (!fits) break;
    }
    g_object_unref(stream);
    if (!fits) *reason = QStringLiteral("the sheet is larger than %1 cells").arg(kMaxSheetCells);
    return fits;
}

} // namespace

namespace {
// FreeXL's part of reading a workbook: false with Why set when it cannot be read.
bool ReadWithFreeXl(const QString& fileName, TSheetTable& read, QString& reason) {
    const auto why = [&reason](const QString& text) {
        reason = text;
        return false;
    };
    const void* handle = nullptr;
    if (freexl_open(fileName.toLocal8Bit().constData(), &handle) != FREEXL_OK) {
        if (handle) freexl_close(handle);
        return why(QStringLiteral("not an Excel 97-2003 workbook"));
    }
    const auto close = qScopeGuard([&handle] { freexl_close(handle); });
    unsigned int sheets = 0;
    // FreeXL lists no sheet at all when it could not read the workbook's globals (among them
    // a shared string spread over more than two records).
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return why(QStringLiteral("the workbook cannot be read"));
    int found = -1;
    for (unsigned int i = 0; i < sheets && found < 0; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) == FREEXL_OK && name &&
            QString::fromUtf8(name) == SheetName())
            found = int(i);
    }
    if (found < 0) return why(QStringLiteral("it has no worksheet \"%1\"").arg(SheetName()));
    if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(found)) != FREEXL_OK)
        return why(QStringLiteral("the worksheet cannot be read"));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
        return why(QStringLiteral("the worksheet cannot be read"));
    if (rows > unsigned(kMaxXlsRows) || cols > kMaxXlsColumns || qint64(rows) * cols > kMaxSheetCells)
        return why(QStringLiteral("the sheet is larger than %1 cells").arg(kMaxSheetCells));
    read.Cols = cols;
    read.Rows.resize(rows);
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList& row = read.Rows[r];
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) continue;
            QString text = CellText(cell);
            if (text.isEmpty()) continue;
            if (text.size() > kMaxCellChars) text.truncate(kMaxCellChars);
            while (row.size() < c)
                row << QString();
            row << text;
        }
    }
    return true;
}

// The child's answer through the pipe: whether it read the workbook, why not, and the table.
QByteArray PackResult(bool ok, const QString& reason, const TSheetTable& table) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << ok << reason << qint32(table.Cols) << qint64(table.Rows.size());
    for (const QStringList& row : table.Rows) out << row;
    return bytes;
}

bool UnpackResult(const QByteArray& bytes, bool& ok, QString& reason, TSheetTable& table) {
    QDataStream in(bytes);
    qint32 cols = 0;
    qint64 rows = 0;
    in >> ok >> reason >> cols >> rows;
    if (in.status() != QDataStream::Ok || rows < 0 || rows > kMaxXlsRows || cols < 0 || cols > kMaxXlsColumns)
        return false;
    table.Cols = cols;
    table.Rows.resize(size_t(rows));
    for (QStringList& row : table.Rows) in >> row;
    return in.status() == QDataStream::Ok;
}

// The most a child may answer: every cell of the largest sheet allowed, at a few characters each,
// with room for long captions. More than this is not a table from a workbook of at most 64 MB.
constexpr qsizetype kMaxAnswerBytes = 512 * 1024 * 1024;
} // namespace

bool ReadXls(const QString& fileName, TSheetTable& sheet, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("Unable to read \"%1\": %2").arg(fileName, why);
        LogFileAdd(QStringLiteral("ReadXls"), fileName + QStringLiteral(": ") + why);
        return false;
    };
    const QFileInfo info(fileName);
    if (!info.isFile()) return fail(QStringLiteral("no such file"));
    if (info.size() > kMaxWorkbookBytes)
        return fail(QStringLiteral("the file is larger than %1 bytes").arg(kMaxWorkbookBytes));
    QString reason;
    if (!DeclaredSheetSizesFit(fileName, &reason)) return fail(reason);

    // FreeXL reads the workbook in a child process: a damaged or hostile workbook that makes
    // it crash ends the child, not the show. The child hands the table back through a pipe.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return fail(QStringLiteral("no pipe to a reader process"));
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return fail(QStringLiteral("no reader process"));
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        TSheetTable table;
        QString reason;
        const bool ok = ReadWithFreeXl(fileName, table, reason);
        const QByteArray answer = PackResult(ok, reason, table);
        const char* p = answer.constData();
        qsizetype left = answer.size();
        while (left > 0) {
            const ssize_t n = ::write(pipeEnds[1], p, size_t(left));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(1);
            p += n;
            left -= n;
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray answer;
    char buffer[64 * 1024];
    bool tooLong = false;
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buffer, n);
        if (answer.size() > kMaxAnswerBytes) {
            tooLong = true;
            ::kill(child, SIGKILL);
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    bool ok = false;
    reason.clear();
    TSheetTable read;
    if (tooLong || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !UnpackResult(answer, ok, reason, read))
        return fail(QStringLiteral("the workbook cannot be read"));
    if (!ok) return fail(reason);
    sheet = std::move(read);
    return true;
}

} // namespace ScriptSpreadsheet
