/*
 * Runs the audience viewer's web server: each TCP connection waits in FWaiting while its request
 * head is read, page and favicon requests get one answer and are closed, and a "/feed" WebSocket
 * upgrade is handed to a QWebSocketServer, counted in FHandshakes until it comes out as a viewer
 * in FViewers. SendToViewers turns each language's message into JSON events, keeps the latest in a
 * per-language history sent in every newcomer's hello, and writes them to that language's viewers.
 * A half-second timer closes slow requests, pings viewers and drops silent ones, and any viewer
 * whose unsent bytes pass the cap is dropped. Stop tears everything down and is also what the
 * destructor does.
 */
#include "outputs/viewer/ViewerServer.h"

#include "outputs/OutputConfig.h"
#include "outputs/viewer/ViewerHttp.h"
#include "outputs/viewer/ViewerText.h"
#include "support/Clock.h"
#include "support/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

// Registers the compiled-in resources that hold the page PageHtml reads; Q_INIT_RESOURCE cannot be
// used inside a namespace, so it sits in a file-level function.
static void InitViewerResources() {
    Q_INIT_RESOURCE(viewer);
}

void ViewerLog(const QString& description, const QString& data) {
    QCoreApplication* app = QCoreApplication::instance();
    // LogFileAdd is called directly on the application's thread or when there is no application;
    // from the server's thread the call is queued to the application object, with both strings
    // captured by copy.
    if (!app || QThread::currentThread() == app->thread()) {
        LogFileAdd(description, data);
        return;
    }
    QMetaObject::invokeMethod(app, [description, data] { LogFileAdd(description, data); }, Qt::QueuedConnection);
}

namespace {
// The text frame sent with every ping in CheckTimeouts.
const QString kTick = QStringLiteral("{\"type\":\"tick\"}");

// Every viewer and waiting request is an open file: make room for the cap (the usual soft
// limit of 1024 would stop a thousand viewers short).
void RaiseOpenFileLimit(int needed) {
#ifdef Q_OS_UNIX
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return;
    const rlim_t want = static_cast<rlim_t>(needed);
    // Only the soft limit is raised, capped by the hard limit unless that is unlimited, and
    // failures are ignored. Example: soft 1024, hard 4096 and 5000 needed give a soft limit of
    // 4096.
    if (rl.rlim_cur >= want) return;
    rl.rlim_cur = rl.rlim_max == RLIM_INFINITY ? want : qMin(want, rl.rlim_max);
    setrlimit(RLIMIT_NOFILE, &rl);
#else
    Q_UNUSED(needed);
#endif
}
} // namespace

// Parenting the timer to the server makes it move with the server to the server's thread.
TViewerServer::TViewerServer(TClock& clock, QObject* parent) : QObject(parent), FClock(clock), FTimer(this) {
    InitViewerResources();
    // Request limits, silence and ping intervals are checked only at this step, so each can act up
    // to half a second late.
    FTimer.setInterval(500);
    connect(&FTimer, &QTimer::timeout, this, [this] { Guarded([this] { CheckTimeouts(); }); });
}

TViewerServer::~TViewerServer() {
    Stop();
}

