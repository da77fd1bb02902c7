#pragma once
// The output dispatcher: SendToComPort walks the output port table and sends each slot the
// message of its language in the slot's wire format:
//  - "TCP Lumivanta" / "TCP Lumivanta RGB": speed ("SESS"/"SEII40"/"SESS40") and brightness
//    ("SB") commands, then the rendered picture as a 1- or 4-bit BMP;
//  - "TextIP Port": the text without sign codes, "^" as a music note, CR LF;
//  - "ZOOM Port": an HTTP POST of the last three captions; "OBS Port": a SendCaptions message;
//  - "TABLET Port": the message with a random 4-digit suffix;
//  - serial, TCP, UDP and anything else: the message unchanged.
// Also RemoveInvalidCharacter, the clean-up of typographic characters for text imports.
//
// Nothing here waits: Zoom requests run in the background and report failures through Message.
// Each Zoom output has at most one request in flight, so its requests arrive in order and the
// answer to one (403 moves the sequence on) is applied before the next leaves. A caption given
// meanwhile replaces any body still waiting: the newest body carries the last three captions.
// Every request has 3000 ms to complete.

#include "outputs/OutputMessageSet.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class TOutputPortTable;
class TSendCOMTCPUDP;
class TSignRenderer;

// The 72-character speed table of the signs (index n is the digit for value n).
extern const char kSpeedTable[];

// Strip: drops BEL, TAB, FF, CR and DEL, and every VT with the two bytes after it.
QByteArray StripSignCodes(const QByteArray& m);
// The text services' form: stripped, decoded, every "^" a music note.
QString StripToCaptionText(const QByteArray& m);
// The speed command of a sign message for a sign of firmware Version (times ten).
QByteArray LumivantaSpeedCommand(const QByteArray& m, int version);
// The brightness command for brightness step Level and the slot's DisplayBrightness.
QByteArray LumivantaBrightnessCommand(int level, int displayBrightness);
// The RGB sign's picture: the yellow palette entry becomes YellowReplacement (0xRRGGBB) and
// every lit pixel takes palette number RGBOutputColour.
QByteArray RewriteRgbBmp(QByteArray bmp, quint32 yellowReplacement, quint8 rgbOutputColour);
// The OBS SendCaptions message; the caption is escaped as a JSON string (plain captions give
// exactly {"text":"Hello","request-type":"SendCaptions","message-id":"100"}).
QString ObsCaptionMessage(const QString& caption, int seq);
// The clean-up of typographic characters (on text in Windows-1252).
QByteArray RemoveInvalidCharacter(const QByteArray& tempString);

class TOutputDispatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kZoomTimeoutMs = 3000;

    TOutputDispatcher(TOutputPortTable& table, TSignRenderer& renderer, QObject* parent = nullptr);

    void SendToComPort(const TOutputMessageSet& tx);

    int LastBrightnessLevel() const { return FLastBrightnessLevel; }
    // The source of the tablets' random suffix (0..65534); tests fix it.
    void SetRandomSource(std::function<int()> random) { FRandom = std::move(random); }
    // Zoom requests in flight, over all outputs.
    int ZoomRequestsRunning() const { return FZoomRunning; }

signals:
    // A text for the captioner (Zoom errors), shown without stopping the show.
    void Message(const QString& text);

private:
    void SendToSign(int slot, const QByteArray& m, bool rgb);
    // One Zoom output's request state, keyed by its transport (a rebuild makes new transports,
    // so an answer never reaches an output it was not sent for).
    struct TZoomFlight {
        QNetworkReply* Reply = nullptr; // the request in flight
        bool HasNext = false;
        QByteArray NextBody; // the newest body given while the request is in flight
    };
    void SendToZoom(int slot, const QByteArray& m);
    void StartZoomRequest(TSendCOMTCPUDP* port, int slot, const QByteArray& body);
    void ZoomFinished(const QPointer<TSendCOMTCPUDP>& port, QNetworkReply* reply, const QString& shownUrl);
    int SlotOf(const TSendCOMTCPUDP* port) const;
    void SendToObs(int slot, const QByteArray& m);

    TOutputPortTable& FTable;
    TSignRenderer& FRenderer;
    QNetworkAccessManager* FNetwork;
    int FLastBrightnessLevel = 0;
    int FZoomRunning = 0;
    std::function<int()> FRandom;
    QHash<QString, QByteArray> FPictures; // the signs' pictures of the message set being sent
    QHash<const TSendCOMTCPUDP*, TZoomFlight> FZoomFlights;
};
