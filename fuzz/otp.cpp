// The .otp output configuration reader: any bytes give a tree, and once read, a tree written and
// read again is the same tree (the writer and reader agree on everything the reader produces).
#include "FuzzCheck.h"

#include "outputs/OutputConfig.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TOutputConfig first = ReadOutputConfig(bytes);
    const QByteArray written = WriteOutputConfig(first);
    const TOutputConfig second = ReadOutputConfig(written);
    FUZZ_CHECK(second == first);
    FUZZ_CHECK(WriteOutputConfig(second) == written);
    return 0;
}
