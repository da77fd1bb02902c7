// OSC datagrams as the cue input reads them: whatever arrives, the message stays within its
// bounds, and its kind agrees with the address the datagram starts with.
#include "FuzzCheck.h"

#include "cues/OscCodec.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView datagram(reinterpret_cast<const char*>(data),
                                  qsizetype(std::min<std::size_t>(size, Osc::kMaxDatagram)));
    const Osc::TMessage m = Osc::Parse(datagram);
    // Addresses match whatever the case of their ASCII letters (/LINE, /Cue).
    const QByteArray lower = datagram.toByteArray().toLower();
    FUZZ_CHECK(m.Name.size() <= 255);
    switch (m.Kind) {
    case Osc::TKind::Line:
        FUZZ_CHECK(datagram.size() >= 16 && lower.startsWith("/line"));
        break;
    case Osc::TKind::Key:
        FUZZ_CHECK(datagram.size() >= 16 && lower.startsWith("/key"));
        Osc::KeyFromVirtualKey(m.VirtualKey);
        break;
    case Osc::TKind::Cue:
        FUZZ_CHECK(datagram.size() >= 12 && lower.startsWith("/cue"));
        // Trimmed at both ends (what lies between is the sender's).
        FUZZ_CHECK(m.Name.isEmpty() || (m.Name.front().unicode() > 0x20 && m.Name.back().unicode() > 0x20));
        break;
    case Osc::TKind::None:
        break;
    }
    return 0;
}
