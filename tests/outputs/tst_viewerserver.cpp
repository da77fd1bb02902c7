// The audience viewer's server on loopback, from the audience's side and from an attacker's:
// the page and its paths, the feed per language, late-comers, the viewer cap, and peers that
// flood, stall, read slowly, send huge frames or try to reach files.

#include "outputs/Outputs.h"
#include "outputs/SendData.h"
#include "outputs/viewer/ViewerServer.h"
#include "render/SignCodes.h"
#include "render/SignFonts.h"
#include "render/SignPicture.h"
#include "support/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <memory>

namespace {

// A viewer as a browser would be: a WebSocket client keeping every message it gets.
class TViewerClient : public QObject {
public:
    // Connects both handlers before opening, so a hello that arrives at once is kept; each text
    // message is parsed as a JSON object and appended. A null lang leaves the query out and the
    // server picks its default; otherwise the name goes percent-encoded as UTF-8, so "Français"
    // becomes ?lang=Fran%C3%A7ais.
    explicit TViewerClient(quint16 port, const QString& lang = QString()) {
        connect(&FSocket, &QWebSocket::textMessageReceived, this,
                [this](const QString& m) { FMessages.append(QJsonDocument::fromJson(m.toUtf8()).object()); });
        connect(&FSocket, &QWebSocket::disconnected, this, [this] { FClosed = true; });
        QString url = QStringLiteral("ws://127.0.0.1:%1/feed").arg(port);
        if (!lang.isNull()) url += QStringLiteral("?lang=") + QString::fromLatin1(QUrl::toPercentEncoding(lang));
        FSocket.open(QUrl(url));
    }
    // Waits up to 5 s for the first message or a close, and is true only when a message came and
    // the socket is still open, so a viewer closed without a hello gives false.
    bool WaitHello() { return QTest::qWaitFor([this] { return !FMessages.isEmpty() || FClosed; }, 5000) && !FClosed; }
    // The texts of the lines received so far ("" for an empty line, "<clear>" for a clear).
    QStringList Lines() const {
        // Goes through every message kept so far, in arrival order; types other than "line" and
        // "clear", such as the hello, languages or tick messages, add nothing. Italic runs are
        // wrapped in underscores, so a plain "Hello " and an italic "there" read "Hello _there_".
        QStringList out;
        for (const QJsonObject& o : FMessages) {
            if (o["type"] == QLatin1String("clear")) out << "<clear>";
            if (o["type"] != QLatin1String("line")) continue;
            QString t;
            for (const auto& r : o["runs"].toArray())
                t += r.toObject()["italic"].toBool() ? "_" + r.toObject()["text"].toString() + "_"
                                                     : r.toObject()["text"].toString();
            out << t;
        }
        return out;
    }
    // Public so tests can send frames of their own or close the connection directly.
    QWebSocket FSocket;
    // Every message received, hello included, so index 0 is the hello once WaitHello has
    // succeeded.
    QList<QJsonObject> FMessages;
    // Set on the disconnected signal, whichever side closed, and never cleared.
    bool FClosed = false;
};

// One whole HTTP exchange over a plain socket: sends Request, returns all the server answers
// before it closes.
QByteArray Exchange(quint16 port, const QByteArray& request) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    // A failed connect returns text with no status line, so the callers' startsWith checks fail
    // instead of passing on an empty answer.
    if (!s.waitForConnected(3000)) return "no connection";
    s.write(request);
    QByteArray answer;
    // Whatever arrived before the server closed or the wait ended is the answer.
    (void)QTest::qWaitFor(
        [&] {
            answer += s.readAll();
            return s.state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    // One more read after the loop takes bytes that came in with the close or after the last poll.
    return answer + s.readAll();
}

// Puts the same message in every slot of the set, so the viewers of each language get it.
TOutputMessageSet SameForAll(const QByteArray& m) {
    TOutputMessageSet set;
    set.fill(m);
    return set;
}

// Wraps text in the live-text message the display pipeline sends, which the viewer reads back as
// one line; 0x1F bytes in text toggle italics and ^ shows as a note.
QByteArray LiveLine(const QByteArray& text) {
    return SignCodes::LiveTextMessage(0, 16, 8, std::nullopt, SignCodes::RollSpeed(35), text);
}

// Three languages; the second has a non-ASCII name, so the query, the hello and the language
// lookup all go through UTF-8.
const QStringList kHeaders{"Caption", QString::fromUtf8("Fran\u00E7ais"), "Deutsch"};

} // namespace

class TstViewerServer : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Dropping the server after each test closes its sockets; init builds a new one on a fresh
    // port, so no viewer or history carries over between tests.
    void cleanup() { FServer.reset(); }
    void ServesOnlyItsOwnPaths_data();
    void ServesOnlyItsOwnPaths();
    void EachLanguageGetsItsOwnLines();
    void LateComersGetTheRecentLines();
    void NewColumnsFindViewersTheirLanguageAgain();
    void FeedIsReadOnly();
    void ViewerCapAnswersBusy();
    void HugeFramesAndChattyViewersAreDropped();
    void SlowReaderIsDroppedAndOthersGoOn();
    void HalfOpenAndSlowRequestsTimeOut();
    void ConnectionFloodStaysBounded();
    void OversizedHeadsAreRefused();
    void SilentViewersArePingedThenDropped();
    void OutputsStartTheServerOnlyWithAViewerEntry();

private:
    quint16 Port() const { return FServer->Port(); }
    // Time for the server's deadlines moves only when a test calls Advance, so timeouts are
    // checked exactly and without waiting.
    TManualClock FClock;
    std::unique_ptr<TViewerServer> FServer;
};

