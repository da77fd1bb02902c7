/*
 * Turns one message set, with a byte string per language, into what each configured output slot
 * sends. SendToComPort walks the port table and picks a path by the port's kind. Sign ports get a
 * speed command, a brightness command and a rendered bitmap; the bitmap is cached per message set
 * by tag, size and depth. The Zoom and OBS paths keep the last three caption lines and a sequence
 * number per slot in the table's ZOOM entry. Zoom posts allow one request per port at a time and
 * keep only the newest waiting body; ZoomFinished reports the outcome and then starts that waiting
 * body.
 */
#include "outputs/Dispatcher.h"

#include "outputs/OutputConfig.h"
#include "outputs/OutputPortTable.h"
#include "outputs/SendData.h"
#include "render/SignBitmap.h"
#include "render/SignPicture.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

// Looked up twice per speed value in LumivantaSpeedCommand, once with the value divided by 16 and
// once with its remainder. With 72 characters, the first index can go up to 71.
const char kSpeedTable[] = "0123456789ABCDEFGHIJKLMNOPQURSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|~";
static_assert(sizeof(kSpeedTable) == 73, "the speed table has 72 characters");

namespace {
constexpr char VT = 0x0B;
constexpr char BEL = 0x07;
constexpr char FF = 0x0C;
const QChar kMusicNote(0x266A);

// A URL fit to show: the caption URL's query carries the meeting's API token.
QString WithoutQuery(const QString& url) {
    // Cuts at the first '?' only. For example, "path?key=v" becomes "path?...", and a string
    // without '?' is returned unchanged.
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    return q < 0 ? url : url.left(q) + QStringLiteral("?...");
}
} // namespace

// Removes sign control bytes so that only the visible text is left. A VT byte starts a code three
// bytes long. BEL, tab, FF, CR and 0x7F are dropped one by one.
QByteArray StripSignCodes(const QByteArray& m) {
    QByteArray out;
    out.reserve(m.size());
    for (qsizetype i = 0; i < m.size(); ++i) {
        const char c = m.at(i);
        if (c == VT) {
            // With the loop's own ++i, this skips the VT and the two bytes after it. If a VT comes
            // within the last two bytes, the loop simply ends.
            i += 2;
            continue;
        }
        if (c == BEL || c == '\t' || c == FF || c == '\r' || c == 0x7F) continue;
        out += c;
    }
    return out;
}

QString StripToCaptionText(const QByteArray& m) {
    // Decodes the bytes as Windows-1252 only after stripping, so the code bytes never reach the
    // text. Every '^' is then shown as a music note.
    return Cp1252::Decode(StripSignCodes(m)).replace(QLatin1Char('^'), kMusicNote);
}

QByteArray LumivantaSpeedCommand(const QByteArray& m, int version) {
    // A message that is exactly one FF byte, or exactly one BEL byte, gets a fixed command and is
    // not parsed further.
    if (m == QByteArray(1, FF)) return "SEII40";
    if (m == QByteArray(1, BEL)) return "SESS40";
    int s = 0;
    const qsizetype at = m.indexOf("\x0BR");
    if (at >= 0 && at + 2 < m.size()) {
        const int c = static_cast<unsigned char>(m.at(at + 2));
        // A byte below 64 maps to (c + 1) * 10, and any other byte to (c - 64) * 10. For example,
        // byte 5 gives 60, and byte 65 gives 10. Signs with a version below 20 are capped at 255.
        // With no "VT R" code, the speed stays 0.
        s = c < 64 ? (c + 1) * 10 : (c - 64) * 10;
        if (version < 20 && s > 255) s = 255;
    }
    // The table has 72 digits: larger speeds take the highest the table can say.
    s = qMin(s, 71 * 16 + 15);
    // The high and low 16ths each pick one table character. For example, s = 60 uses indexes 3 and
    // 12. The cap of 1151 keeps the first index at 71 or below.
    return QByteArray("SESS") + kSpeedTable[s / 16] + kSpeedTable[s % 16];
}

