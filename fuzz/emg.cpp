// Emergency screen files: any bytes give screens, and once read, screens written and read again
// are the same screens.
#include "FuzzCheck.h"

#include "outputs/EmergencyFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (qint64(size) > kMaxEmergencyFileBytes) return 0; // refused before reading
    TEmergencyScreens first;
    ApplyEmergencyLines(ReadEmergencyLines(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size))),
                        first);
    const QByteArray written = WriteEmergencyFile(first);
    TEmergencyScreens second;
    ApplyEmergencyLines(ReadEmergencyLines(written), second);
    FUZZ_CHECK(WriteEmergencyFile(second) == written);
    return 0;
}
