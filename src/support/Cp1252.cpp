/*
 * Converts between Windows-1252 bytes and Unicode. Decoding looks each byte up directly, with the
 * 0x80..0x9F range taken from kHigh. Encoding first checks a 64K table filled once from the same
 * mapping. For a character with no exact byte it then tries the BestFit map, then strips
 * decompositions down to a character the table holds, and finally writes '?'.
 */
#include "support/Cp1252.h"

#include <array>
#include <unordered_map>

namespace {

// Unicode characters of the bytes 0x80..0x9F.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Plain forms of typographic characters the code page lacks. The music note becomes "^",
// which the sign fonts draw as a note.
const std::unordered_map<char32_t, char>& BestFit() {
    static const std::unordered_map<char32_t, char> map = {
        {0x2010, '-'}, {0x2011, '-'},  {0x2012, '-'},  {0x2015, '-'},  {0x2212, '-'}, {0x2043, '-'},
        {0x2000, ' '}, {0x2001, ' '},  {0x2002, ' '},  {0x2003, ' '},  {0x2004, ' '}, {0x2005, ' '},
        {0x2006, ' '}, {0x2007, ' '},  {0x2008, ' '},  {0x2009, ' '},  {0x200A, ' '}, {0x202F, ' '},
        {0x205F, ' '}, {0x3000, ' '},  {0x201B, '\''}, {0x2032, '\''}, {0x02BC, '\''}, {0x02B9, '\''},
        {0x201F, '"'}, {0x2033, '"'},  {0x2024, '.'},  {0x2044, '/'},  {0x2215, '/'}, {0x2216, '\\'},
        {0x2217, '*'}, {0x2223, '|'},  {0x2236, ':'},  {0x223C, '~'},  {0x2264, '<'}, {0x2265, '>'},
        {0x2190, '<'}, {0x2192, '>'},  {0x266A, '^'},  {0x266B, '^'},  {0x2027, '.'}, {0x2219, '.'},
        {0x02C9, '-'}, {0x02CB, '`'},  {0x02CA, '\''}, {0x02DD, '"'},  {0x2016, '|'}, {0x2329, '<'},
        {0x232A, '>'}, {0x27E8, '<'},  {0x27E9, '>'},  {0x0131, 'i'},  {0x0141, 'L'}, {0x0142, 'l'},
        {0x0110, 'D'}, {0x0111, 'd'},  {0x0126, 'H'},  {0x0127, 'h'},  {0x0166, 'T'}, {0x0167, 't'},
        {0x0138, 'k'}, {0x0149, 'n'},  {0x014A, 'N'},  {0x014B, 'n'},  {0x0180, 'b'}, {0x0197, 'I'},
        {0x01B5, 'Z'}, {0x01B6, 'z'},  {0x0250, 'a'},  {0x0261, 'g'},  {0xFEFF, '?'},
    };
    return map;
}

struct EncodeTable {
    std::array<unsigned char, 0x10000> bytes{}; // 0 = no exact byte (except for U+0000 itself)
    EncodeTable() {
        for (int i = 0; i < 0x80; ++i) bytes[i] = static_cast<unsigned char>(i);
        for (int i = 0xA0; i < 0x100; ++i) bytes[i] = static_cast<unsigned char>(i);
        // Code points in 0x80..0x9F get a byte only if kHigh lists them.
        for (int i = 0; i < 32; ++i) bytes[kHigh[i]] = static_cast<unsigned char>(0x80 + i);
    }
};

const EncodeTable& Table() {
    // Built once, on first use, as a function-local static.
    static const EncodeTable table;
    return table;
}

char FitFromDecomposition(char32_t cp, int depth) {
    // At most four levels deep, which bounds the recursion.
    if (depth > 3) return 0;
    const QString dec = QChar::decomposition(cp);
    if (dec.isEmpty()) return 0;
    // A canonical decomposition starts with the base letter; the marks that follow are dropped.
    // A compatibility form (full-width letters, ligature-free variants) is taken when it is a
    // single character.
    const QChar::Decomposition tag = QChar::decompositionTag(cp);
    if (tag != QChar::Canonical && dec.size() != 1) return 0;
    const char32_t base = dec.at(0).isHighSurrogate() && dec.size() > 1
                              ? QChar::surrogateToUcs4(dec.at(0), dec.at(1))
                              : dec.at(0).unicode();
    if (base < 0x10000) {
        const unsigned char b = Table().bytes[base];
        if (b != 0 || base == 0) return static_cast<char>(b);
    }
    // A base the table lacks, or one outside the basic plane, is decomposed in turn.
    return FitFromDecomposition(base, depth + 1);
}

} // namespace