QByteArray LumivantaBrightnessCommand(int level, int displayBrightness) {
    // Level 0 gives 255 and level 22 gives 0. Level 11 gives 127, and displayBrightness 80 then
    // scales that to 101, which is sent as "SB65".
    int b = ((22 - level) * 255) / 22;
    b = (displayBrightness * b) / 100;
    b = qBound(0, b, 255); // a level beyond the dark end is dark, not a negative number
    return QByteArray("SB") + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
}

QByteArray RewriteRgbBmp(QByteArray bmp, quint32 yellowReplacement, quint8 rgbOutputColour) {
    // A buffer of 200 bytes or fewer is returned as it is, because the header and palette offsets
    // read below would not all lie inside it.
    if (bmp.size() <= 200) return bmp;
    char* d = bmp.data();
    for (int i = 0; i < 16; ++i) {
        // The BMP palette starts at byte 54 with 4-byte blue-green-red-reserved entries. Read
        // little-endian, 0x00FFFF00 is full red plus full green, and yellowReplacement takes its
        // place.
        char* entry = d + 54 + 4 * i;
        if (qFromLittleEndian<quint32>(entry) == 0x00FFFF00u)
            qToLittleEndian<quint32>(yellowReplacement, entry);
    }
    // The BMP header stores the offset of the pixel data at byte 10, so only pixel bytes are
    // rewritten.
    const quint32 offset = qFromLittleEndian<quint32>(d + 10);
    const unsigned char colour = rgbOutputColour & 0x0F;
    for (qsizetype i = offset; i < bmp.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(d[i]);
        // Each byte holds two 4-bit pixels, and every non-zero pixel takes the output colour. With
        // colour 2, 0x30 becomes 0x20, 0x03 becomes 0x02, and 0x00 stays dark.
        if (b & 0xF0) b = static_cast<unsigned char>((b & 0x0F) | (colour << 4));
        if (b & 0x0F) b = static_cast<unsigned char>((b & 0xF0) | colour);
        d[i] = static_cast<char>(b);
    }
    return bmp;
}

QString ObsCaptionMessage(const QString& caption, int seq) {
    QString escaped;
    escaped.reserve(caption.size());
    for (const QChar ch : caption) {
        switch (ch.unicode()) {
        case '"':
            escaped += QStringLiteral("\\\"");
            break;
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        default:
            if (ch.unicode() < 0x20)
                escaped += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
            else
                escaped += ch;
        }
    }
    // Seq becomes the message-id, written as a JSON string.
    return QStringLiteral("{\"text\":\"") + escaped +
           QStringLiteral("\",\"request-type\":\"SendCaptions\",\"message-id\":\"") + QString::number(seq) +
           QStringLiteral("\"}");
}

// UTF-8 quotation marks read as Windows-1252: U+00E2 U+20AC and one more character.
static QString Mojibake(char16_t last) {
    const QChar chars[3] = {QChar(0x00E2), QChar(0x20AC), QChar(last)};
    return QString(chars, 3);
}

QByteArray RemoveInvalidCharacter(const QByteArray& tempString) {
    // Works on decoded text so that curly quotes, dashes and ellipses can be matched as single
    // characters before the text is encoded back to Windows-1252.
    QString s = Cp1252::Decode(tempString);
    const QString dq(QLatin1Char('"'));
    s.replace(QChar(0x2018), QStringLiteral("'"));
    s.replace(QChar(0x2019), QStringLiteral("'"));
    s.replace(QChar(0x201C), dq);
    s.replace(QChar(0x201D), dq);
    s.replace(QChar(0x2026), QStringLiteral("..."));
    s.replace(QChar(0x2013), QStringLiteral("-"));
    s.replace(QChar(0x201C), QStringLiteral("``"));
    s.replace(QChar(0x201D), dq);
    s.replace(QChar(0x2018), QStringLiteral("`"));
    s.replace(dq, QString(QChar(0x00A8)));
    // Mojibake sequences are matched as the three decoded characters that UTF-8 quote marks become
    // when they are read as Windows-1252.
    s.replace(Mojibake(0x0153), QStringLiteral("``"));
    s.replace(Mojibake(0x009D), dq);
    s.replace(Mojibake(0x02DC), QStringLiteral("`"));
    s.replace(Mojibake(0x2122), QStringLiteral("'"));
    return Cp1252::Encode(s);
}

