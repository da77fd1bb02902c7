/*
 * Parses and builds the viewer server's HTTP messages without touching any socket: ReadRequest
 * checks one request head against a byte cap, a line cap and a strict grammar, QueryValue pulls
 * one decoded parameter out of a query string, and Response assembles a complete reply with fixed
 * headers. The two helpers check header-name tokens and comma-separated header values.
 */
#include "outputs/viewer/ViewerHttp.h"

#include "support/PercentDecode.h"

#include <QList>
#include <QUrl>

namespace {
// True only for a non-empty run of ASCII letters, digits, '-' and '_'; used for the method and for
// header names.
bool IsToken(const QByteArray& s) {
    if (s.isEmpty()) return false;
    for (const char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// Example: HasToken("keep-alive, Upgrade", "upgrade") splits into "keep-alive" and " Upgrade",
// trims each, and matches case-insensitively, so it is true.
bool HasToken(const QByteArray& list, const QByteArray& token) {
    for (const QByteArray& part : list.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    return false;
}
} // namespace

TViewerRequest ViewerHttp::ReadRequest(const QByteArray& bytes) {
    TViewerRequest r;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    // With no blank line yet, the head is TooLarge once the bytes pass the byte cap or hold more
    // than the line cap, else Incomplete; a finished head past the cap is always TooLarge.
    // Example: 9000 bytes with no end give TooLarge, 500 bytes give Incomplete.
    if (end < 0 || end + 4 > kMaxHeadBytes) {
        const qsizetype seen = end < 0 ? bytes.size() : end + 4;
        r.Status = seen > kMaxHeadBytes || bytes.count('\n') > kMaxHeadLines ? TViewerRequest::TStatus::TooLarge
                                                                              : TViewerRequest::TStatus::Incomplete;
        return r;
    }
    r.HeadSize = end + 4;
    // Every line of the head ends in CR LF, the last one's before the empty line.
    QList<QByteArray> lines = bytes.left(end + 2).split('\n');
    lines.removeLast();
    if (lines.size() > kMaxHeadLines) {
        r.Status = TViewerRequest::TStatus::TooLarge;
        return r;
    }
    // From here every early return reports BadRequest.
    r.Status = TViewerRequest::TStatus::BadRequest;
    QByteArray requestLine = lines.first();
    if (!requestLine.endsWith('\r')) return r;
    requestLine.chop(1);
    const QList<QByteArray> parts = requestLine.split(' ');
    // The target must start with '/' and the version with "HTTP/1.", so absolute URLs, '*' targets
    // and other protocol versions are refused.
    if (parts.size() != 3 || !IsToken(parts[0]) || !parts[1].startsWith('/') || !parts[2].startsWith("HTTP/1."))
        return r;
    // Spaces, control bytes, DEL and any non-ASCII byte in the target are refused; the target
    // itself stays percent-encoded.
    for (const char c : parts[1])
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return r;
    r.Method = parts[0];
    const qsizetype q = parts[1].indexOf('?');
    r.Path = q < 0 ? parts[1] : parts[1].left(q);
    r.Query = q < 0 ? QByteArray() : parts[1].mid(q + 1);

    QByteArray upgrade, connection;
    // Each header line needs a CR ending and a token name before a colon that is not the first
    // character; only Upgrade and Connection are kept, and a repeated one replaces the earlier
    // value.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (!line.endsWith('\r')) return r; // bare LF line ends are not taken
        line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !IsToken(line.left(colon))) return r;
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "upgrade") upgrade = value;
        if (name == "connection") connection = value;
    }
    // The Upgrade value must equal "websocket" in any case, and "upgrade" must be one of
    // Connection's comma-separated values.
    r.WebSocketUpgrade = upgrade.compare("websocket", Qt::CaseInsensitive) == 0 && HasToken(connection, "upgrade");
    r.Status = TViewerRequest::TStatus::Ok;
    return r;
}

QString ViewerHttp::QueryValue(const QByteArray& query, const QByteArray& name) {
    // A pair without '=' counts as a key with an empty value; the first pair whose raw, undecoded
    // key equals Name wins.
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        if (key != name) continue;
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // '+' becomes a space before percent decoding, so "a+b" gives "a b".
        value.replace('+', ' ');
        return PercentDecode::Utf8(value);
    }
    return QString();
}

QByteArray ViewerHttp::Response(int status, const QByteArray& reason, const QByteArray& contentType,
                                const QByteArray& body, bool headOnly, const QByteArray& extraHeaders) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    if (!contentType.isEmpty()) out += "Content-Type: " + contentType + "\r\n";
    // Content-Length is the body's size even when HeadOnly leaves the body off, so a HEAD answer
    // reports what a GET would get.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-cache\r\n"
           "X-Content-Type-Options: nosniff\r\n"
           "Connection: close\r\n";
    // Each extra header must already end in CR LF, as the callers' strings do; the blank line that
    // ends the head follows them.
    out += extraHeaders;
    out += "\r\n";
    if (!headOnly) out += body;
    return out;
}
