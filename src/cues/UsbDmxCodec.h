#pragma once
// The serial protocol of the common USB DMX interfaces (RS485 converters that appear as a serial
// port): every message is
//   0x7E, label, length (16 bits, low byte first), length bytes of data, 0xE7.
// Label 5 carries received DMX: a status byte (0 = good; bit 0 queue overflow, bit 1 receive
// overrun), then the DMX packet as received: the start code and up to 512 channels.
//
// TUsbDmxDecoder takes the serial stream in pieces of any size and hands out the channels of
// each good received-DMX frame with start code 0. Anything else (other labels, frames with a bad
// status, other start codes, lengths over kMaxData, a missing end byte, line noise) is skipped and
// the decoder looks for the next 0x7E.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>

namespace UsbDmx {

constexpr quint8 kStart = 0x7E;
constexpr quint8 kEnd = 0xE7;
constexpr quint8 kLabelReceivedDmx = 5;
constexpr int kMaxData = 600; // the interfaces' largest message body
constexpr int kChannels = 512;

using TChannels = std::array<quint8, kChannels>;

struct TDmxFrame {
    TChannels Channels{}; // channels the frame did not carry are 0
    int Count = 0;        // how many channels it carried
};

class TUsbDmxDecoder {
public:
    QList<TDmxFrame> Feed(QByteArrayView bytes);
    // Bytes skipped because they did not form a good frame (for diagnostics and tests).
    qint64 SkippedBytes() const { return FSkipped; }
    // Frames that were well formed but not channel data (other labels, bad status, start code).
    qint64 IgnoredFrames() const { return FIgnored; }

private:
    void Scan(QList<TDmxFrame>& out);
    QByteArray FBuffer;
    qint64 FSkipped = 0;
    qint64 FIgnored = 0;
};

// One message in the interface protocol (for tests, tools and the benchmark).
QByteArray EncodeMessage(quint8 label, QByteArrayView data);
// A received-DMX message: status, start code, channels.
QByteArray EncodeReceivedDmx(QByteArrayView channels, quint8 status = 0, quint8 startCode = 0);

} // namespace UsbDmx
