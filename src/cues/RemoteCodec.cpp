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
            if (stx < 0)
                break;
            i = stx;
        }
        const qsizetype eot = bytes.indexOf(kEot, i);
        if (eot < 0) {
            FPending.append(bytes.sliced(i));
            break;
        }
        FPending.append(bytes.sliced(i, eot + 1 - i));
        r.Frames.append(FPending);
        FPending.clear();
        i = eot + 1;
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
    if (!IsValidFrame(f))
        return c;
    const QByteArrayView body = f.sliced(1, f.size() - 2);  // between STX and EOT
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

}  // namespace Remote