TOutputDispatcher::TOutputDispatcher(TOutputPortTable& table, TSignRenderer& renderer, QObject* parent)
    : QObject(parent), FTable(table), FRenderer(renderer), FNetwork(new QNetworkAccessManager(this)),
      FRandom([] { return static_cast<int>(QRandomGenerator::global()->bounded(65535)); }) {
}

void TOutputDispatcher::SendToComPort(const TOutputMessageSet& tx) {
    LogFileAdd(QStringLiteral("SendToComPort"), Cp1252::Decode(tx[0]));
    // Dropping the cache at the start of each call means a picture is reused only within this
    // message set.
    FPictures.clear();
    for (int i = 0; i < TOutputPortTable::kSlots - 1; ++i) {
        TSendCOMTCPUDP* port = FTable.OutputPort(i);
        // "Configure Widths" leaves the slots of signs, Zoom and OBS empty: the slots after them
        // are served all the same.
        if (!port) continue;
        // A slot whose language matched no column has no message to send.
        if (port->FTag < 0 || port->FTag >= kLanguageCount) continue;
        // FTag selects the language's message within the set. The bounds check above keeps this
        // index inside the set.
        const QByteArray& m = tx[size_t(port->FTag)];
        const QString& kind = port->FPortName;
        // One output's failure must not keep the others from their line.
        GuardedCall([&] {
            if (kind == OutputKind::Lumivanta || kind == OutputKind::LumivantaRGB) {
                SendToSign(i, m, kind == OutputKind::LumivantaRGB);
            } else if (kind == OutputKind::TextIP) {
                port->SetSendData(StripToCaptionText(m) + QStringLiteral("\r\n"));
            } else if (kind == OutputKind::Zoom) {
                SendToZoom(i, m);
            } else if (kind == OutputKind::Obs) {
                SendToObs(i, m);
            } else if (kind == OutputKind::Tablet) {
                // Appends four uppercase hex digits, so 255 becomes "00FF". Only the first 0x7F is
                // removed, and this happens after the suffix has been added.
                QByteArray t = m + QByteArray::number(FRandom() % 65535, 16).toUpper().rightJustified(4, '0');
                if (const qsizetype del = t.indexOf('\x7F'); del >= 0) t.remove(del, 1);
                port->SetSendData(Cp1252::Decode(t));
            } else {
                port->SetSendData(Cp1252::Decode(m));
            }
        });
    }
}

void TOutputDispatcher::SendToSign(int slot, const QByteArray& m, bool rgb) {
    TSendCOMTCPUDP* port = FTable.OutputPort(slot);
    const TSignDisplayDetails& sd = FTable.SignDetails()[slot];
    const int depth = rgb ? 4 : 1;
    // Signs of the same size and depth showing the same language get the same picture: it is
    // rendered once per message set.
    const QString key =
        QStringLiteral("%1/%2/%3/%4").arg(port->FTag).arg(sd.DisplayWidth).arg(sd.DisplayHeight).arg(depth);
    auto cached = FPictures.constFind(key);
    if (cached == FPictures.constEnd()) {
        FRenderer.SetRenderDepth(depth);
        FRenderer.RenderCOMStringLumivanta(m, sd.DisplayWidth, sd.DisplayHeight);
        cached = FPictures.insert(
            key, EncodeBmp(MakeSignPicture(FRenderer.RenderPicture(), sd.DisplayWidth), depth));
    }

    // A "VT B" code sets a brightness level, with byte 65 as level 0. Without such a code, the
    // last level seen on any sign is used again.
    if (const qsizetype at = m.indexOf("\x0B"
                                       "B");
        at >= 0 && at + 2 < m.size())
        FLastBrightnessLevel = static_cast<unsigned char>(m.at(at + 2)) - 65;

    // The speed and brightness commands are queued before the bitmap.
    port->SetSendData(QString::fromLatin1(LumivantaSpeedCommand(m, sd.Version)));
    port->SetSendData(
        QString::fromLatin1(LumivantaBrightnessCommand(FLastBrightnessLevel, sd.DisplayBrightness)));
    // The RGB rewrite works on a copy of the cached picture, so the colours of one sign do not
    // reach another sign that shares the same key.
    port->SendBytes(rgb ? RewriteRgbBmp(cached.value(), sd.YellowReplacement, sd.RGBOutputColour)
                        : cached.value());
}