QByteArray TViewerServer::PageHtml() {
    // Read once on first use and kept for the run; if the resource cannot be opened the page is
    // empty and still served with 200.
    static const QByteArray page = [] {
        QFile f(QStringLiteral(":/viewer/index.html"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return page;
}

bool TViewerServer::IsRunning() const {
    return FTcp && FTcp->isListening();
}

quint16 TViewerServer::Port() const {
    // Zero stands for not listening; the host mirrors this value and treats zero as stopped.
    return IsRunning() ? FTcp->serverPort() : 0;
}

bool TViewerServer::Start(const QHostAddress& address, quint16 port, int maxViewers, QString* error) {
    FMaxViewers = qMax(1, maxViewers);
    // Already listening on the same address with port 0 or the same port keeps the running server
    // and its viewers; only the viewer cap changes. Example: Start(address, 0, 500) while on
    // address:8080 stays on 8080.
    if (IsRunning() && address == FAddress && (port == 0 || port == FTcp->serverPort())) return true;
    // Any other Start tears everything down first, so a restart drops every viewer and waiting
    // request.
    Stop();
    RaiseOpenFileLimit(FMaxViewers + kMaxWaitingRequests + 256);
    FTcp = new QTcpServer(this);
    // A house full of phones may connect in the same second (after an interval, or when the
    // program restarts): the kernel keeps that many connections for us to accept.
    FTcp->setListenBacklogSize(1024);
    if (!FTcp->listen(address, port)) {
        if (error) *error = FTcp->errorString();
        ViewerLog(QStringLiteral("Viewer server"),
                   QStringLiteral("%1:%2 %3").arg(address.toString()).arg(port).arg(FTcp->errorString()));
        // Deleted directly, since nothing has been connected to it yet.
        delete FTcp;
        FTcp = nullptr;
        return false;
    }
    FAddress = address;
    // Connections beyond kAcceptQueue stay in the kernel's backlog until NewTcpConnection takes
    // them.
    FTcp->setMaxPendingConnections(kAcceptQueue);
    connect(FTcp, &QTcpServer::newConnection, this, [this] { Guarded([this] { NewTcpConnection(); }); });
    FWebSockets = new QWebSocketServer(QStringLiteral("Lumivanta Viewer"), QWebSocketServer::NonSecureMode, this);
    // A WebSocket handshake gets the same time limit as an HTTP request, and at most
    // kMaxWaitingRequests finished handshakes wait for NewViewer.
    FWebSockets->setHandshakeTimeout(std::chrono::milliseconds(kRequestTimeoutMs));
    FWebSockets->setMaxPendingConnections(kMaxWaitingRequests);
    connect(FWebSockets, &QWebSocketServer::newConnection, this, [this] { Guarded([this] { NewViewer(); }); });
    // The timer runs only while listening; Stop stops it.
    FTimer.start();
    ViewerLog(QStringLiteral("Viewer server"),
               QStringLiteral("listening on %1:%2").arg(address.toString()).arg(FTcp->serverPort()));
    emit StateChanged();
    return true;
}

void TViewerServer::Stop() {
    // Whether anything was running decides if Stop logs and signals, so calling it while stopped,
    // as Start and the destructor do, stays quiet.
    const bool was = FTcp != nullptr;
    FTimer.stop();
    const QList<QWebSocket*> viewers = FViewers.keys();
    // The maps are emptied before the sockets are aborted, and each socket's connections to the
    // server are cut first, so the disconnected handlers cannot touch the maps or emit once per
    // viewer.
    FViewers.clear();
    for (QWebSocket* ws : viewers) {
        ws->disconnect(this);
        ws->abort();
        ws->deleteLater();
    }
    const QList<QTcpSocket*> waiting = FWaiting.keys();
    FWaiting.clear();
    for (QTcpSocket* s : waiting) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    // Sockets in their handshake belong to FWebSockets by now; only their entries are dropped
    // here.
    FHandshakes.clear();
    if (FWebSockets) {
        FWebSockets->disconnect(this);
        FWebSockets->deleteLater(); // takes the sockets still in their handshake with it
        FWebSockets = nullptr;
    }
    if (FTcp) {
        FTcp->close();
        FTcp->deleteLater();
        FTcp = nullptr;
    }
    // Histories are cleared too, so after a restart newcomers get no old captions.
    for (auto& h : FHistory)
        h.clear();
    if (was) {
        ViewerLog(QStringLiteral("Viewer server"), QStringLiteral("stopped"));
        emit StateChanged();
        emit ViewersChanged();
    }
}

// Runs on newConnection and again, queued, each time a waiting slot frees (AcceptWaiting); each
// accepted socket gets its arrival time and handlers to read its head, forget it on disconnect and
// close it once its answer is fully written.
void TViewerServer::NewTcpConnection() {
    // While the most requests are being waited for, further connections wait to be accepted
    // (a few in the server's queue, the rest in the kernel's): a flood delays newcomers by at
    // most the request time limit, and holds no more than the bound.
    while (FTcp && FTcp->hasPendingConnections() && FWaiting.size() < kMaxWaitingRequests) {
        QTcpSocket* s = FTcp->nextPendingConnection();
        if (!s) break;
        // The socket never holds more than one request head: a peer that sends more is not read
        // on (the kernel's window then stops it).
        s->setReadBufferSize(ViewerHttp::kMaxHeadBytes + 1);
        // Since is measured against kRequestTimeoutMs in CheckTimeouts; Answered makes ReadRequest
        // ignore further data.
        FWaiting.insert(s, TWaiting{FClock.NowMs(), false});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { Guarded([&] { ReadRequest(s); }); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] { ForgetWaiting(s); });
        // Closes the connection once the last byte of an answer has left, for answers Answer could
        // not finish writing at once.
        connect(s, &QTcpSocket::bytesWritten, this, [this, s] {
            auto it = FWaiting.find(s);
            if (it != FWaiting.end() && it->Answered && s->bytesToWrite() == 0) s->disconnectFromHost();
        });
        // Bytes that arrived before readyRead was connected raise no signal, so they are read now.
        if (s->bytesAvailable() > 0) ReadRequest(s);
    }
}

void TViewerServer::ForgetWaiting(QTcpSocket* s) {
    // Only a socket still in FWaiting is deleted here; one already handed to the WebSocket server
    // or removed is left alone. Either way a freed slot may let a held connection in.
    if (FWaiting.remove(s) > 0) s->deleteLater();
    AcceptWaiting();
}

void TViewerServer::AcceptWaiting() {
    // Queued, so the accepting loop runs on a later turn of the event loop instead of inside the
    // caller.
    if (FTcp && FTcp->hasPendingConnections() && FWaiting.size() < kMaxWaitingRequests)
        QMetaObject::invokeMethod(this, [this] { Guarded([this] { NewTcpConnection(); }); }, Qt::QueuedConnection);
}

void TViewerServer::Answer(QTcpSocket* s, const QByteArray& response) {
    auto it = FWaiting.find(s);
    if (it == FWaiting.end()) return;
    // Only sockets still waiting are answered, and only once: Answered turns away any later read.
    it->Answered = true;
    s->write(response);
    // Anything more the peer sends is not read: the answer is all it gets.
    disconnect(s, &QTcpSocket::readyRead, this, nullptr);
    // A short answer is often written at once and closed here; otherwise the bytesWritten handler
    // closes it when the buffer empties.
    if (s->bytesToWrite() == 0) s->disconnectFromHost();
}

void TViewerServer::ReadRequest(QTcpSocket* s) {
    auto it = FWaiting.find(s);
    // Called on every readyRead, reparsing the whole buffered head from the start until it is
    // complete.
    if (it == FWaiting.end() || it->Answered) return;
    // Peeked, not read: a WebSocket upgrade is handed over with its request still unread.
    const QByteArray head = s->peek(ViewerHttp::kMaxHeadBytes + 1);
    const TViewerRequest r = ViewerHttp::ReadRequest(head);
    using S = TViewerRequest::TStatus;
    switch (r.Status) {
    case S::Incomplete:
        return;
    case S::TooLarge:
        // FRefused counts oversized and malformed heads, full houses and timed-out requests, not
        // wrong methods or paths.
        ++FRefused;
        Answer(s, ViewerHttp::Response(431, "Request Header Fields Too Large", "text/plain", "Too large\n"));
        return;
    case S::BadRequest:
        ++FRefused;
        Answer(s, ViewerHttp::Response(400, "Bad Request", "text/plain", "Bad request\n"));
        return;
    case S::Ok:
        break;
    }
    // HEAD gets GET's status and headers without the body; any other method gets 405 with an Allow
    // header.
    const bool head_only = r.Method == "HEAD";
    if (r.Method != "GET" && !head_only) {
        Answer(s, ViewerHttp::Response(405, "Method Not Allowed", "text/plain", "Method not allowed\n", false,
                                       "Allow: GET, HEAD\r\n"));
        return;
    }
    if (r.Path == "/" || r.Path == "/index.html") {
        // The policy lets the page run only its inline script and style, show only data: images,
        // and connect only back to this server.
        Answer(s, ViewerHttp::Response(
                      200, "OK", "text/html; charset=utf-8", PageHtml(), head_only,
                      "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; "
                      "script-src 'unsafe-inline'; connect-src 'self'; img-src data:\r\n"
                      "Referrer-Policy: no-referrer\r\n"));
        return;
    }
    if (r.Path == "/favicon.ico") {
        Answer(s, ViewerHttp::Response(204, "No Content", QByteArray(), QByteArray(), head_only));
        return;
    }
    if (r.Path != "/feed") {
        Answer(s, ViewerHttp::Response(404, "Not Found", "text/plain", "Not found\n", head_only));
        return;
    }
    // "/feed" is served only as a WebSocket upgrade; a plain GET or a HEAD of it gets 400.
    if (!r.WebSocketUpgrade || head_only) {
        Answer(s, ViewerHttp::Response(400, "Bad Request", "text/plain", "WebSocket only\n"));
        return;
    }
    // Handshakes that never became viewers (the WebSocket server gave them up) stop counting.
    const qint64 now = FClock.NowMs();
    for (auto h = FHandshakes.begin(); h != FHandshakes.end();)
        h = now - h.value() > 2 * kRequestTimeoutMs ? FHandshakes.erase(h) : std::next(h);
    // Viewers and handshakes in progress both count against the cap, so upgrades arriving together
    // cannot overshoot it. Example: cap 500 with 498 viewers and 2 handshakes answers 503 with
    // Retry-After.
    if (FViewers.size() + FHandshakes.size() >= FMaxViewers) {
        ++FRefused;
        Answer(s, ViewerHttp::Response(503, "Service Unavailable", "text/plain", "Too many viewers\n", false,
                                       "Retry-After: 30\r\n"));
        return;
    }
    // The socket leaves the waiting set, freeing a slot, and loses every connection to the server
    // before the WebSocket server takes it; because the head was only peeked, the WebSocket server
    // reads the upgrade request itself.
    FWaiting.remove(s);
    AcceptWaiting();
    s->disconnect(this);
    FHandshakes.insert(s, now);
    // The handshake entry goes when the socket is destroyed, whatever the handshake's outcome.
    connect(s, &QObject::destroyed, this, [this, s] { FHandshakes.remove(s); });
    FWebSockets->handleConnection(s);
}

void TViewerServer::NewViewer() {
    while (FWebSockets && FWebSockets->hasPendingConnections()) {
        QWebSocket* ws = FWebSockets->nextPendingConnection();
        if (!ws) break;
        // The handshake is over: this connection no longer counts as one.
        QTcpSocket* tcp = nullptr;
        // The TCP socket of this handshake is found by matching the peer's address and port.
        for (auto h = FHandshakes.begin(); h != FHandshakes.end(); ++h) {
            if (h.key()->peerPort() == ws->peerPort() && h.key()->peerAddress() == ws->peerAddress()) {
                tcp = h.key();
                FHandshakes.erase(h);
                break;
            }
        }
        // Parented to the server so it belongs to the server's object tree on the server's thread.
        ws->setParent(this);
        // Checked again here: a handshake whose entry has already been removed no longer counted
        // toward the cap.
        if (FViewers.size() >= FMaxViewers) {
            ++FRefused;
            ws->abort();
            ws->deleteLater();
            continue;
        }
        // Both incoming limits use kMaxIncomingFrameBytes, since viewers only receive.
        ws->setMaxAllowedIncomingFrameSize(kMaxIncomingFrameBytes);
        ws->setMaxAllowedIncomingMessageSize(kMaxIncomingFrameBytes);
        // The WebSocket answers every ping by itself, whether or not the peer reads the pongs:
        // each time a viewer sends, what it has left unread is weighed as for the captions, so
        // a ping flood cannot pile up pongs.
        if (tcp)
            connect(tcp, &QTcpSocket::readyRead, this, [this, ws] {
                if (FViewers.contains(ws) && ws->bytesToWrite() > kMaxUnsentBytes)
                    DropViewer(ws, QStringLiteral("fell behind"));
            });
        TViewer v;
        // The lang parameter comes from the upgrade request's URL; the asked name is kept so
        // SetLanguages can map it again when the languages change.
        v.AskedLanguage = ViewerHttp::QueryValue(ws->requestUrl().query(QUrl::FullyEncoded).toLatin1(), "lang");
        // An unknown or missing name falls back to language 0 through LanguageIndex.
        v.Language = LanguageIndex(v.AskedLanguage);
        // Both times start at the handshake, so the first ping comes one interval later and
        // silence is measured from now.
        v.LastHeard = v.LastPing = FClock.NowMs();
        FViewers.insert(ws, v);
        // Read-only: whatever a viewer sends only counts against it.
        auto incoming = [this, ws] {
            auto it = FViewers.find(ws);
            if (it == FViewers.end()) return;
            it->LastHeard = FClock.NowMs();
            // Every text or binary message counts; past kMaxIncomingMessages the viewer is
            // dropped, although each message also refreshes LastHeard.
            if (++it->Incoming > kMaxIncomingMessages) DropViewer(ws, QStringLiteral("sent messages"));
        };
        connect(ws, &QWebSocket::textMessageReceived, this, incoming);
        connect(ws, &QWebSocket::binaryMessageReceived, this, incoming);
        connect(ws, &QWebSocket::pong, this, [this, ws] {
            auto it = FViewers.find(ws);
            if (it != FViewers.end()) it->LastHeard = FClock.NowMs();
        });
        // A viewer that closes by itself is removed and deleted without counting as dropped.
        connect(ws, &QWebSocket::disconnected, this, [this, ws] {
            if (FViewers.remove(ws) > 0) {
                ws->deleteLater();
                emit ViewersChanged();
            }
        });
        // Drops are collected and done after sending, the same pattern the loops over FViewers use
        // so the map is never changed while it is iterated.
        QList<QWebSocket*> toDrop;
        SendTo(ws, HelloJson(v), toDrop);
        for (QWebSocket* d : toDrop)
            DropViewer(d, QStringLiteral("fell behind"));
        emit ViewersChanged();
    }
}

void TViewerServer::DropViewer(QWebSocket* ws, const QString& why) {
    // Removing first makes any repeat a no-op; in SendToViewers a viewer that falls behind can be
    // listed once for each event sent to it.
    if (FViewers.remove(ws) == 0) return;
    ++FDropped;
    ViewerLog(QStringLiteral("Viewer dropped"),
               QStringLiteral("%1:%2 %3").arg(ws->peerAddress().toString()).arg(ws->peerPort()).arg(why));
    ws->disconnect(this);
    ws->abort();
    ws->deleteLater();
    emit ViewersChanged();
}

void TViewerServer::SendTo(QWebSocket* ws, const QString& text, QList<QWebSocket*>& toDrop) {
    ws->sendTextMessage(text);
    // Handed to the kernel now rather than on the next turn of the event loop: with hundreds of
    // viewers, waiting for each socket's turn is what would make the last one late.
    ws->flush();
    // The check comes after the flush, so only bytes the kernel did not take count against
    // kMaxUnsentBytes.
    if (ws->bytesToWrite() > kMaxUnsentBytes) toDrop.append(ws);
}

int TViewerServer::ViewerCount(int language) const {
    int n = 0;
    // A linear count over all viewers.
    for (const TViewer& v : FViewers)
        if (v.Language == language) ++n;
    return n;
}

int TViewerServer::LanguageIndex(const QString& name) const {
    const int i = IndexFromLanguage(name, FLanguages);
    // Names not found, or found at an index past kLanguageCount, fall back to 0.
    return i < 0 || i >= kLanguageCount ? 0 : i;
}

QString TViewerServer::HelloJson(const TViewer& v) const {
    QJsonArray history;
    // History entries are kept as JSON text and parsed back into objects, so the hello's history
    // is an array of objects, not of strings.
    for (const QString& e : FHistory[size_t(v.Language)])
        history.append(QJsonDocument::fromJson(e.toUtf8()).object());
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("hello")},
                  {QStringLiteral("languages"), QJsonArray::fromStringList(FLanguages)},
                  {QStringLiteral("language"), v.Language},
                  {QStringLiteral("history"), history}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void TViewerServer::SetLanguages(const QStringList& headers) {
    // With no headers one language named "Caption" is used; an unchanged list returns early,
    // keeping histories and sending nothing.
    const QStringList languages = headers.isEmpty() ? QStringList{QStringLiteral("Caption")} : headers;
    if (languages == FLanguages) return;
    FLanguages = languages;
    // Histories belong to the old columns, so they are cleared.
    for (auto& h : FHistory)
        h.clear();
    QList<QWebSocket*> toDrop;
    for (auto it = FViewers.begin(); it != FViewers.end(); ++it) {
        // Each viewer's asked name is looked up again, so a language that moved column follows it
        // and one that vanished falls back to 0.
        it->Language = LanguageIndex(it->AskedLanguage);
        const QJsonObject o{{QStringLiteral("type"), QStringLiteral("languages")},
                            {QStringLiteral("languages"), QJsonArray::fromStringList(FLanguages)},
                            {QStringLiteral("language"), it->Language}};
        SendTo(it.key(), QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)), toDrop);
    }
    for (QWebSocket* d : toDrop)
        DropViewer(d, QStringLiteral("fell behind"));
}

