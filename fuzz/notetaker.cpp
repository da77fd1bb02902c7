// The notetaker's keystroke stream, cut into chunks at places the input picks. Each chunk is
// read by the relay exactly as a plain model of the character table reads it, and replayed
// into the quick-text box with the keyboard preview off throughout and on again afterwards.
//
// The table keeps state only within a chunk (the brace depth starts at 0 for every chunk, a
// control sequence reaching past a chunk's end is cut there, a backspace drops the rest of its
// chunk), so how the stream is cut matters in general. Where the model is at rest (depth 0, no
// sequence being skipped, before the first backspace), it must not: cutting the stream only at
// such places gives the same keystrokes as the whole stream in one chunk.
#include "FuzzCheck.h"

#include "livetext/Jotwell.h"

#include <cstdint>
#include <vector>

namespace {
using A = TJotwellAction;

// The model: one byte at a time, with a count of bytes still to skip and the brace depth.
struct TModel {
    QList<A> Actions;
    int Skip = 0;
    int Depth = 0;
    bool Stopped = false; // a backspace ended the chunk

    bool AtRest() const { return Skip == 0 && Depth == 0 && !Stopped; }

    void Byte(unsigned char c) {
        if (Stopped) return;
        if (Skip > 0) {
            --Skip;
            return;
        }
        if (c == 0x01 || c == 0x03 || c == 0x04 || c == 0x05) {
            Skip = 4;
        } else if (c == 0x02) {
            Skip = 5;
        } else if (c == 0x00 || c == 0x06 || c == 0x07 || c == 0x09 || c == 0x0B || c == 0x0C || c == 0xA0 ||
                   (c >= 0x0E && c <= 0x1F)) {
            // ignored
        } else if (c == 0x08) {
            Actions << A{A::Backspace, 8};
            Stopped = true;
        } else if (c == 0x0A || c == 0x0D) {
            Actions << A{A::Enter, 13};
        } else if (c == '{') {
            ++Depth;
        } else if (c == '}') {
            --Depth;
        } else {
            if (Depth == 0 && c < 0x80) Actions << A{A::Type, c};
            Actions << A{A::KeyCode, c};
        }
    }
};

QList<A> ModelChunk(const QByteArray& chunk) {
    TModel m;
    for (const char c : chunk)
        m.Byte(static_cast<unsigned char>(c));
    return m.Actions;
}

// What the relay does to the quick-text box, recorded.
struct TBox {
    QList<A> Seen;
    bool Preview = true;
    bool TypedWithPreviewOn = false;
    TRelayTarget Target() {
        TRelayTarget t;
        t.SetKeyPreview = [this](bool on) { Preview = on; };
        t.TypeCharacter = [this](QChar c) {
            if (Preview) TypedWithPreviewOn = true;
            Seen << (c.unicode() == 8 ? A{A::Backspace, 8} : A{A::Type, c.unicode()});
        };
        t.QuickTextKeyDown = [this](int key) {
            if (Preview) TypedWithPreviewOn = true;
            Seen << A{key == 13 ? A::Enter : A::KeyCode, key};
        };
        return t;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes pick the cuts; the rest is the stream.
    std::uint32_t state = data[0] * 256u + data[1] + 1;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    const QByteArray stream(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    // Any cut: every chunk as the model reads it, and replayed as such.
    std::vector<QByteArray> chunks;
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype n = std::min<qsizetype>(1 + next() % 23, stream.size() - at);
        chunks.push_back(stream.mid(at, n));
        at += n;
    }
    TJotwell relay;
    TBox box;
    relay.SetTarget(box.Target());
    QList<A> expected;
    for (const QByteArray& chunk : chunks) {
        const QList<A> want = ModelChunk(chunk);
        FUZZ_CHECK(TJotwell::InterpretChunk(chunk) == want);
        relay.ReplayChunk(chunk);
        expected << want;
        FUZZ_CHECK(box.Preview);
    }
    // The box sees key codes for Enter as 13: the recording cannot tell Enter from a key code
    // 13, and the table never makes a key code 13 (CR is Enter), so they compare as they stand.
    FUZZ_CHECK(box.Seen == expected);
    FUZZ_CHECK(!box.TypedWithPreviewOn);

    // Cuts only where the model is at rest: the same keystrokes as the whole stream.
    std::vector<qsizetype> rest;
    TModel walk;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        if (walk.AtRest() && i > 0) rest.push_back(i);
        walk.Byte(static_cast<unsigned char>(stream[i]));
    }
    QList<A> pieces;
    qsizetype from = 0;
    for (const qsizetype cut : rest) {
        if (next() % 3 != 0) continue;
        pieces << TJotwell::InterpretChunk(stream.mid(from, cut - from));
        from = cut;
    }
    pieces << TJotwell::InterpretChunk(stream.mid(from));
    FUZZ_CHECK(pieces == ModelChunk(stream));
    return 0;
}
