// The short texts peers send back: show-sync datagrams from the main station, the signs'
// enquiry answers and the "GI" replies of the UDP display query. Whatever arrives, the row a
// sync datagram selects lies in the script, and every value read stays in its bounds.
#include "FuzzCheck.h"

#include "outputs/OutputConfig.h"
#include "show/ShowSync.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int rowCount = data[0] * 256 + data[1];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    if (const std::optional<int> row = ShowSync::ParseSyncDatagram(bytes, rowCount)) FUZZ_CHECK(*row >= 0 && *row < rowCount);

    for (const char letter : {'W', 'H', 'S', 'B', 'T'}) FUZZ_CHECK(GetEnquiryValue(bytes, letter) >= -1);
    const QString version = GetEnquiryVersion(bytes);
    FUZZ_CHECK(version.size() <= 10);
    for (const QChar c : version) FUZZ_CHECK(c.isDigit() || c == u'.');
    const TGiReply gi = ReadGiReply(bytes);
    FUZZ_CHECK(std::abs(gi.Width) <= 9999 && std::abs(gi.Height) <= 9999);
    return 0;
}
