/*
 * Reads plain text caption files and writes the Caption column back to one. The bytes are decoded
 * by their byte order mark (UTF-8, UTF-16), else as Windows-1252, and split into lines. Each line
 * is cleaned and then either replaces all script lines (ImportToCaptions) or fills one column
 * (ImportToColumn). Export writes the Caption cells of rows 1 on through QSaveFile, so the target
 * is replaced only after a complete write.
 */
#include "script/ScriptText.h"

#include "outputs/Dispatcher.h"
#include "script/CaptionScript.h"
#include "support/Cp1252.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace ScriptText {

namespace {

QString DecodeText(const QByteArray& bytes) {
    // Compares the leading bytes with the mark; an array shorter than the mark never matches.
    const auto starts = [&bytes](std::initializer_list<unsigned char> bom) {
        if (bytes.size() < qsizetype(bom.size())) return false;
        qsizetype i = 0;
        for (unsigned char b : bom)
            if (static_cast<unsigned char>(bytes.at(i++)) != b) return false;
        return true;
    };
    // The three mark bytes are skipped by offset, so they never reach the text.
    if (starts({0xEF, 0xBB, 0xBF})) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
        // The decoder reads the byte order mark and drops it.
        QStringDecoder decoder(QStringDecoder::Utf16);
        return decoder.decode(bytes);
    }
    return Cp1252::Decode(bytes);
}

} // namespace

QStringList DecodeLines(const QByteArray& bytes) {
    const QString text = DecodeText(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // CR LF counts as one break: "a\r\nb\r" gives "a" and "b", but "a\n\nb" gives "a", "" and "b".
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < n) lines << text.mid(start);
    return lines;
}

bool ReadTextFile(const QString& fileName, QStringList& lines) {
    lines.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.read(kMaxTextFileBytes);
    // Complete only when the read raised no error and reached the end: a file longer than
    // kMaxTextFileBytes is not at its end after reading that many bytes.
    const bool complete = file.error() == QFileDevice::NoError && file.atEnd();
    lines = DecodeLines(bytes);
    // A file cut at the bound loses its last, partial line with the rest.
    if (!complete && !lines.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r')) lines.removeLast();
    return complete;
}

QString CleanImportedCell(const QString& text) {
    // Round trip through 8-bit text: RemoveInvalidCharacter works on the encoded bytes, and the
    // text comes back as what those bytes decode to.
    return Cp1252::Decode(RemoveInvalidCharacter(Cp1252::Encode(text)));
}

QString CleanImportedCaption(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    // Drops every character below 32, CR, LF and TAB among them.
    for (QChar c : text)
        if (c.unicode() >= 32) kept += c;
    return CleanImportedCell(kept);
}

void ImportToCaptions(CaptionScript& script, const QStringList& lines) {
    std::vector<QStringList> rows;
    rows.reserve(size_t(lines.size()) + 1);
    QStringList header;
    // The header row is copied from the script's current row 0, at its full width.
    for (int c = 0; c < script.ColCount(); ++c)
        header << script.Cell(c, 0);
    rows.push_back(std::move(header));
    int number = 0;
    for (const QString& line : lines) {
        // Each new row has only the fixed columns; ReplaceAll keeps the script's width, so
        // language columns remain, empty.
        QStringList row(CaptionScript::kFixedColumns);
        row[CaptionScript::ColLine] = QString::number(++number);
        row[CaptionScript::ColJustification] = QStringLiteral("Left");
        row[CaptionScript::ColBright] = QStringLiteral("100");
        row[CaptionScript::ColSpeed] = QStringLiteral("35");
        row[CaptionScript::ColCaption] = CleanImportedCaption(line);
        rows.push_back(std::move(row));
    }
    script.ReplaceAll(std::move(rows), std::max(script.ColCount(), int(CaptionScript::kFixedColumns)));
    script.SetCurrentCell(script.CurrentCol(), 1);
}

void ImportToColumn(CaptionScript& script, int col, const QStringList& lines) {
    // Bounded by both: three text lines into a script of ten rows fill rows 1 to 3; twenty lines
    // into five rows fill rows 1 to 4.
    const int last = std::min<qsizetype>(lines.size(), script.RowCount() - 1);
    for (int k = 1; k <= last; ++k)
        script.SetCell(col, k, CleanImportedCaption(lines.at(k - 1)));
}

int ImportTargetColumn(const CaptionScript& script, const QString& choice) {
    int target = -1;
    // No break, so the last matching header wins; the search starts at the Caption column, so the
    // columns before it are never a target.
    for (int c = CaptionScript::ColCaption; c < script.ColCount(); ++c)
        if (script.Cell(c, 0) == choice) target = c;
    return target;
}

QString NewColumnEntry() {
    return QStringLiteral("New column");
}

QStringList ImportColumnChoices(const CaptionScript& script) {
    QStringList list;
    for (int c = CaptionScript::ColCaption; c < script.ColCount(); ++c)
        list << script.Cell(c, 0);
    list << NewColumnEntry();
    return list;
}

QByteArray ExportCaptions(const CaptionScript& script) {
    QByteArray out;
    // Starts at 1: the header row is not exported.
    for (int row = 1; row < script.RowCount(); ++row) {
        Cp1252::EncodeAppend(script.Cell(CaptionScript::ColCaption, row), out);
        out += "\r\n";
    }
    return out;
}

bool WriteTextFile(const CaptionScript& script, const QString& fileName, QString* error) {
    QSaveFile file(fileName);
    const QByteArray bytes = ExportCaptions(script);
    // A failed open, a short write or a failed commit all end here.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = QStringLiteral("Unable to write \"%1\": %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

} // namespace ScriptText
