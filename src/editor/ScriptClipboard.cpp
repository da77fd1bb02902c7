/*
 * Moves caption lines between the script and CRLF-terminated text, passing the text through the
 * 8-bit code page so that only what it can represent is kept. Row ranges are clamped to 1 .. last
 * row, so the column-name row is never copied, removed or pasted before.
 */
#include "editor/ScriptClipboard.h"

#include "script/CaptionScript.h"
#include "support/Cp1252.h"

#include <algorithm>

namespace ScriptClipboard {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// What survives the 8-bit code page.
QString ThroughCodePage(QStringView text) {
    return Cp1252::Decode(Cp1252::Encode(text));
}
} // namespace

QString CopyText(const CaptionScript& script, int top, int bottom) {
    top = std::max(top, 1);
    bottom = std::min(bottom, script.RowCount() - 1);
    QString text;
    for (int row = top; row <= bottom; ++row) {
        text += script.Cell(CaptionScript::ColCaption, row);
        text += kCrLf;
    }
    return ThroughCodePage(text);
}

void RemoveLines(CaptionScript& script, int top, int bottom) {
    top = std::max(top, 1);
    bottom = std::min(bottom, script.RowCount() - 1);
    if (bottom < top) return;
    script.DeleteRows(top, bottom - top + 1);
    // When no line remains, one row is appended.
    if (script.LineCount() == 0) script.AddARow();
}

int LineCount(const QString& text) {
    // Only CRLF-terminated lines count: "a\r\nb" gives 1, so the final "b" is never pasted.
    return static_cast<int>(text.count(kCrLf));
}

int PasteLines(CaptionScript& script, int row, const QString& text) {
    const int n = LineCount(text);
    if (n == 0) return 0;
    row = std::clamp(row, 1, std::max(script.RowCount(), 1));
    script.InsertRows(row, n);
    const QString decoded = ThroughCodePage(text);
    qsizetype from = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype at = decoded.indexOf(kCrLf, from);
        const int r = row + i;
        script.SetCell(CaptionScript::ColCaption, r, decoded.mid(from, at - from));
        for (int col : {CaptionScript::ColJustification, CaptionScript::ColBright, CaptionScript::ColSpeed}) {
            QString value;
            // Rows 1 and 2 take the defaults (first justification, brightness 100, speed 35); each
            // later row copies the row above, so a pasted block inherits the settings before it.
            if (r <= 2)
                value = col == CaptionScript::ColJustification ? CaptionScript::Justifications().first()
                        : col == CaptionScript::ColBright      ? QStringLiteral("100")
                                                               : QStringLiteral("35");
            else
                value = script.Cell(col, r - 1);
            script.SetCell(col, r, value);
        }
        // Skips the two CRLF characters.
        from = at + 2;
    }
    return n;
}

} // namespace ScriptClipboard
