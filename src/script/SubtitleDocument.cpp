/*
 * Names the script an import produces and the file an export proposes, imports a subtitle file
 * into the open document, and runs the command-line conversions. An import reads the file whole
 * and parses it into a scratch CaptionScript as wide as the document's script. Only when that
 * table was replaced does it record an undo point, hand the table to the script and rename the
 * document to the ".lvc" name. ConvertSubtitleFile runs the same import, or TScriptDocument's
 * load, on a private document, then writes a subtitle file or saves a script.
 */
#include "script/SubtitleDocument.h"

#include "script/CaptionScript.h"
#include "script/ScriptDocument.h"
#include "support/Log.h"

#include <QFileInfo>

// Replaces the last suffix and its dot, or appends when there is none: "film.srt" with ".lvc"
// gives "film.lvc", and "film" gives "film.lvc".
static QString WithSuffix(const QString& fileName, const QString& suffix) {
    const QFileInfo info(fileName);
    const QString old = info.suffix();
    const QString stem = old.isEmpty() ? fileName : fileName.left(fileName.size() - old.size() - 1);
    return stem + suffix;
}

QString SubtitleScriptName(const QString& fileName) {
    return WithSuffix(fileName, QStringLiteral(".lvc"));
}

QString SubtitleExportName(const QString& currentScriptName) {
    return currentScriptName.isEmpty() ? QString() : WithSuffix(currentScriptName, QStringLiteral(".srt"));
}

bool ImportSubtitleFile(TScriptDocument& document, const QString& fileName,
                        SubtitleFile::TImportResult* result, QString* error) {
    LogFileAdd(QStringLiteral("SubtitleWorkshop1Click"), fileName);
    QString text;
    // A read failure returns before the script is touched.
    if (!SubtitleFile::ReadSubtitleText(fileName, text, error)) {
        if (error) LogFileAdd(QStringLiteral("SubtitleWorkshop1Click"), *error);
        return false;
    }
    CaptionScript& script = document.Script();
    // The new table is built apart, as wide as the script, and handed over whole.
    CaptionScript scratch;
    // The column count is set first so that the table handed over keeps the script's width.
    scratch.SetColCount(script.ColCount());
    const SubtitleFile::TImportResult r =
        SubtitleFile::Import(scratch, text, SubtitleFile::FormatOf(fileName, text));
    if (result) *result = r;
    if (!r.TableReplaced) {
        // Not a subtitle file at all (no WEBVTT header): the script stays as it was.
        if (error) *error = QStringLiteral("\"%1\": %2").arg(fileName, r.Error);
        ApplicationEvents1Exception(QStringLiteral("\"%1\": %2").arg(fileName, r.Error));
        return false;
    }
    // The script before the import stays one undo away.
    script.SetChanged(true);
    script.AddToUndo();
    // Read before TakeTable, because the scratch table is handed over by that call.
    const int current = scratch.CurrentRow();
    script.TakeTable(scratch);
    script.SetCurrentRow(current);
    const QString name = SubtitleScriptName(fileName);
    document.SetCurrentScriptName(name);
    document.SetSaveFileName(name);
    if (!r.Complete) {
        // Reading stopped at a bad line; the rows read before it stay.
        ApplicationEvents1Exception(QStringLiteral("\"%1\": %2").arg(fileName, r.Error));
        if (error) *error = QStringLiteral("\"%1\": %2").arg(fileName, r.Error);
    }
    return true;
}

// Returns 0 when Out was written, 2 when In could not be read and 3 when Out could not be written.
int ConvertSubtitleFile(const QString& in, const QString& out, QString* errorMessage) {
    CaptionScript script;
    QStringList noReopenList; // a conversion leaves the user's recent files alone
    TScriptDocument document(script, noReopenList);
    QString error;
    if (SubtitleFile::IsSubtitleFileName(in)) {
        SubtitleFile::TImportResult result;
        // A conversion also fails on an import that stopped at a bad line, although the import
        // itself succeeded.
        if (!QFileInfo(in).isFile() || !ImportSubtitleFile(document, in, &result, &error) ||
            !result.Complete) {
            if (errorMessage)
                *errorMessage = error.isEmpty() ? TScriptDocument::UnableToOpenMessage(in) : error;
            return 2;
        }
    } else if (!QFileInfo(in).isFile() || !document.LoadFromFile(in, {}, &error)) {
        if (errorMessage) *errorMessage = error.isEmpty() ? TScriptDocument::UnableToOpenMessage(in) : error;
        return 2;
    }
    // The format of Out, not of In, decides between writing subtitles and saving a script.
    const bool saved = SubtitleFile::IsSubtitleFileName(out)
                           ? SubtitleFile::WriteSubtitleFile(script, out, &error)
                           : document.SaveToFile(out, &error);
    if (!saved) {
        if (errorMessage) *errorMessage = error;
        return 3;
    }
    return 0;
}
