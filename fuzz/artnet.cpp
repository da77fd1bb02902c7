// Art-Net datagrams as the lighting-desk input reads them: classification and the DMX channels
// never read past the datagram, whatever its length field claims.
#include "FuzzCheck.h"

#include "cues/ArtNetCodec.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView datagram(reinterpret_cast<const char*>(data),
                                  qsizetype(std::min<std::size_t>(size, ArtNet::kMaxDatagram)));
    const ArtNet::TPacket p = ArtNet::ParsePacket(datagram);
    if (p.Kind == ArtNet::TPacketKind::TooShort) FUZZ_CHECK(datagram.size() < 14);
    if (p.Kind == ArtNet::TPacketKind::Dmx) {
        const ArtNet::TChannels channels = ArtNet::DmxChannels(datagram);
        // Channels come from bytes 18.. and read as 0 beyond the datagram.
        for (int i = 0; i < int(channels.size()); ++i) {
            const qsizetype at = 18 + i;
            FUZZ_CHECK(channels[size_t(i)] == (at < datagram.size() ? quint8(datagram[at]) : 0));
        }
    }
    return 0;
}
