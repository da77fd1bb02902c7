// The audience viewer's server as a peer reaches it.
//  - A request head is read exactly as a plain reader written here reads it (the head up to
//    the first empty line, at most 8 KiB and 64 lines, a request line of a method token, a
//    target of printable characters starting with "/", and "HTTP/1.x"; header lines of a name
//    token, ":" and a value; every line ending in CR LF; the WebSocket upgrade from the last
//    "Upgrade" and "Connection" headers).
//  - A head arriving in pieces reads "incomplete" until it is whole, then as it will stay:
//    whatever follows the head changes nothing.
//  - A query value is what a plain decoder makes of it.
//  - Each sign message becomes feed events whose JSON text reads back to the same runs, with no
//    empty run, no two neighbours of the same kind and no padding left around a line.
#include "FuzzCheck.h"

#include "outputs/viewer/ViewerHttp.h"
#include "outputs/viewer/ViewerText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

namespace {
using S = TViewerRequest::TStatus;

bool TokenChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool Token(const QByteArray& s) {
    if (s.isEmpty()) return false;
    for (const char c : s)
        if (!TokenChar(c)) return false;
    return true;
}

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

QByteArray Trim(const QByteArray& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && Blank(s[a]))
        ++a;
    while (b > a && Blank(s[b - 1]))
        --b;
    return s.mid(a, b - a);
}

bool SameLetters(const QByteArray& a, const char* b) {
    return a.toLower() == QByteArray(b);
}

TViewerRequest Model(const QByteArray& bytes) {
    TViewerRequest r;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    // Bytes seen so far (the whole head, once it has ended) and the lines among them.
    const QByteArray seen = end < 0 ? bytes : bytes.left(end + 4);
    const qsizetype lfs = end < 0 ? bytes.count('\n') : bytes.left(end + 2).count('\n');
    if (seen.size() > ViewerHttp::kMaxHeadBytes || lfs > ViewerHttp::kMaxHeadLines) {
        r.Status = S::TooLarge;
        return r;
    }
    if (end < 0) return r;
    r.HeadSize = end + 4;
    r.Status = S::BadRequest;

    // The lines, each with its CR LF; a lone LF inside a line makes it bad.
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < end + 2) {
        const qsizetype lf = bytes.indexOf('\n', from);
        QByteArray line = bytes.mid(from, lf - from);
        if (!line.endsWith('\r')) return r;
        line.chop(1);
        lines << line;
        from = lf + 1;
    }
    // Request line: three parts split at single spaces.
    const QByteArray& first = lines[0];
    QList<QByteArray> parts{QByteArray()};
    for (const char c : first) {
        if (c == ' ')
            parts << QByteArray();
        else
            parts.last() += c;
    }
    if (parts.size() != 3 || !Token(parts[0]) || !parts[1].startsWith('/') || !parts[2].startsWith("HTTP/1."))
        return r;
    for (const char c : parts[1])
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return r;
    QByteArray upgrade, connection;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 1 || !Token(lines[i].left(colon))) return r;
        const QByteArray name = lines[i].left(colon);
        if (SameLetters(name, "upgrade")) upgrade = Trim(lines[i].mid(colon + 1));
        if (SameLetters(name, "connection")) connection = Trim(lines[i].mid(colon + 1));
    }
    r.Status = S::Ok;
    r.Method = parts[0];
    const qsizetype q = parts[1].indexOf('?');
    r.Path = q < 0 ? parts[1] : parts[1].left(q);
    r.Query = q < 0 ? QByteArray() : parts[1].mid(q + 1);
    bool upgradeToken = false;
    qsizetype at = 0;
    while (at <= connection.size()) {
        qsizetype comma = connection.indexOf(',', at);
        if (comma < 0) comma = connection.size();
        if (SameLetters(Trim(connection.mid(at, comma - at)), "upgrade")) upgradeToken = true;
        at = comma + 1;
    }
    r.WebSocketUpgrade = SameLetters(upgrade, "websocket") && upgradeToken;
    return r;
}