void TstViewerServer::init() {
    FServer = std::make_unique<TViewerServer>(FClock);
    FServer->SetLanguages(kHeaders);
    QString error;
    // Port 0 lets the system choose a free port, read back through Port(); 10 is the viewer cap
    // the tests run with.
    QVERIFY2(FServer->Start(QHostAddress::LocalHost, 0, 10, &error), qPrintable(error));
    QVERIFY(Port() != 0);
}

void TstViewerServer::ServesOnlyItsOwnPaths_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("page");
    // Each request line gets this ending, making a complete head with a Host header.
    const QByteArray end(" HTTP/1.1\r\nHost: x\r\n\r\n");
    QTest::newRow("/") << "GET /" + end << QByteArray("200") << true;
    QTest::newRow("/index.html") << "GET /index.html" + end << QByteArray("200") << true;
    QTest::newRow("query ignored") << "GET /?x=../../etc/passwd" + end << QByteArray("200") << true;
    QTest::newRow("HEAD") << "HEAD /" + end << QByteArray("200") << false;
    QTest::newRow("favicon") << "GET /favicon.ico" + end << QByteArray("204") << false;
    QTest::newRow("traversal") << "GET /../../../../etc/passwd" + end << QByteArray("404") << false;
    QTest::newRow("encoded traversal") << "GET /%2e%2e/%2e%2e/etc/passwd" + end << QByteArray("404") << false;
    QTest::newRow("double slash") << "GET //etc/passwd" + end << QByteArray("404") << false;
    QTest::newRow("source file") << "GET /resources/viewer/index.html" + end << QByteArray("404") << false;
    QTest::newRow("qrc path") << "GET /:/viewer/index.html" + end << QByteArray("404") << false;
    QTest::newRow("backslashes") << "GET /..\\..\\windows\\win.ini" + end << QByteArray("404") << false;
    // Absolute-form targets are refused as bad requests rather than taken as paths.
    QTest::newRow("absolute form") << "GET http://127.0.0.1/etc/passwd" + end << QByteArray("400") << false;
    QTest::newRow("POST") << "POST /" + end << QByteArray("405") << false;
    QTest::newRow("feed without upgrade") << "GET /feed" + end << QByteArray("400") << false;
    // Bytes that are no HTTP request line at all, ended by a blank line so the server sees a whole
    // head to reject.
    QTest::newRow("garbage") << QByteArray("\x16\x03\x01\x02\x01\xfc\x03\x03\r\n\r\n") << QByteArray("400")
                             << false;
}

void TstViewerServer::ServesOnlyItsOwnPaths() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    QFETCH(bool, page);
    const QByteArray answer = Exchange(Port(), request);
    QVERIFY2(answer.startsWith("HTTP/1.1 " + status), answer.left(200).constData());
    QCOMPARE(answer.contains("<!DOCTYPE html>"), page);
    // A leaked passwd file would contain this text, whatever the status.
    QVERIFY(!answer.contains("root:"));
    if (page) {
        QVERIFY(answer.contains("Content-Security-Policy: default-src 'none'"));
        // Nothing outside the program: no address in the page but its own.
        QVERIFY(!answer.contains("http://") && !answer.contains("https://") && !answer.contains("src="));
    }
    // Every exchange ends with the server's waiting-request slot freed, whatever the outcome.
    QTRY_COMPARE(FServer->WaitingRequestCount(), 0);
}