namespace Cp1252 {

QChar DecodeByte(unsigned char b) {
    // Example: byte 0x85 reads kHigh[5]; bytes outside 0x80..0x9F stand for the code point with
    // the same number.
    if (b >= 0x80 && b < 0xA0) return QChar(kHigh[b - 0x80]);
    return QChar(static_cast<char16_t>(b));
}

void DecodeAppend(QByteArrayView bytes, QString& out) {
    const qsizetype start = out.size();
    // Each byte gives exactly one UTF-16 unit, so the string is sized once and filled in place.
    out.resize(start + bytes.size());
    QChar* dst = out.data() + start;
    for (const char c : bytes) *dst++ = DecodeByte(static_cast<unsigned char>(c));
}

QString Decode(QByteArrayView bytes) {
    QString out;
    DecodeAppend(bytes, out);
    return out;
}

char EncodeCodePoint(char32_t cp) {
    if (cp < 0x10000) {
        const unsigned char b = Table().bytes[cp];
        // The exact byte is tried first; the best-fit steps run only when it fails.
        if (b != 0 || cp == 0) return static_cast<char>(b);
    }
    const auto& fit = BestFit();
    if (auto it = fit.find(cp); it != fit.end()) return it->second;
    if (const char c = FitFromDecomposition(cp, 0)) return c;
    // When nothing fits, the encoders count the '?' as inexact, like any best fit.
    return '?';
}

void EncodeAppend(QStringView text, QByteArray& out, qsizetype* inexact) {
    const qsizetype start = out.size();
    // At most one byte is written per UTF-16 unit, so this is the most room needed. The resize
    // after the call shrinks it when surrogate pairs wrote one byte for two units; for example, 3
    // units holding one pair give 2 bytes.
    out.resize(start + text.size());
    char* const end = EncodeTo(text, out.data() + start, inexact);
    out.resize(end - out.data());
}

char* EncodeTo(QStringView text, char* dst, qsizetype* inexact) {
    const char16_t* src = text.utf16();
    const qsizetype n = text.size();
    const auto& table = Table();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = src[i];
        // ASCII is copied straight, skipping the table.
        if (u < 0x80) {
            *dst++ = static_cast<char>(u);
            continue;
        }
        // An unpaired surrogate falls through to the table, which has no byte for it, so it goes
        // through EncodeCodePoint and counts as inexact.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
            *dst++ = EncodeCodePoint(QChar::surrogateToUcs4(u, src[i + 1]));
            ++i; // one byte for the whole code point
            if (inexact) ++*inexact;
            continue;
        }
        const unsigned char b = table.bytes[u];
        if (b) {
            *dst++ = static_cast<char>(b);
        } else {
            *dst++ = EncodeCodePoint(u);
            if (inexact) ++*inexact;
        }
    }
    return dst;
}

QByteArray Encode(QStringView text) {
    QByteArray out;
    EncodeAppend(text, out);
    return out;
}

bool CanEncodeExactly(QChar ch) {
    // U+0000 is exact even though its table byte is 0.
    return ch.unicode() == 0 || Table().bytes[ch.unicode()] != 0;
}

} // namespace Cp1252
