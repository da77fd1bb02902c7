// The streaming-text service's replies and the relay's requests.
//  - Replies written here from values the input picks (the position as a number, as text, as a
//    fraction or too large, missing; the items missing, empty, not objects; the text with any
//    characters, written plain or as \u escapes; other members, spaces between tokens) must read
//    back as exactly those values.
//  - Raw bytes as a reply: a reply that is not a JSON object gives nothing; whatever it is, the
//    typed text is what a plain percent-decoder makes of the item text (LF made CR, only
//    backspace, CR and characters from 0x20 kept) and never longer than it.
//  - The request for any event name and language (bytes of the input) carries exactly those two
//    values (as UTF-8) and the position in its three query fields, whatever characters they
//    hold: read back from the query as it goes on the wire.
#include "FuzzCheck.h"

#include "livetext/Streamcast.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {
// The input as a stream of choices.
struct TInput {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t At = 0;
    unsigned Byte() { return At < Size ? Data[At++] : 0; }
    bool Done() const { return At >= Size; }
    QByteArray Bytes(std::size_t n) {
        n = std::min(n, Size - std::min(At, Size));
        const QByteArray b(reinterpret_cast<const char*>(Data + At), qsizetype(n));
        At += n;
        return b;
    }
};

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding as the service's text is written: "%" and two hex digits is a byte, anything
// else stands as it is.
QByteArray PlainDecoded(const QByteArray& in) {
    QByteArray bytes;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && Hex(in[i + 1]) >= 0 && Hex(in[i + 2]) >= 0) {
            bytes += char(Hex(in[i + 1]) * 16 + Hex(in[i + 2]));
            i += 2;
        } else {
            bytes += in[i];
        }
    }
    return bytes;
}

// The typed text: the decoded bytes read as UTF-8, LF made CR, only backspace, CR and
// characters from 0x20 kept.
QString PlainTyped(const QString& encoded) {
    QString typed;
    for (QChar c : QString::fromUtf8(PlainDecoded(encoded.toUtf8()))) {
        if (c == u'\n') c = u'\r';
        if (c == u'\b' || c == u'\r' || c.unicode() >= 0x20) typed += c;
    }
    return typed;
}

QByteArray Space(TInput& in) {
    static const char* const kinds[] = {"", " ", "\n", "\t ", "\r\n  "};
    return kinds[in.Byte() % 5];
}

// A JSON string holding Text, each character written plain or escaped as the input says.
QByteArray JsonString(const QString& text, TInput& in) {
    QByteArray out = "\"";
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool mustEscape = u < 0x20 || u == '"' || u == '\\' || c.isSurrogate();
        if (mustEscape || (in.Byte() & 1)) {
            if (u == '"' || u == '\\') {
                out += '\\';
                out += char(u);
            } else {
                out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
            }
        } else {
            out += QString(c).toUtf8();
        }
    }
    return out + "\"";
}