bool Same(const TViewerRequest& a, const TViewerRequest& b) {
    if (a.Status != b.Status) return false;
    if (a.Status != S::Ok) return true;
    return a.Method == b.Method && a.Path == b.Path && a.Query == b.Query &&
           a.WebSocketUpgrade == b.WebSocketUpgrade && a.HeadSize == b.HeadSize;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The first pair named Name: its value with "+" as a space and "%" with two hex digits as a
// byte (anything else after "%" stands as it is), the bytes read as UTF-8.
QString PlainQueryValue(const QByteArray& query, const QByteArray& name) {
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if ((eq < 0 ? pair : pair.left(eq)) != name) continue;
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        QByteArray bytes;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i] == '%' && i + 2 < value.size() && Hex(value[i + 1]) >= 0 && Hex(value[i + 2]) >= 0) {
                bytes += char(Hex(value[i + 1]) * 16 + Hex(value[i + 2]));
                i += 2;
            } else {
                bytes += value[i] == '+' ? ' ' : value[i];
            }
        }
        return QString::fromUtf8(bytes);
    }
    return QString();
}

void Events(const QByteArray& message) {
    const QList<TViewerEvent> events = ViewerEventsFromMessage(message);
    qsizetype chars = 0;
    for (const TViewerEvent& e : events) {
        const QJsonDocument doc = QJsonDocument::fromJson(ViewerEventJson(e).toUtf8());
        FUZZ_CHECK(doc.isObject());
        const QJsonObject o = doc.object();
        if (e.Kind == TViewerEvent::TKind::Clear) {
            FUZZ_CHECK(o.value(QStringLiteral("type")).toString() == QLatin1String("clear"));
            FUZZ_CHECK(e.Runs.isEmpty());
            continue;
        }
        FUZZ_CHECK(o.value(QStringLiteral("type")).toString() == QLatin1String("line"));
        const QJsonArray runs = o.value(QStringLiteral("runs")).toArray();
        FUZZ_CHECK(runs.size() == e.Runs.size());
        for (qsizetype i = 0; i < e.Runs.size(); ++i) {
            const TViewerRun& run = e.Runs[i];
            FUZZ_CHECK(!run.Text.isEmpty());
            if (i > 0) FUZZ_CHECK(e.Runs[i - 1].Italic != run.Italic);
            const QJsonObject j = runs[i].toObject();
            FUZZ_CHECK(j.value(QStringLiteral("text")).toString() == run.Text);
            FUZZ_CHECK(j.value(QStringLiteral("italic")).toBool() == run.Italic);
            chars += run.Text.size();
        }
        if (!e.Runs.isEmpty()) {
            FUZZ_CHECK(!e.Runs.first().Text.front().isSpace());
            FUZZ_CHECK(!e.Runs.last().Text.back().isSpace());
        }
    }
    FUZZ_CHECK(chars <= message.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks where the head is cut into pieces; the rest is what the peer sends
    // (and, read as a sign message, what the feed is made from).
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // The server looks at no more than one byte past the longest head.
    const QByteArray peeked = bytes.left(ViewerHttp::kMaxHeadBytes + 1);
    const TViewerRequest whole = ViewerHttp::ReadRequest(peeked);
    FUZZ_CHECK(Same(whole, Model(peeked)));
    if (whole.Status == S::Ok) {
        FUZZ_CHECK(whole.HeadSize <= ViewerHttp::kMaxHeadBytes);
        FUZZ_CHECK(whole.Path.startsWith('/'));
        FUZZ_CHECK(whole.Path.size() + whole.Query.size() < whole.HeadSize);
        // Whatever follows the head changes nothing.
        FUZZ_CHECK(Same(ViewerHttp::ReadRequest(bytes.left(whole.HeadSize)), whole));
        for (const QByteArray& name : {QByteArray("lang"), QByteArray("x")})
            FUZZ_CHECK(ViewerHttp::QueryValue(whole.Query, name) == PlainQueryValue(whole.Query, name));
    }
    // In pieces: incomplete until the result is known, then the same.
    const qsizetype step = std::max<qsizetype>(1 + data[0] * 7, peeked.size() / 64); // at most 64 reads
    bool known = false;
    for (qsizetype at = step; at < peeked.size(); at += step) {
        const TViewerRequest part = ViewerHttp::ReadRequest(peeked.left(at));
        if (part.Status == S::Incomplete) {
            FUZZ_CHECK(!known);
            continue;
        }
        known = true;
        FUZZ_CHECK(Same(part, whole));
    }
    // Any bytes as a query.
    FUZZ_CHECK(ViewerHttp::QueryValue(bytes, "lang") == PlainQueryValue(bytes, "lang"));
    Events(bytes);
    return 0;
}
