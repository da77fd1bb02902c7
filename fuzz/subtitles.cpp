// SRT and WebVTT files as File > Import reads them: whatever the bytes, the import stays within
// its bounds, and a script it produced exports and imports again without a fault.
#include "FuzzCheck.h"

#include "script/CaptionScript.h"
#include "script/SubtitleFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the format; the rest is the file.
    const SubtitleFile::EFormat format = (data[0] & 1) ? SubtitleFile::EFormat::Vtt : SubtitleFile::EFormat::Srt;
    const QString text = SubtitleFile::DecodeText(
        QByteArrayView(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    CaptionScript script;
    const SubtitleFile::TImportResult r = SubtitleFile::Import(script, text, format);
    FUZZ_CHECK(r.Subtitles >= 0 && r.FailedLine >= 0);
    for (int row = 0; row < script.RowCount(); ++row)
        for (int col = 0; col < script.ColCount(); ++col) FUZZ_CHECK(script.Cell(col, row).size() <= 10000);
    if (!r.TableReplaced) return 0;
    // What the program wrote, it reads.
    const QByteArray exported = SubtitleFile::Export(script, format);
    CaptionScript again;
    const SubtitleFile::TImportResult back = SubtitleFile::Import(again, SubtitleFile::DecodeText(exported), format);
    FUZZ_CHECK(back.TableReplaced && back.Complete);
    return 0;
}
