/*
 * Decodes %XX escapes into bytes and copies every other byte unchanged, including a stray "%".
 */
#include "support/PercentDecode.h"

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

QByteArray PercentDecode::Bytes(QByteArrayView encoded) {
    QByteArray out;
    out.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        // Two more characters are needed, so a "%" in the last two positions, like "%4" at the
        // end, is copied literally; "%zz" also stays as it is.
        if (c == '%' && i + 2 < encoded.size()) {
            const int high = HexValue(encoded[i + 1]);
            const int low = HexValue(encoded[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%C3" gives 12*16+3 = 0xC3.
                out += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString PercentDecode::Utf8(QByteArrayView encoded) {
    return QString::fromUtf8(Bytes(encoded));
}
