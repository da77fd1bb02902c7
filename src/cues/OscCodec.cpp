/*
 * Recognises the station's three OSC messages by comparing each datagram's first 12 bytes with
 * fixed blocks, then reads the argument each one needs from the bytes after them. It also maps
 * Windows virtual-key codes to Qt keys. Parse fills a TMessage whose Kind says which field is set,
 * and the node calls KeyFromVirtualKey for key messages.
 */
#include "cues/OscCodec.h"

#include "support/Cp1252.h"

namespace Osc {

namespace {

constexpr unsigned char kLine[12] = {0x2F, 0x6C, 0x69, 0x6E, 0x65, 0x00, 0x00, 0x00, 0x2C, 0x69, 0x00, 0x00};
constexpr unsigned char kCue[12] = {0x2F, 0x63, 0x75, 0x65, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x73, 0x00, 0x00};
constexpr unsigned char kKey[12] = {0x2F, 0x6B, 0x65, 0x79, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x69, 0x00, 0x00};

unsigned char AsciiLower(unsigned char c) {
    // Only A to Z are lowered, and only the datagram's bytes, so a block can match only through
    // lowercase letters.
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

bool BlockMatches(QByteArrayView d, const unsigned char (&block)[12]) {
    // A datagram shorter than the block never matches, so every block test reads in bounds.
    if (d.size() < 12) return false;
    for (int i = 0; i < 12; ++i)
        if (AsciiLower(static_cast<unsigned char>(d[i])) != block[i]) return false;
    return true;
}

bool IsTrimmed(unsigned char c) {
    return c <= 0x20 || c == 0x7F;
}

} // namespace

TMessage Parse(QByteArrayView d) {
    TMessage m;
    auto byte = [&](int i) { return quint32(static_cast<unsigned char>(d[i])); };
    if (BlockMatches(d, kLine)) {
        // A matching block with fewer than 16 bytes returns TKind::None; the other blocks are not
        // tried.
        if (d.size() < 16) return m;
        m.Kind = TKind::Line;
        // Big-endian and signed: bytes 00 00 02 05 give 517, and FF FF FF FF gives -1.
        m.Cue = int(qint32((byte(12) << 24) | (byte(13) << 16) | (byte(14) << 8) | byte(15)));
        return m;
    }
    if (BlockMatches(d, kCue)) {
        QByteArrayView name = d.sliced(12);
        // At most 255 name bytes are kept; anything past them is dropped before trimming.
        if (name.size() > 255) name = name.first(255);
        qsizetype b = 0, e = name.size();
        // Trimming both ends strips the string's padding NULs and spaces; a 12-byte datagram or an
        // all-padding name gives TKind::Cue with an empty Name.
        while (b < e && IsTrimmed(static_cast<unsigned char>(name[b])))
            ++b;
        while (e > b && IsTrimmed(static_cast<unsigned char>(name[e - 1])))
            --e;
        m.Kind = TKind::Cue;
        m.Name = Cp1252::Decode(name.sliced(b, e - b));
        return m;
    }
    if (BlockMatches(d, kKey)) {
        if (d.size() < 16) return m;
        m.Kind = TKind::Key;
        // Only the low byte of the big-endian integer is kept, so 0x00000127 gives 0x27.
        m.VirtualKey = quint8(byte(15));
        return m;
    }
    return m;
}

TKeyPress KeyFromVirtualKey(quint8 vk) {
    TKeyPress k;
    auto key = [&](int q, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        k.Key = Qt::Key(q);
        k.Modifiers = mods;
        return k;
    };
    // The ranges map by offset: 0x35 gives Key_0 + 5, that is Key_5; 0x63 gives Key_3 with the
    // keypad modifier.
    if (vk >= 0x30 && vk <= 0x39) // digits
        return key(Qt::Key_0 + (vk - 0x30));
    if (vk >= 0x41 && vk <= 0x5A) // letters
        return key(Qt::Key_A + (vk - 0x41));
    if (vk >= 0x60 && vk <= 0x69) // keypad digits
        return key(Qt::Key_0 + (vk - 0x60), Qt::KeypadModifier);
    // 0x70 to 0x87 is 24 codes, Key_F1 to Key_F24 in order.
    if (vk >= 0x70 && vk <= 0x87) // F1 .. F24
        return key(Qt::Key_F1 + (vk - 0x70));
    switch (vk) {
    case 0x08:
        return key(Qt::Key_Backspace);
    case 0x09:
        return key(Qt::Key_Tab);
    case 0x0C:
        return key(Qt::Key_Clear);
    case 0x0D:
        return key(Qt::Key_Return);
    case 0x10:
        return key(Qt::Key_Shift);
    case 0x11:
        return key(Qt::Key_Control);
    case 0x12:
        return key(Qt::Key_Alt);
    case 0x13:
        return key(Qt::Key_Pause);
    case 0x14:
        return key(Qt::Key_CapsLock);
    case 0x1B:
        return key(Qt::Key_Escape);
    case 0x20:
        return key(Qt::Key_Space);
    case 0x21:
        return key(Qt::Key_PageUp);
    case 0x22:
        return key(Qt::Key_PageDown);
    case 0x23:
        return key(Qt::Key_End);
    case 0x24:
        return key(Qt::Key_Home);
    case 0x25:
        return key(Qt::Key_Left);
    case 0x26:
        return key(Qt::Key_Up);
    case 0x27:
        return key(Qt::Key_Right);
    case 0x28:
        return key(Qt::Key_Down);
    case 0x2C:
        return key(Qt::Key_Print);
    case 0x2D:
        return key(Qt::Key_Insert);
    case 0x2E:
        return key(Qt::Key_Delete);
    case 0x6A:
        // The keypad operators carry the keypad modifier; 0xBD and 0xBE give the same keys without
        // it.
        return key(Qt::Key_Asterisk, Qt::KeypadModifier);
    case 0x6B:
        return key(Qt::Key_Plus, Qt::KeypadModifier);
    case 0x6D:
        return key(Qt::Key_Minus, Qt::KeypadModifier);
    case 0x6E:
        return key(Qt::Key_Period, Qt::KeypadModifier);
    case 0x6F:
        return key(Qt::Key_Slash, Qt::KeypadModifier);
    case 0x90:
        return key(Qt::Key_NumLock);
    case 0x91:
        return key(Qt::Key_ScrollLock);
    case 0xBA:
        return key(Qt::Key_Semicolon);
    case 0xBB:
        return key(Qt::Key_Equal);
    case 0xBC:
        return key(Qt::Key_Comma);
    case 0xBD:
        return key(Qt::Key_Minus);
    case 0xBE:
        return key(Qt::Key_Period);
    case 0xBF:
        return key(Qt::Key_Slash);
    case 0xC0:
        return key(Qt::Key_QuoteLeft);
    case 0xDB:
        return key(Qt::Key_BracketLeft);
    case 0xDC:
        return key(Qt::Key_Backslash);
    case 0xDD:
        return key(Qt::Key_BracketRight);
    case 0xDE:
        return key(Qt::Key_Apostrophe);
    default:
        // Any other code returns the default, Key_unknown with no modifiers, which the node drops.
        return k;
    }
}

} // namespace Osc
