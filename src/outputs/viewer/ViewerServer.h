#pragma once
// The audience viewer's server: one TCP port serves the viewer page over HTTP and, on "/feed",
// a WebSocket feed of the captions. Each viewer chooses a language ("/feed?lang=NAME", the
// header of one of the script's Caption and language columns; the first when the name is
// unknown) and receives, as JSON text messages:
//   {"type":"hello","languages":[...],"language":i,"history":[events...]} on connecting,
//   {"type":"languages","languages":[...],"language":i} when the script's columns change,
//   {"type":"line","runs":[{"text":"...","italic":false},...]} and {"type":"clear"} as the
//   captions go out (ViewerText.h), and {"type":"tick"} every 20 s so a page can tell that it
//   still hears the server.
//
// The feed is read-only: nothing a viewer sends is acted on. Every peer is bounded:
//  - a request head may be at most 8 KiB and 64 lines, and must arrive within 5 s;
//  - at most 256 connections may be waiting for their request at once (more wait to be
//    accepted until one of them is done);
//  - only "/", "/index.html", "/favicon.ico" and "/feed" exist; nothing names a file;
//  - the number of viewers is capped (MaxViewers); a viewer over the cap is answered 503;
//  - a viewer whose unsent data passes 256 KiB is dropped, so a slow phone holds neither memory
//    nor the others' captions (the pongs the WebSocket answers a viewer's pings with count too);
//    so is one that sends frames over 1 KiB, sends more than 16 messages, or has not answered a
//    ping for 60 s.
// Time is read through the injected clock; CheckTimeouts runs from a timer (tests call it).

#include "outputs/OutputMessageSet.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>
#include <exception>
#include <deque>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class TClock;

// The log, from whichever thread the server runs on (the log itself is the window thread's).
void ViewerLog(const QString& description, const QString& data = QString());
// Runs Fn; an error is logged and goes no further (the viewers must never stop the show).
template <class Fn>
void Guarded(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ViewerLog(QStringLiteral("Viewer server error"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ViewerLog(QStringLiteral("Viewer server error"), QStringLiteral("unknown error"));
    }
}

class TViewerServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultMaxViewers = 1000;
    static constexpr quint16 kDefaultPort = 8080;
    static constexpr qint64 kRequestTimeoutMs = 5000;
    static constexpr int kMaxWaitingRequests = 256;
    static constexpr int kAcceptQueue = 32; // accepted, not yet taken on
    static constexpr qint64 kMaxUnsentBytes = 256 * 1024;
    static constexpr quint64 kMaxIncomingFrameBytes = 1024;
    static constexpr int kMaxIncomingMessages = 16;
    static constexpr qint64 kPingIntervalMs = 20000;
    static constexpr qint64 kViewerSilenceMs = 60000;
    static constexpr int kHistoryEvents = 8;

    explicit TViewerServer(TClock& clock, QObject* parent = nullptr);
    ~TViewerServer() override;

    // Listens on Address:Port (port 0: any free port). Already listening there: only the cap
    // changes and the viewers stay. False, with Error, when the port cannot be opened.
    bool Start(const QHostAddress& address, quint16 port, int maxViewers, QString* error = nullptr);
    // Closes the port and every connection.
    void Stop();
    bool IsRunning() const;
    QHostAddress Address() const { return FAddress; }
    quint16 Port() const;
    int MaxViewers() const { return FMaxViewers; }

    // The Caption column's and the language columns' headers, in order. Viewers find their
    // language again by name; the captions kept for late-comers belong to the old columns and go.
    void SetLanguages(const QStringList& headers);
    QStringList Languages() const { return FLanguages; }

    // One message set from the dispatcher: each language's viewers get its lines and clears.
    void SendToViewers(const TOutputMessageSet& tx);

    // Closes connections whose time is up and pings the viewers.
    void CheckTimeouts();

    int ViewerCount() const { return static_cast<int>(FViewers.size()); }
    int WaitingRequestCount() const { return static_cast<int>(FWaiting.size()); }
    int HandshakeCount() const { return static_cast<int>(FHandshakes.size()); }
    int ViewerCount(int language) const;
    // Viewers dropped for falling behind or misbehaving; connections refused (cap, limits).
    quint64 DroppedCount() const { return FDropped; }
    quint64 RefusedCount() const { return FRefused; }

    // The addresses a phone can use to open the page: the listening address, or, when listening
    // on every adapter, each running adapter's IPv4 address (loopback last).
    QStringList ViewerUrls() const { return IsRunning() ? UrlsFor(FAddress, Port()) : QStringList(); }
    static QStringList UrlsFor(const QHostAddress& address, quint16 port);

    // The page the server gives.
    static QByteArray PageHtml();

signals:
    void StateChanged(); // started or stopped
    void ViewersChanged();

private:
    struct TWaiting {
        qint64 Since = 0;
        bool Answered = false; // the answer is being written; the connection closes after it
    };
    struct TViewer {
        int Language = 0;
        QString AskedLanguage;
        qint64 LastHeard = 0;
        qint64 LastPing = 0;
        int Incoming = 0;
    };
    void NewTcpConnection();
    void ReadRequest(QTcpSocket* s);
    void Answer(QTcpSocket* s, const QByteArray& response);
    void ForgetWaiting(QTcpSocket* s);
    void AcceptWaiting();
    void NewViewer();
    void DropViewer(QWebSocket* ws, const QString& why);
    void SendTo(QWebSocket* ws, const QString& text, QList<QWebSocket*>& toDrop);
    int LanguageIndex(const QString& name) const;
    QString HelloJson(const TViewer& v) const;

    TClock& FClock;
    QTcpServer* FTcp = nullptr;
    QWebSocketServer* FWebSockets = nullptr;
    QHostAddress FAddress;
    int FMaxViewers = kDefaultMaxViewers;
    QStringList FLanguages{QStringLiteral("Caption")};
    QHash<QTcpSocket*, TWaiting> FWaiting;
    // Upgrades handed to the WebSocket server and not yet viewers, with when they were handed.
    QHash<QTcpSocket*, qint64> FHandshakes;
    QHash<QWebSocket*, TViewer> FViewers;
    std::array<std::deque<QString>, kLanguageCount> FHistory;
    quint64 FDropped = 0;
    quint64 FRefused = 0;
    QTimer FTimer; // a child, so it moves with the server to the server's thread
};
