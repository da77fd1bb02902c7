#include "cues/RemoteCodec.h"

namespace Remote {

TRemoteFrameAssembler::TResult TRemoteFrameAssembler::Feed(QByteArrayView bytes) {
    TResult r;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        if (FPending.isEmpty()) {
            // Waiting for an STX: everything before it is dropped.
            const qsizetype stx = bytes.indexOf(kStx, i);
            if (stx < 0) break;
            FPending.append(kStx);
            i = stx + 1;
        }
        // Inside a frame: it ends at the next EOT; an STX before that starts the frame afresh
        // (the sender gave up on the unfinished one).
        qsizetype j = i;
        while (j < n && bytes[j] != kEot && bytes[j] != kStx)
            ++j;
        FPending.append(bytes.sliced(i, j - i));
        if (j == n) break;
        if (bytes[j] == kStx) {
            FPending.clear();
            i = j;
            continue;
        }
        FPending.append(kEot);
        r.Frames.append(FPending);
        FPending.clear();
        i = j + 1;
    }
    if (FPending.size() > kMaxPending) {
        r.Overflow = true;
        FPending.clear();
    }
    return r;
}

bool IsValidFrame(QByteArrayView f) {
    return f.size() >= 2 && f.front() == kStx && f.indexOf(kEot) == f.size() - 1;
}

TCommand ParseFrame(QByteArrayView f) {
    TCommand c;
    if (!IsValidFrame(f)) return c;
    const QByteArrayView body = f.sliced(1, f.size() - 2); // between STX and EOT
    if (body.size() > 4)
        c.Argument = body.sliced(4).first(qMin<qsizetype>(body.size() - 4, kMaxArgument)).toByteArray();
    if (body.startsWith("LINE"))
        c.Kind = TCommandKind::Line;
    else if (body.startsWith("TEXT"))
        c.Kind = TCommandKind::Text;
    else if (body.startsWith("CLEAR"))
        c.Kind = TCommandKind::Clear;
    else if (body.startsWith("LOAD"))
        c.Kind = TCommandKind::Load;
    return c;
}

} // namespace Remote
