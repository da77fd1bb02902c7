// Remote-control frames over TCP: the stream is cut into reads at places the input picks, and
// the assembler must hand out exactly the frames a plain model finds in the whole stream (bytes
// before an STX dropped, a frame ending at the first EOT after its STX, a new STX starting the
// frame afresh), must say "cut off" as
// soon as an unfinished frame passes its bound, and never hold more than that bound plus one
// read. Every frame it gives is then parsed.
#include "FuzzCheck.h"

#include "cues/RemoteCodec.h"

#include <cstdint>

namespace {
struct TModel {
    QList<QByteArray> Frames;
    bool Overflow = false;
};

TModel Model(const QByteArray& stream, const QList<qsizetype>& readEnds) {
    TModel m;
    QByteArray pending;
    bool inFrame = false;
    qsizetype nextRead = 0;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        const char b = stream[i];
        if (!inFrame) {
            if (b == Remote::kStx) {
                inFrame = true;
                pending = QByteArray(1, b);
            }
        } else if (b == Remote::kStx) {
            pending = QByteArray(1, b); // the sender gave up on the unfinished frame
        } else {
            pending += b;
            if (b == Remote::kEot) {
                m.Frames << pending;
                pending.clear();
                inFrame = false;
            }
        }
        // The bound is checked at the end of each read.
        if (nextRead < readEnds.size() && i + 1 == readEnds[nextRead]) {
            ++nextRead;
            if (pending.size() > Remote::kMaxPending) {
                m.Overflow = true;
                return m;
            }
        }
    }
    return m;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes pick the read sizes; the input is repeated so a long unfinished frame
    // can reach the bound.
    const int readSize = 1 + data[0] * 61;
    const int repeat = 1 + (data[1] & 0x3F) * 16;
    const QByteArray unit(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const QByteArray stream = unit.repeated(unit.size() * repeat > 256 * 1024 ? 1 : repeat);

    QList<qsizetype> readEnds;
    for (qsizetype at = 0; at < stream.size(); at += readSize) readEnds << std::min<qsizetype>(at + readSize, stream.size());
    const TModel model = Model(stream, readEnds);

    Remote::TRemoteFrameAssembler assembler;
    QList<QByteArray> frames;
    bool overflow = false;
    for (qsizetype at = 0; at < stream.size() && !overflow; at += readSize) {
        const Remote::TRemoteFrameAssembler::TResult r = assembler.Feed(QByteArrayView(stream).sliced(at, std::min<qsizetype>(readSize, stream.size() - at)));
        frames << r.Frames;
        overflow = r.Overflow;
        FUZZ_CHECK(overflow || assembler.PendingSize() <= Remote::kMaxPending);
    }
    FUZZ_CHECK(overflow == model.Overflow);
    if (!overflow) FUZZ_CHECK(frames == model.Frames);
    for (const QByteArray& f : frames) {
        FUZZ_CHECK(f.startsWith(Remote::kStx) && f.endsWith(Remote::kEot) && f.count(Remote::kEot) == 1);
        FUZZ_CHECK(Remote::IsValidFrame(f));
        const Remote::TCommand c = Remote::ParseFrame(f);
        FUZZ_CHECK(c.Argument.size() <= Remote::kMaxArgument);
    }
    return 0;
}