void TOutputDispatcher::SendToZoom(int slot, const QByteArray& m) {
    TZOOMOutput& z = FTable.ZOOM(slot);
    // BEL or FF starts a new caption, so the earlier lines are dropped. Only the newest three
    // lines are kept after that.
    if (m.contains(BEL) || m.contains(FF)) z.ZOOMCaptionList.clear();
    z.ZOOMCaptionList.append(StripToCaptionText(m));
    while (z.ZOOMCaptionList.size() > 3)
        z.ZOOMCaptionList.removeFirst();
    z.CaptionListCreated = true;

    QByteArray body;
    for (const QString& line : z.ZOOMCaptionList)
        body += line.toUtf8() + "\r\n";
    TSendCOMTCPUDP* port = FTable.OutputPort(slot);
    auto flight = FZoomFlights.find(port);
    if (flight == FZoomFlights.end()) {
        // The entry is created on the first send for a port and is removed when that port object
        // is destroyed.
        flight = FZoomFlights.insert(port, TZoomFlight{});
        // The entry goes with the output, so a later transport at the same address starts clean.
        connect(port, &QObject::destroyed, this, [this, port] { FZoomFlights.remove(port); });
    }
    if (flight->Reply) {
        // While a request is running, a newer body replaces any body already waiting. So if three
        // captions arrive during one request, only the last one is posted next.
        flight->NextBody = body;
        flight->HasNext = true;
        return;
    }
    StartZoomRequest(port, slot, body);
}

void TOutputDispatcher::StartZoomRequest(TSendCOMTCPUDP* port, int slot, const QByteArray& body) {
    TZOOMOutput& z = FTable.ZOOM(slot);
    const QString url =
        z.ZOOMBaseURL + QStringLiteral("&seq=") + QString::number(z.ZOOMseq) + QStringLiteral("&lang=en-US");
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Accept", "application/json, text/plain; q=0.9, text/html;q=0.8,");
    request.setRawHeader("Accept-Charset", "UTF-8, *;q=0.8");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/html"));
    QNetworkReply* reply = FNetwork->post(request, body);
    // Recording the reply here is what makes later sends for this port wait, and what lets
    // ZoomFinished match the answer it receives.
    FZoomFlights[port].Reply = reply;
    ++FZoomRunning;
    // The limit is for the whole request, however the server trickles its answer.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer); // a coarse timer may end it up to 5 % early
    connect(deadline, &QTimer::timeout, reply, [reply] {
        reply->setProperty("deadlinePassed", true);
        reply->abort();
    });
    deadline->start(kZoomTimeoutMs);
    const QString shown = WithoutQuery(z.ZOOMBaseURL);
    connect(reply, &QNetworkReply::finished, this,
            [this, output = QPointer<TSendCOMTCPUDP>(port), reply, shown] {
                // The running count is decremented even when the output is gone. The reply is
                // freed only after its handling has finished.
                --FZoomRunning;
                GuardedCall([&] { ZoomFinished(output, reply, shown); });
                reply->deleteLater();
            });
    // The next request takes the next number; its answer may still move it on by 1000 first.
    z.ZOOMseq += 1;
    FTable.RaiseSequenceHighWater(z.ZOOMseq);
}

