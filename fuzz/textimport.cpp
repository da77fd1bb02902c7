// Text files as File > Import > Text reads them, into the Caption column and into a language
// column: no fault, and every imported cell is clean (no character below 32).
#include "FuzzCheck.h"

#include "script/CaptionScript.h"
#include "script/ScriptText.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = ScriptText::DecodeLines(bytes);
    CaptionScript captions;
    ScriptText::ImportToCaptions(captions, lines);
    CaptionScript language;
    language.AddLanguageColumn(QStringLiteral("French"));
    ScriptText::ImportToColumn(language, CaptionScript::ColCaption + 1, lines);
    for (const CaptionScript* s : {&captions, &language})
        for (int row = 1; row < s->RowCount(); ++row)
            for (const QChar c : s->Cell(CaptionScript::ColCaption + (s == &language ? 1 : 0), row))
                FUZZ_CHECK(c.unicode() >= 32);
    ScriptText::ExportCaptions(captions);
    return 0;
}
