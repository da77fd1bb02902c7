// The short texts peers send back: show-sync datagrams from the main station, the signs'
// enquiry answers, the "GI" replies the output table reads, and the UDP displays' answers to
// the display query. Whatever arrives, the row a sync datagram selects lies in the script, and
// every field is read exactly as a plain reader written here from the field layouts reads it:
//  - enquiry field: CR and the letter, then the decimal digits up to the first control
//    character, other characters skipped; -1 without digits; past what an int holds, the
//    largest int;
//  - enquiry version: up to 10 characters after the first "V", cut at the first that is not a
//    digit or ".";
//  - "GI" reply: the leading digits of the (at most) 4 characters after the first "W" and "H",
//    spaces around them dropped; the version from the 3 characters after the first "V" (one
//    "." allowed) times ten; 0 where there are none;
//  - display query answer: the text after the value's name and one separator character, up to
//    100 characters, cut at the first CR; empty without a CR or without the name.
#include "FuzzCheck.h"

#include "outputs/OutputConfig.h"
#include "show/ShowSync.h"
#include "support/Cp1252.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {
int EnquiryValue(const QByteArray& answer, char letter) {
    const qsizetype at = answer.indexOf(QByteArray("\r") + letter);
    if (at < 0) return -1;
    bool any = false;
    bool huge = false;
    std::int64_t value = 0;
    for (qsizetype i = at + 2; i < answer.size() && static_cast<unsigned char>(answer[i]) >= 0x20; ++i) {
        const char c = answer[i];
        if (c < '0' || c > '9') continue;
        any = true;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max()) {
            huge = true;
            value = 0;
        }
    }
    if (!any) return -1;
    return huge ? std::numeric_limits<int>::max() : int(value);
}

QString EnquiryVersion(const QByteArray& answer) {
    const qsizetype at = answer.indexOf('V');
    QString v;
    if (at < 0) return v;
    for (qsizetype i = at + 1; i < answer.size() && i <= at + 10; ++i) {
        const char c = answer[i];
        if (!(c == '.' || (c >= '0' && c <= '9'))) break;
        v += QLatin1Char(c);
    }
    return v;
}

bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The leading number of the Length characters after the first Letter.
double GiField(const QByteArray& reply, char letter, int length, bool point) {
    const qsizetype at = reply.indexOf(letter);
    if (at < 0) return 0;
    QByteArray field = reply.mid(at + 1, length);
    while (!field.isEmpty() && Space(field.front()))
        field.remove(0, 1);
    double value = 0, scale = 0;
    for (const char c : field) {
        if (c >= '0' && c <= '9') {
            if (scale == 0) {
                value = value * 10 + (c - '0');
            } else {
                value += (c - '0') * scale;
                scale /= 10;
            }
        } else if (point && c == '.' && scale == 0) {
            scale = 0.1;
        } else {
            break;
        }
    }
    return value;
}

QString DisplayValue(const QString& reply, const QString& name) {
    const qsizetype at = reply.indexOf(name);
    if (at < 0) return QString();
    const QString tail = reply.mid(at + name.size() + 1, 100);
    const qsizetype cr = tail.indexOf(QLatin1Char('\r'));
    return cr < 0 ? QString() : tail.left(cr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int rowCount = data[0] * 256 + data[1];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    if (const std::optional<int> row = ShowSync::ParseSyncDatagram(bytes, rowCount))
        FUZZ_CHECK(*row >= 0 && *row < rowCount);

    for (const char letter : {'W', 'H', 'S', 'B', 'T'})
        FUZZ_CHECK(GetEnquiryValue(bytes, letter) == EnquiryValue(bytes, letter));
    FUZZ_CHECK(GetEnquiryVersion(bytes) == EnquiryVersion(bytes));

    const TGiReply gi = ReadGiReply(bytes);
    FUZZ_CHECK(gi.Width >= 0 && gi.Width <= 9999 && gi.Height >= 0 && gi.Height <= 9999);
    FUZZ_CHECK(gi.Width == int(GiField(bytes, 'W', 4, false)));
    FUZZ_CHECK(gi.Height == int(GiField(bytes, 'H', 4, false)));
    // The version: "2.3" is 23; the reader's sum of digits may differ in the last place from a
    // decimal conversion, so both are rounded the same way to tenths first.
    FUZZ_CHECK(gi.Version == int(std::floor(std::round(GiField(bytes, 'V', 3, true) * 1000) / 100 + 1e-9)));

    const QString reply = Cp1252::Decode(bytes);
    for (const char* name : {"DisplayWidth", "DisplayHeight", "DisplayFontName", "DisplayFontColor",
                             "DisplayBrushColor", "DisplayFontSize", "DisplayLines"}) {
        const QString value = FindValue(reply, QLatin1String(name));
        FUZZ_CHECK(value.size() < 100 && !value.contains(QLatin1Char('\r')));
        FUZZ_CHECK(value == DisplayValue(reply, QLatin1String(name)));
    }
    return 0;
}