int TOutputDispatcher::SlotOf(const TSendCOMTCPUDP* port) const {
    // Returns -1 when the port is no longer in the table.
    for (int i = 0; i < TOutputPortTable::kSlots; ++i)
        if (FTable.OutputPort(i) == port) return i;
    return -1;
}

void TOutputDispatcher::ZoomFinished(const QPointer<TSendCOMTCPUDP>& output, QNetworkReply* reply,
                                     const QString& shownUrl) {
    TSendCOMTCPUDP* port = output.data();
    auto flight = port ? FZoomFlights.find(port) : FZoomFlights.end();
    const int slot = port ? SlotOf(port) : -1;
    if (flight == FZoomFlights.end() || flight->Reply != reply || slot < 0) {
        // The output was replaced by a rebuild: its answer concerns nothing that is still sent.
        if (flight != FZoomFlights.end() && flight->Reply == reply) FZoomFlights.erase(flight);
        LogFileAdd(QStringLiteral("Zoom answer for a removed output"), shownUrl);
        return;
    }
    // The slot is marked free and the waiting body is taken out before the outcome is handled, so
    // that StartZoomRequest below can claim the slot again.
    flight->Reply = nullptr;
    const bool hasNext = flight->HasNext;
    const QByteArray next = flight->NextBody;
    flight->HasNext = false;
    flight->NextBody.clear();

    QString message;
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing HTTP status attribute means no complete response ever arrived.
    if (reply->property("deadlinePassed").toBool() || !statusAttr.isValid()) {
        // No complete HTTP answer (refused, unreachable, too slow). The error text names the URL,
        // and its query holds the meeting's token: show it without.
        QString why = reply->property("deadlinePassed").toBool()
                          ? QStringLiteral("no answer within %1 ms").arg(kZoomTimeoutMs)
                          : reply->errorString();
        why.replace(reply->request().url().toString(), shownUrl);
        why.replace(FTable.ZOOM(slot).ZOOMBaseURL, shownUrl);
        message = QStringLiteral("Error: ") + QString::fromUtf8(reply->readAll()) +
                  QStringLiteral(" Error: ") + why;
        port->RecordFailure(why);
    } else if (const int status = statusAttr.toInt(); status == 200) {
        port->RecordSent();
    } else {
        port->RecordFailure(QStringLiteral("HTTP %1").arg(status));
        if (status == 403) {
            TZOOMOutput& z = FTable.ZOOM(slot);
            // A 403 moves the sequence forward by 1000 without showing a message. The HTTP failure
            // is still recorded.
            z.ZOOMseq += 1000;
            FTable.RaiseSequenceHighWater(z.ZOOMseq);
        } else {
            message = QStringLiteral("Error accessing ZOOM API, please check output settings. Code ") +
                      QString::number(status);
        }
    }
    // The answer has been applied; now the newest caption body may go.
    if (hasNext) StartZoomRequest(port, slot, next);
    if (!message.isEmpty()) emit Message(message);
}

void TOutputDispatcher::SendToObs(int slot, const QByteArray& m) {
    TZOOMOutput& z = FTable.ZOOM(slot);
    if (m.contains(BEL) || m.contains(FF)) z.ZOOMCaptionList.clear();
    const QString t = StripToCaptionText(m);
    z.ZOOMCaptionList.append(t);
    while (z.ZOOMCaptionList.size() > 3)
        z.ZOOMCaptionList.removeFirst();
    z.CaptionListCreated = true;
    // Only the newest line is sent, using the current sequence number, and the number then
    // increases by one. The three-line list is still kept for the slot.
    GuardedCall([&] { FTable.OutputPort(slot)->SetSendData(ObsCaptionMessage(t, z.ZOOMseq)); });
    z.ZOOMseq += 1;
    FTable.RaiseSequenceHighWater(z.ZOOMseq);
}