void TViewerServer::SendToViewers(const TOutputMessageSet& tx) {
    if (!IsRunning()) return;
    // Only languages present both in FLanguages and below kLanguageCount get events.
    const int languages = qMin(static_cast<int>(FLanguages.size()), kLanguageCount);
    std::array<QStringList, kLanguageCount> texts;
    for (int i = 0; i < languages; ++i) {
        // Languages that got the same message (quick text, clears) share the work.
        int same = -1;
        // Message i is compared with each earlier one and the first equal one's texts are reused.
        // Example: three languages all cleared make languages 1 and 2 copy language 0's texts.
        for (int j = 0; j < i && same < 0; ++j)
            if (tx[size_t(j)] == tx[size_t(i)]) same = j;
        if (same >= 0) {
            texts[size_t(i)] = texts[size_t(same)];
        } else {
            for (const TViewerEvent& e : ViewerEventsFromMessage(tx[size_t(i)]))
                texts[size_t(i)].append(ViewerEventJson(e));
        }
        // Each event is added to its language's history, the oldest dropped past kHistoryEvents,
        // whether or not any viewer reads that language.
        auto& history = FHistory[size_t(i)];
        for (const QString& t : texts[size_t(i)]) {
            history.push_back(t);
            while (history.size() > size_t(kHistoryEvents))
                history.pop_front();
        }
    }
    QList<QWebSocket*> toDrop;
    for (auto it = FViewers.cbegin(); it != FViewers.cend(); ++it) {
        // Viewers whose language index is past the current count get nothing.
        if (it->Language >= languages) continue;
        for (const QString& t : texts[size_t(it->Language)])
            SendTo(it.key(), t, toDrop);
    }
    for (QWebSocket* d : toDrop)
        DropViewer(d, QStringLiteral("fell behind"));
}