void Generated(TInput& in) {
    // What the reply says, and what the relay must make of it.
    QByteArray position;
    bool hasPosition = false;
    int lastPosition = -1;
    const int value = int(in.Byte() << 24 | in.Byte() << 16 | in.Byte() << 8 | in.Byte());
    switch (in.Byte() % 8) {
    case 0:
        break; // missing
    case 1:
        position = QByteArray::number(value);
        hasPosition = true;
        lastPosition = value;
        break;
    case 2:
        position = JsonString(QString(int(in.Byte() % 3), u' ') + QString::number(value) +
                                  QString(int(in.Byte() % 3), u' '),
                              in);
        hasPosition = true;
        lastPosition = value;
        break;
    case 3:
        position = QByteArray::number(value) + ".5";
        break;
    case 4:
        position =
            QByteArray::number(qint64(value) * 4 + (value < 0 ? -(qint64(1) << 33) : (qint64(1) << 33)));
        break;
    case 5:
        position = "1e300";
        break;
    case 6:
        position = "null";
        break;
    default:
        position = JsonString(QStringLiteral("ten"), in);
        break;
    }
    const QString text = QString::fromUtf8(in.Bytes(in.Byte() % 64));
    QByteArray items;
    QString expectedText;
    switch (in.Byte() % 6) {
    case 0:
        break; // missing
    case 1:
        items = "[]";
        break;
    case 2:
        items = "[5]";
        break;
    case 3:
        items = "{\"d\":" + JsonString(text, in) + "}";
        break; // not an array
    case 4:
        items = "[{" + Space(in) + "\"format\":1," + Space(in) + "\"d\":" + Space(in) + JsonString(text, in) +
                "}," + "{\"d\":\"second\"}]";
        expectedText = text;
        break;
    default:
        items = "[{\"d\":" + JsonString(text, in) + "}]";
        expectedText = text;
        break;
    }
    QByteArray reply = "{" + Space(in) + "\"other\":[1,{\"d\":\"x\"}]";
    if (!position.isNull())
        reply += "," + Space(in) + "\"lastPosition\"" + Space(in) + ":" + Space(in) + position;
    if (!items.isNull()) reply += "," + Space(in) + "\"i\":" + Space(in) + items;
    reply += Space(in) + "}";

    const TStreamCastReply r = TStreamCast::ParseReply(reply);
    FUZZ_CHECK(r.Parsed);
    FUZZ_CHECK(r.HasPosition == hasPosition);
    FUZZ_CHECK(r.LastPosition == lastPosition);
    FUZZ_CHECK(r.Text == expectedText);
}

void Raw(const QByteArray& bytes) {
    const TStreamCastReply r = TStreamCast::ParseReply(bytes);
    if (!r.Parsed) FUZZ_CHECK(!r.HasPosition && r.LastPosition == -1 && r.Text.isEmpty());
    if (!r.HasPosition) FUZZ_CHECK(r.LastPosition == -1);
    FUZZ_CHECK(r.Text.size() <= bytes.size());
    // The bytes as item text.
    const QString encoded = QString::fromUtf8(bytes);
    const QString typed = TStreamCast::TypedText(encoded);
    FUZZ_CHECK(typed == PlainTyped(encoded));
    FUZZ_CHECK(typed.size() <= encoded.toUtf8().size());
}

void Request(TInput& in) {
    const QString event = QString::fromUtf8(in.Bytes(in.Byte() % 48));
    const QString language = QString::fromUtf8(in.Bytes(in.Byte() % 16));
    const int position = int(in.Byte() << 8 | in.Byte()) - 1;
    static const char* const services[] = {"http://127.0.0.1:8080", "http://h.example/svc/",
                                           "https://h/a/b//"};
    const QUrl url =
        TStreamCast::ReturnStreamCastURL(QLatin1String(services[in.Byte() % 3]), event, position, language);
    FUZZ_CHECK(url.isValid());
    FUZZ_CHECK(url.path().endsWith(QLatin1String("/text-data.ashx")));
    FUZZ_CHECK(!url.hasFragment());
    // The query as it goes on the wire, split and decoded here byte for byte.
    const QList<QByteArray> fields = url.query(QUrl::FullyEncoded).toLatin1().split('&');
    FUZZ_CHECK(fields.size() == 3);
    const QByteArray names[] = {"event=", "last=", "language="};
    const QByteArray values[] = {event.toUtf8(), QByteArray::number(position), language.toUtf8()};
    for (int i = 0; i < 3; ++i) {
        FUZZ_CHECK(fields[i].startsWith(names[i]));
        FUZZ_CHECK(PlainDecoded(fields[i].mid(names[i].size())) == values[i]);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    TInput in{data + 1, size - 1};
    switch (data[0] % 3) {
    case 0:
        Generated(in);
        break;
    case 1:
        Raw(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
        break;
    default:
        Request(in);
        break;
    }
    return 0;
}
