#pragma once
// The caption script as the sign rendering reads it: the edit-mode preview's lines and the
// widest caption.

#include "render/SignFonts.h"
#include "render/SignMimic.h"

class CaptionScript;

// Row -> preview line of Script: comment and automatic-run marker lines are skipped, the
// Caption and Justification cells are drawn. Script must outlive the returned function.
TSignPreviewSource ScriptPreviewSource(const CaptionScript& script);

// The widest Caption of the script's lines (rows 1 .. RowCount - 1) measured in FontName.
QByteArray GetWidestCaption(const TSignFonts& fonts, const CaptionScript& script, const QString& fontName);
