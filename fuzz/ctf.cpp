// Caption timing files (.ctf): a file is refused or read within its bounds, and rows read are
// written and read back unchanged.
#include "FuzzCheck.h"

#include "media/CaptionTimingList.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CaptionTimingFile::TReadResult r =
        CaptionTimingFile::Read(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!r.Rows) return 0;
    FUZZ_CHECK(r.Rows->size() <= CaptionTimingFile::kMaxRows);
    for (const QStringList& row : *r.Rows) {
        FUZZ_CHECK(row.size() == CaptionTimingFile::kColumns);
        for (const QString& cell : row) FUZZ_CHECK(cell.size() <= CaptionTimingFile::kMaxCellLength);
    }
    const CaptionTimingFile::TReadResult back = CaptionTimingFile::Read(CaptionTimingFile::Write(*r.Rows));
    FUZZ_CHECK(back.Rows && *back.Rows == *r.Rows);
    return 0;
}
