// The USB DMX interface's serial stream: the frames decoded must not depend on how the stream
// was cut into reads (all at once, byte by byte, or in the pieces the input picks).
#include "FuzzCheck.h"

#include "cues/UsbDmxCodec.h"

#include <cstdint>

namespace {
QList<UsbDmx::TDmxFrame> Decode(const QByteArray& stream, qsizetype piece) {
    UsbDmx::TUsbDmxDecoder decoder;
    QList<UsbDmx::TDmxFrame> frames;
    for (qsizetype at = 0; at < stream.size(); at += piece) frames << decoder.Feed(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
    return frames;
}

bool Same(const QList<UsbDmx::TDmxFrame>& a, const QList<UsbDmx::TDmxFrame>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].Count != b[i].Count || a[i].Channels != b[i].Channels) return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const qsizetype piece = 1 + data[0] % 97;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const auto whole = Decode(stream, std::max<qsizetype>(stream.size(), 1));
    for (const auto& f : whole) FUZZ_CHECK(f.Count >= 0 && f.Count <= UsbDmx::kChannels);
    FUZZ_CHECK(Same(Decode(stream, 1), whole));
    FUZZ_CHECK(Same(Decode(stream, piece), whole));
    return 0;
}