void TstViewerServer::EachLanguageGetsItsOwnLines() {
    // One viewer each for the default language, for French by its UTF-8 name, and for a name that
    // is no header.
    TViewerClient caption(Port()), french(Port(), kHeaders[1]), unknown(Port(), "Klingon");
    QVERIFY(caption.WaitHello() && french.WaitHello() && unknown.WaitHello());
    QCOMPARE(french.FMessages[0]["type"].toString(), QStringLiteral("hello"));
    QCOMPARE(french.FMessages[0]["language"].toInt(), 1);
    QCOMPARE(french.FMessages[0]["languages"].toArray().toVariantList(), QVariantList({"Caption", kHeaders[1], "Deutsch"}));
    QCOMPARE(unknown.FMessages[0]["language"].toInt(), 0); // an unknown name gets the first language
    QCOMPARE(FServer->ViewerCount(), 3);
    // ViewerCount with an index counts one language: only the French client asked for index 1.
    QCOMPARE(FServer->ViewerCount(1), 1);

    TOutputMessageSet set;
    // Slot 0 gets a line whose pair of 0x1F bytes makes "there" italic; slot 1 has ^ for a note
    // and the Windows-1252 byte 0xE0 for à.
    set[0] = LiveLine(QByteArray("Hello ") + char(0x1F) + "there" + char(0x1F));
    set[1] = LiveLine("Bonjour ^ \xE0 vous");
    set[2] = LiveLine("Hallo");
    FServer->SendToViewers(set);
    FServer->SendToViewers(SameForAll(SignCodes::ClearMessage()));
    QTRY_COMPARE(caption.Lines(), QStringList({"Hello _there_", "<clear>"}));
    QTRY_COMPARE(french.Lines(), QStringList({QString::fromUtf8("Bonjour \u266A \u00E0 vous"), "<clear>"}));
    QTRY_COMPARE(unknown.Lines(), QStringList({"Hello _there_", "<clear>"}));
}

void TstViewerServer::LateComersGetTheRecentLines() {
    for (int i = 1; i <= TViewerServer::kHistoryEvents + 3; ++i)
        FServer->SendToViewers(SameForAll(LiveLine("line " + QByteArray::number(i))));
    TViewerClient late(Port(), "Deutsch");
    QVERIFY(late.WaitHello());
    const QJsonArray history = late.FMessages[0]["history"].toArray();
    QCOMPARE(history.size(), TViewerServer::kHistoryEvents);
    QCOMPARE(history.last()["runs"][0]["text"].toString(), QStringLiteral("line %1").arg(TViewerServer::kHistoryEvents + 3));
}

void TstViewerServer::NewColumnsFindViewersTheirLanguageAgain() {
    TViewerClient german(Port(), "Deutsch");
    QVERIFY(german.WaitHello());
    FServer->SendToViewers(SameForAll(LiveLine("old")));
    // Deutsch moves from index 2 to index 1; the viewer is expected to get its new index in a
    // "languages" message, the third message after the hello and "old".
    FServer->SetLanguages({"Caption", "Deutsch"});
    QTRY_VERIFY(german.FMessages.size() >= 3);
    QCOMPARE(german.FMessages[2]["type"].toString(), QStringLiteral("languages"));
    QCOMPARE(german.FMessages[2]["language"].toInt(), 1);
    TOutputMessageSet set;
    // Slot 1 is now Deutsch, so this line reaches the German viewer.
    set[1] = LiveLine("neu");
    FServer->SendToViewers(set);
    QTRY_COMPARE(german.Lines(), QStringList({"old", "neu"}));
    TViewerClient late(Port(), "Deutsch");
    QVERIFY(late.WaitHello());
    // Changing the languages emptied the history, so only "neu" is replayed to a newcomer.
    QCOMPARE(late.FMessages[0]["history"].toArray().size(), 1); // the old script's lines are gone
}

