/*
 * Buffers the serial bytes across Feed calls and scans from the front. Each pass finds a start
 * byte, checks the length and the end byte, turns a good received-DMX body into a frame and moves
 * past it. Whatever a pass cannot finish stays buffered for the next Feed, and everything before
 * the scan position is dropped.
 */
#include "cues/UsbDmxCodec.h"

#include <cstring>

namespace UsbDmx {

QList<TDmxFrame> TUsbDmxDecoder::Feed(QByteArrayView bytes) {
    QList<TDmxFrame> out;
    FBuffer.append(bytes);
    Scan(out);
    return out;
}

void TUsbDmxDecoder::Scan(QList<TDmxFrame>& out) {
    qsizetype pos = 0;
    // Bytes are read as unsigned so that 0xE7 compares equal and the length bytes combine without
    // sign extension.
    const auto at = [&](qsizetype i) { return quint8(FBuffer[i]); };
    while (true) {
        // Look for a start byte; what lies before it is noise.
        const qsizetype start = FBuffer.indexOf(char(kStart), pos);
        if (start < 0) {
            FSkipped += FBuffer.size() - pos;
            pos = FBuffer.size();
            break;
        }
        FSkipped += start - pos;
        pos = start;
        if (FBuffer.size() - pos < 4) break; // header incomplete
        // Low byte first: the bytes 0x02, 0x02 give 2 + 2*256 = 514, the length of a full
        // 512-channel packet.
        const int length = at(pos + 2) | (at(pos + 3) << 8);
        if (length > kMaxData) {
            // Not a real header: skip this start byte and look again.
            ++FSkipped;
            ++pos;
            continue;
        }
        // The header, the data and the end byte together: 514 data bytes make 519.
        const qsizetype total = 4 + length + 1;
        if (FBuffer.size() - pos < total) break; // body incomplete
        // A missing end byte also skips only one byte, since a real frame may start inside this
        // one.
        if (at(pos + total - 1) != kEnd) {
            ++FSkipped;
            ++pos;
            continue;
        }
        const quint8 label = at(pos + 1);
        const char* data = FBuffer.constData() + pos + 4;
        // Received DMX: status 0, start code 0, then the channels.
        if (label == kLabelReceivedDmx && length >= 2 && quint8(data[0]) == 0 && quint8(data[1]) == 0) {
            TDmxFrame f;
            // Status and start code are not channels, so a length of 514 yields 512 channels and
            // anything longer is capped at 512.
            f.Count = qMin(length - 2, kChannels);
            std::memcpy(f.Channels.data(), data + 2, size_t(f.Count));
            out.append(f);
        } else {
            ++FIgnored;
        }
        pos += total;
    }
    FBuffer.remove(0, pos);
}

QByteArray EncodeMessage(quint8 label, QByteArrayView data) {
    QByteArray m;
    m.reserve(data.size() + 5);
    m.append(char(kStart));
    m.append(char(label));
    m.append(char(data.size() & 0xFF));
    m.append(char((data.size() >> 8) & 0xFF));
    m.append(data);
    m.append(char(kEnd));
    return m;
}

QByteArray EncodeReceivedDmx(QByteArrayView channels, quint8 status, quint8 startCode) {
    QByteArray body;
    body.append(char(status));
    body.append(char(startCode));
    body.append(channels);
    return EncodeMessage(kLabelReceivedDmx, body);
}

} // namespace UsbDmx
