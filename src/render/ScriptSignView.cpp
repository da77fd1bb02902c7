/*
 * Adapts a CaptionScript to the sign rendering: a per-row preview source and the widest caption
 * over the script's lines.
 */
#include "render/ScriptSignView.h"

#include "script/CaptionScript.h"

TSignPreviewSource ScriptPreviewSource(const CaptionScript& script) {
    // The script is captured by reference, not copied.
    return [&script](int row) {
        TSignPreviewLine line;
        line.Skip = script.IsComment(row) || script.IsAutoStart(row) || script.IsAutoStop(row);
        line.Caption = script.Cell(CaptionScript::ColCaption, row);
        line.Justification = script.Cell(CaptionScript::ColJustification, row);
        return line;
    };
}

QByteArray GetWidestCaption(const TSignFonts& fonts, const CaptionScript& script, const QString& fontName) {
    QStringList captions;
    // Row 0 is left out of the measurement.
    for (int row = 1; row < script.RowCount(); ++row)
        captions << script.Cell(CaptionScript::ColCaption, row);
    return fonts.GetWidestCaption(captions, fontName);
}