void TViewerServer::CheckTimeouts() {
    const qint64 now = FClock.NowMs();
    QList<QTcpSocket*> late;
    for (auto it = FWaiting.cbegin(); it != FWaiting.cend(); ++it)
        if (now - it->Since > kRequestTimeoutMs) late.append(it.key());
    for (QTcpSocket* s : late) {
        FWaiting.remove(s);
        ++FRefused;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    // Freed slots let held connections in.
    if (!late.isEmpty()) AcceptWaiting();
    QList<QWebSocket*> silent, toDrop;
    for (auto it = FViewers.begin(); it != FViewers.end(); ++it) {
        // Silence past kViewerSilenceMs drops the viewer; otherwise a ping and a tick go out every
        // kPingIntervalMs, and pongs or any message refresh LastHeard.
        if (now - it->LastHeard > kViewerSilenceMs) {
            silent.append(it.key());
        } else if (now - it->LastPing >= kPingIntervalMs) {
            it->LastPing = now;
            it.key()->ping();
            SendTo(it.key(), kTick, toDrop);
        }
    }
    for (QWebSocket* ws : silent)
        DropViewer(ws, QStringLiteral("silent"));
    for (QWebSocket* ws : toDrop)
        DropViewer(ws, QStringLiteral("fell behind"));
}

QStringList TViewerServer::UrlsFor(const QHostAddress& address, quint16 portNumber) {
    // Without a port there is no URL; a specific address gives just that one, and a wildcard gives
    // one URL per IPv4 address of each interface that is up and running.
    if (portNumber == 0) return {};
    const QString port = QString::number(portNumber);
    auto url = [&](const QHostAddress& a) {
        // IPv6 hosts go in brackets, as URLs require.
        const QString host = a.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QLatin1Char('[') + a.toString() + QLatin1Char(']')
                                 : a.toString();
        return QStringLiteral("http://%1:%2/").arg(host, port);
    };
    if (address != QHostAddress::AnyIPv4 && address != QHostAddress::Any && address != QHostAddress::AnyIPv6)
        return {url(address)};
    QStringList adapters, loopback;
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        const auto flags = nif.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)) continue;
        for (const QNetworkAddressEntry& e : nif.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() != QAbstractSocket::IPv4Protocol) continue;
            (a.isLoopback() ? loopback : adapters) << url(a);
        }
    }
    // Adapter addresses come before loopback ones, so the first URL is one other devices can reach
    // when there is any.
    return adapters + loopback;
}