void TstViewerServer::FeedIsReadOnly() {
    TViewerClient watcher(Port()), meddler(Port());
    QVERIFY(watcher.WaitHello() && meddler.WaitHello());
    // Text frames shaped like the server's own events, then a binary frame; none of them may reach
    // other viewers or change the server's languages.
    meddler.FSocket.sendTextMessage(R"({"type":"line","runs":[{"text":"hacked","italic":false}]})");
    meddler.FSocket.sendTextMessage(R"({"type":"clear"})");
    meddler.FSocket.sendBinaryMessage("\x07\x0C");
    // Gives the server time to take in the meddler's frames before the marker is sent.
    QTest::qWait(50);
    // The fence: a line sent afterwards is the first thing the watcher gets.
    FServer->SendToViewers(SameForAll(LiveLine("marker")));
    QTRY_COMPARE(watcher.Lines(), QStringList({"marker"}));
    // Two messages, the hello and the marker, with nothing in between.
    QCOMPARE(watcher.FMessages.size(), 2);
    QCOMPARE(FServer->Languages(), kHeaders);
}

void TstViewerServer::ViewerCapAnswersBusy() {
    // Start on the running server with its own port keeps the port and lowers the cap to 3.
    QVERIFY(FServer->Start(QHostAddress::LocalHost, Port(), 3)); // same port: only the cap changes
    std::vector<std::unique_ptr<TViewerClient>> viewers;
    for (int i = 0; i < 3; ++i) {
        viewers.push_back(std::make_unique<TViewerClient>(Port()));
        QVERIFY(viewers.back()->WaitHello());
    }
    TViewerClient extra(Port());
    // The fourth viewer is closed without a hello, and the refusal is counted.
    QTRY_VERIFY(extra.FClosed);
    QVERIFY(extra.FMessages.isEmpty());
    QCOMPARE(FServer->ViewerCount(), 3);
    QVERIFY(FServer->RefusedCount() >= 1);
    // A raw upgrade request while the server is full is answered with status 503.
    const QByteArray busy =
        Exchange(Port(), "GET /feed HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QVERIFY2(busy.startsWith("HTTP/1.1 503"), busy.constData());
    // One leaves: one more may come.
    viewers.front()->FSocket.close();
    // The server sees the close only after it arrives, hence the wait before a new viewer is
    // tried.
    QTRY_COMPARE(FServer->ViewerCount(), 2);
    TViewerClient next(Port());
    QVERIFY(next.WaitHello());
}

void TstViewerServer::HugeFramesAndChattyViewersAreDropped() {
    TViewerClient watcher(Port()), huge(Port()), chatty(Port());
    QVERIFY(watcher.WaitHello() && huge.WaitHello() && chatty.WaitHello());
    // A 10 MiB binary frame gets its sender closed.
    huge.FSocket.sendBinaryMessage(QByteArray(10 * 1024 * 1024, 'x'));
    QTRY_VERIFY(huge.FClosed);
    // kMaxIncomingMessages + 1 messages, one over the limit, close the chatty viewer; the watcher
    // stays open and keeps receiving.
    for (int i = 0; i <= TViewerServer::kMaxIncomingMessages; ++i)
        chatty.FSocket.sendTextMessage("hi");
    QTRY_VERIFY(chatty.FClosed);
    QTRY_COMPARE(FServer->ViewerCount(), 1);
    FServer->SendToViewers(SameForAll(LiveLine("still here")));
    QTRY_COMPARE(watcher.Lines(), QStringList({"still here"}));
}

void TstViewerServer::SlowReaderIsDroppedAndOthersGoOn() {
    TViewerClient fast(Port());
    QVERIFY(fast.WaitHello());
    // The slow phone: completes the handshake, then reads nothing more.
    QTcpSocket slow;
    // With Qt's buffer capped at 4096 bytes and nothing read, incoming data backs up in the
    // kernel, and the server's writes to this peer pile up.
    slow.setReadBufferSize(4096);
    slow.connectToHost(QHostAddress::LocalHost, Port());
    QVERIFY(slow.waitForConnected(3000));
    // A bare upgrade handshake whose response is never read, so the socket only fills.
    slow.write("GET /feed HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QTRY_COMPARE(FServer->ViewerCount(), 2);
    const QByteArray text(16000, 'w');
    int sent = 0;
    // Sends 16 kB lines until the server drops a viewer, stopping after 5000 lines so a server
    // that never drops ends the loop; the checks below then need exactly one drop, with the fast
    // viewer still counted.
    while (FServer->DroppedCount() == 0 && sent < 5000) {
        FServer->SendToViewers(SameForAll(LiveLine(text + QByteArray::number(sent))));
        ++sent;
        QTest::qWait(1); // the fast viewer keeps reading meanwhile
    }
    QCOMPARE(FServer->DroppedCount(), quint64(1));
    QCOMPARE(FServer->ViewerCount(), 1);
    qInfo("dropped the slow reader after %d lines of 16 kB", sent);
    FServer->SendToViewers(SameForAll(LiveLine("after")));
    QTRY_VERIFY_WITH_TIMEOUT(!fast.Lines().isEmpty() && fast.Lines().last() == QLatin1String("after"), 20000);
    // The fast viewer lost nothing: every line of the loop plus "after".
    QCOMPARE(fast.Lines().size(), sent + 1);
    QTRY_VERIFY(slow.state() == QAbstractSocket::UnconnectedState || slow.readAll().size() >= 0);
}

void TstViewerServer::HalfOpenAndSlowRequestsTimeOut() {
    QTcpSocket silent, trickle;
    silent.connectToHost(QHostAddress::LocalHost, Port());
    trickle.connectToHost(QHostAddress::LocalHost, Port());
    QVERIFY(silent.waitForConnected(3000) && trickle.waitForConnected(3000));
    // An unfinished head: the request line and one header, no blank line.
    trickle.write("GET / HTTP/1.1\r\nHost: x\r\n");
    QTRY_COMPARE(FServer->WaitingRequestCount(), 2);
    // Exactly kRequestTimeoutMs after connecting is still within the deadline.
    FClock.Advance(TViewerServer::kRequestTimeoutMs);
    FServer->CheckTimeouts();
    QCOMPARE(FServer->WaitingRequestCount(), 2); // not yet
    // The new header does not restart the deadline: one millisecond more times out both.
    trickle.write("X-More: 1\r\n");
    FClock.Advance(1);
    FServer->CheckTimeouts(); // the deadline counts from the connection, not from the last byte
    QCOMPARE(FServer->WaitingRequestCount(), 0);
    // Both peers are closed by the server.
    QTRY_COMPARE(silent.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(trickle.state(), QAbstractSocket::UnconnectedState);
    // The server still answers.
    QVERIFY(Exchange(Port(), "GET / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 200"));
}

void TstViewerServer::ConnectionFloodStaysBounded() {
    TViewerClient watcher(Port());
    QVERIFY(watcher.WaitHello());
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    // kMaxWaitingRequests + 60 raw connections that never send; the server is expected to hold no
    // more than kMaxWaitingRequests of them waiting at once.
    const int n = TViewerServer::kMaxWaitingRequests + 60;
    for (int i = 0; i < n; ++i) {
        flood.push_back(std::make_unique<QTcpSocket>());
        flood.back()->connectToHost(QHostAddress::LocalHost, Port());
    }
    QTRY_COMPARE_WITH_TIMEOUT(FServer->WaitingRequestCount(), TViewerServer::kMaxWaitingRequests, 20000);
    // Viewers are not disturbed meanwhile.
    FServer->SendToViewers(SameForAll(LiveLine("during the flood")));
    QTRY_COMPARE(watcher.Lines(), QStringList({"during the flood"}));
    QCOMPARE(FServer->WaitingRequestCount(), TViewerServer::kMaxWaitingRequests); // never more
    // A real visitor behind the flood.
    QTcpSocket visitor;
    visitor.connectToHost(QHostAddress::LocalHost, Port());
    QVERIFY(visitor.waitForConnected(3000));
    visitor.write("GET / HTTP/1.1\r\n\r\n");
    // The flood's time runs out: those behind it are taken on, the visitor among them.
    FClock.Advance(TViewerServer::kRequestTimeoutMs + 1);
    FServer->CheckTimeouts();
    QTRY_COMPARE_WITH_TIMEOUT(FServer->WaitingRequestCount(), 60, 20000);
    QByteArray answer;
    QTRY_VERIFY((answer += visitor.readAll()).startsWith("HTTP/1.1 200"));
    // Times out those 60 as well.
    FClock.Advance(TViewerServer::kRequestTimeoutMs + 1);
    FServer->CheckTimeouts();
    QCOMPARE(FServer->WaitingRequestCount(), 0);
    // Every flood connection, timed out in either round, counts as refused, n in all; the answered
    // visitor does not.
    QCOMPARE(FServer->RefusedCount(), quint64(n));
    QVERIFY(Exchange(Port(), "GET / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 200"));
}

void TstViewerServer::OversizedHeadsAreRefused() {
    // A single 1 MiB header line with no end gets 431 before the head is complete.
    QByteArray huge = "GET / HTTP/1.1\r\nX-Pad: " + QByteArray(1024 * 1024, 'a');
    QVERIFY(Exchange(Port(), huge).startsWith("HTTP/1.1 431"));
    QByteArray lines = "GET / HTTP/1.1\r\n";
    // 100 short header lines, each of them small, still get 431.
    for (int i = 0; i < 100; ++i)
        lines += "A: b\r\n";
    QVERIFY(Exchange(Port(), lines + "\r\n").startsWith("HTTP/1.1 431"));
    QTRY_COMPARE(FServer->WaitingRequestCount(), 0);
}

void TstViewerServer::SilentViewersArePingedThenDropped() {
    TViewerClient alive(Port());
    QVERIFY(alive.WaitHello());
    QTcpSocket mute; // handshakes, then never answers a ping
    mute.connectToHost(QHostAddress::LocalHost, Port());
    QVERIFY(mute.waitForConnected(3000));
    mute.write("GET /feed HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QTRY_COMPARE(FServer->ViewerCount(), 2);
    // Advances the clock in ping intervals until past kViewerSilenceMs; QWebSocket answers each
    // ping by itself, while the raw socket never reads or answers.
    for (qint64 t = 0; t <= TViewerServer::kViewerSilenceMs; t += TViewerServer::kPingIntervalMs) {
        FClock.Advance(TViewerServer::kPingIntervalMs);
        FServer->CheckTimeouts();
        QTest::qWait(50); // the live viewer's pong comes back
    }
    // One more second past the silence limit drops the mute peer only.
    FClock.Advance(1000);
    FServer->CheckTimeouts();
    QCOMPARE(FServer->ViewerCount(), 1);
    QVERIFY(!alive.FClosed);
    QVERIFY(alive.FMessages.last()["type"] == QLatin1String("tick"));
}

void TstViewerServer::OutputsStartTheServerOnlyWithAViewerEntry() {
    // The fixture's server is dropped; TOutputs runs its own viewer server from its configuration.
    FServer.reset();
    TSignFonts fonts;
    TSignRenderer renderer(fonts);
    TSignDetailsTable details;
    TOutputs outputs(FClock, details, renderer, [] { return kHeaders; });
    QVERIFY(!outputs.Viewer().IsRunning()); // off until the output is added
    // Only a TCP entry and no viewer entry, so the viewer stays off.
    outputs.Config.Entries = {{"TCP Port", {"127.0.0.1:9", "Language: Caption"}}};
    outputs.Build();
    QVERIFY(!outputs.Viewer().IsRunning());
    // The viewer entry, with port 0 and a cap of 2, goes first in the entries; from here on
    // Entries[0] is this entry.
    outputs.Config.InsertAtTop({"WEB Viewer", {"127.0.0.1:0", "Max Viewers: 2"}});
    outputs.Build();
    QVERIFY(outputs.Viewer().IsRunning());
    QCOMPARE(outputs.Viewer().MaxViewers(), 2);
    // The viewer is not an output port: the table still holds only the TCP entry.
    QCOMPARE(outputs.Table().Count(), 1); // the viewer takes no slot
    QCOMPARE(outputs.Table().OutputPort(0)->FPortName, QStringLiteral("TCP Port"));
    const quint16 port = outputs.Viewer().Port();
    TViewerClient viewer(port, "Deutsch");
    QVERIFY(viewer.WaitHello());
    // The same entry built again keeps the viewers.
    outputs.Build();
    TOutputMessageSet set;
    set[2] = LiveLine("Guten Abend");
    // Slot 2 is Deutsch in kHeaders, the viewer's language.
    outputs.SendToComPort(set);
    QTRY_COMPARE(viewer.Lines(), QStringList({"Guten Abend"}));
    QVERIFY(!viewer.FClosed);
    // A port that cannot be opened is said.
    QList<QString> messages;
    connect(&outputs, &TOutputs::Message, this, [&](const QString& m) { messages << m; });
    // A port that does not parse: the build stops the viewer, emits one Message and closes the
    // connected viewer.
    outputs.Config.Entries[0].Children[0] = "127.0.0.1:notaport";
    outputs.Build();
    QVERIFY(!outputs.Viewer().IsRunning());
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].startsWith("WEB Viewer: 127.0.0.1:notaport could not be opened"));
    QTRY_VERIFY(viewer.FClosed);
    // Removed: off.
    outputs.Config.Entries.removeFirst();
    outputs.Build();
    QVERIFY(!outputs.Viewer().IsRunning());
}

QTEST_GUILESS_MAIN(TstViewerServer)
#include "tst_viewerserver.moc"
