// The dispatcher's wire formats, byte for byte: pure encoders first, then one output of every
// kind against real peers (loopback TCP/UDP listeners, a socat serial line, a loopback HTTP
// server for Zoom, a loopback WebSocket server for OBS, two sign emulators). Runs in its own
// network namespace so fixed ports (4000) are free.

#include "outputs/Dispatcher.h"
#include "outputs/OutputPortTable.h"
#include "outputs/SendData.h"
#include "outputs/TabletChannels.h"
#include "render/SignBitmap.h"
#include "render/SignFonts.h"
#include "render/SignPicture.h"
#include "support/Clock.h"
#include "support/Cp1252.h"

#include "outputs/NetTestHelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

#include <functional>

using namespace nettest;

// A loopback HTTP server: keeps each request (head and body) and answers with NextStatus, or,
// while Hold is set, keeps the answers back until ReleaseFirst gives the oldest one a status.
class THttpPeer : public QObject {
public:
    THttpPeer() {
        FServer.listen(QHostAddress::LocalHost);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            // Each accepted connection gets its own heap buffer, shared by that socket's two
            // slots, so bytes from one readyRead can wait for the rest of a request that arrives
            // in pieces.
            while (QTcpSocket* s = FServer.nextPendingConnection()) {
                auto* buf = new QByteArray;
                connect(s, &QTcpSocket::readyRead, this, [this, s, buf] {
                    *buf += s->readAll();
                    // One read can hold several requests, so each pass takes one whole request off
                    // the front of the buffer and returns as soon as the rest is incomplete.
                    for (;;) {
                        const qsizetype end = buf->indexOf("\r\n\r\n");
                        if (end < 0) return;
                        const QByteArray head = buf->left(end);
                        // With no Content-Length line the length stays 0, so the request ends at
                        // the blank line; the lowercased match ignores header case, and mid(15)
                        // skips the 15 characters of "content-length:", so "Content-Length: 12\r"
                        // gives " 12\r", trimmed to 12.
                        int length = 0;
                        for (const QByteArray& line : head.split('\n'))
                            if (line.toLower().startsWith("content-length:"))
                                length = line.mid(15).trimmed().toInt();
                        // The body must be complete as well: with the blank line at 100 and a
                        // length of 12, at least 116 bytes must be buffered.
                        if (buf->size() < end + 4 + length) return;
                        // Heads and Bodies are appended together, so index i of each belongs to
                        // the same request; sentByServer in the model test pairs them that way.
                        Heads.append(head);
                        Bodies.append(buf->mid(end + 4, length));
                        buf->remove(0, end + 4 + length);
                        // The guarded pointer lets an answer that is released after the socket has
                        // gone write nothing instead of touching a deleted socket.
                        const QPointer<QTcpSocket> peer(s);
                        // The reply's two-byte body "ok" matches its Content-Length of 2, so the
                        // client sees a complete response with the chosen status.
                        auto answer = [peer](int status) {
                            if (peer)
                                peer->write("HTTP/1.1 " + QByteArray::number(status) +
                                            " X\r\nContent-Length: 2\r\n\r\nok");
                        };
                        // While Hold is set, answers queue in the order the requests arrived;
                        // ReleaseFirst always answers the oldest one.
                        if (Hold)
                            Held.append(answer);
                        else
                            answer(NextStatus);
                    }
                });
                // The socket itself is the context object, so this slot goes with the socket; it
                // is the only place the buffer is freed.
                connect(s, &QTcpSocket::disconnected, s, [s, buf] {
                    delete buf;
                    s->deleteLater();
                });
            }
        });
    }
    QTcpServer FServer;
    QList<QByteArray> Heads;
    QList<QByteArray> Bodies;
    int NextStatus = 200;
    bool Hold = false;
    QList<std::function<void(int)>> Held;
    // Releasing with nothing held does nothing.
    void ReleaseFirst(int status) {
        if (!Held.isEmpty()) Held.takeFirst()(status);
    }
};

// A loopback HTTP server that answers every request with a 200 head and then one body byte every
// 300 ms, never finishing within the Zoom limit.
class TTrickleHttpPeer : public QObject {
public:
    // Listens on a port the system chooses; tests read it back through FServer.serverPort().
    TTrickleHttpPeer() {
        FServer.listen(QHostAddress::LocalHost);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = FServer.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    const QByteArray got = s->readAll();
                    // Only a chunk that starts a request counts, so a body arriving in a later
                    // chunk is not counted as a second request.
                    if (!got.startsWith("POST ")) return;
                    ++Requests;
                    // The head promises 1000 body bytes but one arrives every 300 ms, so the body
                    // cannot finish for minutes while the connection never goes quiet.
                    s->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
                    // The timer is parented to the socket, so it stops and is freed with it.
                    auto* drip = new QTimer(s);
                    connect(drip, &QTimer::timeout, s, [s] { s->write("x"); });
                    drip->start(300);
                });
            }
        });
    }
    QTcpServer FServer;
    int Requests = 0;
};

class TstDispatcher : public QObject {
    Q_OBJECT
private slots:
    // Fonts are loaded once; every rig and the expected renderer in the sign test are built from
    // FFonts.
    void initTestCase() { QVERIFY(FFonts.LoadSignFonts()); }
    void SpeedCommand_data();
    void SpeedCommand();
    void BrightnessCommand_data();
    void BrightnessCommand();
    void StripAndTextIp();
    void RemoveInvalidCharacter_data();
    void RemoveInvalidCharacter();
    void ObsMessageIsAlwaysJson();
    void RgbRewrite();
    void PlainKindsTabletsAndSkippedLanguage();
    void SerialGetsTheMessageUnchanged();
    void ZoomPostsTheLastThreeCaptions();
    void ZoomKeepsOneRequestInFlight_data();
    void ZoomKeepsOneRequestInFlight();
    void ZoomAnswerAfterRebuildTouchesOnlyItsOwnOutput();
    void ZoomRequestHasAWholeRequestDeadline();
    void ZoomRequestsFollowAModelOfOneInFlight();
    void ObsSendsCaptionsOverWebSocket();
    void SignsGetCommandsAndPictures();
    void RgbSignWithoutCustomColourShowsYellow();
    void SlotsAfterAnEmptySlotAreServed();

private:
    TSignFonts FFonts;
};

// Each row pairs raw message bytes and a firmware version number with the speed command expected
// for them.
void TstDispatcher::SpeedCommand_data() {
    QTest::addColumn<QByteArray>("m");
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("no roll code") << QByteArray("\x0B"
                                                "FAHello\r")
                                  << 23 << QByteArray("SESS00");
    // The same message under versions 19 and 20 gives different commands, so the version threshold
    // lies between the two.
    QTest::newRow("^ old firmware") << QByteArray("\x0BR^Hi\r") << 19 << QByteArray("SESSFF");
    QTest::newRow("^ version 2.0") << QByteArray("\x0BR^Hi\r") << 20 << QByteArray("SESSIC");
    QTest::newRow("below 64") << QByteArray("\x0BR0Hi\r") << 23
                              << QByteArray("SESSTA"); // (48 + 1) * 10 = 490: 30, 10
    QTest::newRow("clear line") << QByteArray("\x07") << 23 << QByteArray("SESS40");
    QTest::newRow("blanking") << QByteArray("\x0C") << 23 << QByteArray("SEII40");
    QTest::newRow("beyond the table") << QByteArray("\x0BR\xFFHi\r") << 23 << QByteArray("SESS~F");
    // A code at the very end with nothing after it gives the same command as a message with no
    // code.
    QTest::newRow("code at the end") << QByteArray("Hi\x0BR") << 23 << QByteArray("SESS00");
}

void TstDispatcher::SpeedCommand() {
    QFETCH(QByteArray, m);
    QFETCH(int, version);
    QFETCH(QByteArray, command);
    QCOMPARE(LumivantaSpeedCommand(m, version), command);
}

// Each row pairs a level and a brightness setting with the expected command.
void TstDispatcher::BrightnessCommand_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("11 at 100") << 11 << 100 << QByteArray("SB7F");
    // Brightness 200 doubles the result of brightness 100 (7F to FE), but level 0 gives FF at both
    // settings, so the result is capped at FF.
    QTest::newRow("11 at 200") << 11 << 200 << QByteArray("SBFE");
    QTest::newRow("0 at 200") << 0 << 200 << QByteArray("SBFF");
    QTest::newRow("22 dark") << 22 << 100 << QByteArray("SB00");
    // Levels from 22 upwards all give 00.
    QTest::newRow("beyond dark") << 30 << 100 << QByteArray("SB00");
    QTest::newRow("0 at 100") << 0 << 100 << QByteArray("SBFF");
}

void TstDispatcher::BrightnessCommand() {
    QFETCH(int, level);
    QFETCH(int, brightness);
    QFETCH(QByteArray, command);
    QCOMPARE(LumivantaBrightnessCommand(level, brightness), command);
}

// The third call checks that a trailing code byte with nothing after it is dropped.
// StripToCaptionText turns ^ into the music note and reads the single byte E9 as é.
void TstDispatcher::StripAndTextIp() {
    QCOMPARE(StripSignCodes("\x0B"
                            "FA\tHello\r"),
             QByteArray("Hello"));
    QCOMPARE(StripSignCodes("\x07\x0C\x7F"
                            "a\x0BI1b\x0BI0\r"),
             QByteArray("ab"));
    QCOMPARE(StripSignCodes("x\x0B"), QByteArray("x"));
    QCOMPARE(StripToCaptionText("^ la\xE9 ^\r"), QString::fromUtf8("\u266A la\u00E9 \u266A"));
}

// Each row gives Unicode text and the bytes expected after Cp1252::Encode and
// RemoveInvalidCharacter; plain and curly double quotes both become A8.
void TstDispatcher::RemoveInvalidCharacter_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("curly double") << QString::fromUtf8("\u201CHi\u201D") << QByteArray("\xA8Hi\xA8");
    QTest::newRow("curly single") << QString::fromUtf8("\u2018a\u2019") << QByteArray("'a'");
    QTest::newRow("ellipsis dash") << QString::fromUtf8("a\u2026b\u2013c") << QByteArray("a...b-c");
    QTest::newRow("plain quote") << QString("say \"x\"") << QByteArray("say \xA8x\xA8");
    // The last row is UTF-8 punctuation misread as ANSI text; those multi-character sequences
    // still come out as single plain characters.
    QTest::newRow("utf-8 read as ansi")
        << QString::fromUtf8("\u00E2\u20AC\u0153a\u00E2\u20AC\u009D \u00E2\u20AC\u02DCb\u00E2\u20AC\u2122")
        << QByteArray("``a\" `b'");
}

void TstDispatcher::RemoveInvalidCharacter() {
    QFETCH(QString, in);
    QFETCH(QByteArray, out);
    // The leading :: is needed because this test slot has the same name and would hide the free
    // function.
    QCOMPARE(::RemoveInvalidCharacter(Cp1252::Encode(in)), out);
}

void TstDispatcher::ObsMessageIsAlwaysJson() {
    // Keys come in a fixed order and the message id is a JSON string, not a number.
    QCOMPARE(ObsCaptionMessage("Hello", 100),
             QString(R"({"text":"Hello","request-type":"SendCaptions","message-id":"100"})"));
    // Quotes, a backslash, a non-ASCII character and control byte 01 must all survive a parse
    // round trip, which only holds if each is escaped.
    const QString awkward = QString::fromUtf8("He said \"hi\" \\ \u266A\x01");
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(ObsCaptionMessage(awkward, 7).toUtf8(), &err);
    QCOMPARE(err.error, QJsonParseError::NoError);
    QCOMPARE(doc.object().value("text").toString(), awkward);
    QCOMPARE(doc.object().value("message-id").toString(), QString("7"));
}

void TstDispatcher::RgbRewrite() {
    // A 352 by 16 canvas with two yellow pixels, encoded with four bits per pixel (the loop below
    // reads two pixels per byte).
    QImage canvas = NewSignCanvas(352, 16);
    canvas.setPixel(0, 0, kSignYellow);
    canvas.setPixel(3, 5, kSignYellow);
    const QByteArray bmp = EncodeBmp(canvas, 4);
    const QByteArray out = RewriteRgbBmp(bmp, 0xFFB400, 9);
    QCOMPARE(out.size(), bmp.size());
    // The palette starts at 54, after the 14-byte file header and 40-byte info header; entry 11
    // now holds the custom colour.
    QCOMPARE(qFromLittleEndian<quint32>(out.constData() + 54 + 4 * 11), 0xFFB400u);
    // Both headers are left as they were, and the size does not change.
    QCOMPARE(out.left(54), bmp.left(54));
    // Bytes 10 to 13 of a BMP hold the offset of the pixel data.
    const quint32 offset = qFromLittleEndian<quint32>(out.constData() + 10);
    int lit = 0;
    // Every pixel nibble must now be 0 or 9, so both yellow pixels moved to index 9 and no other
    // pixel was lit.
    for (qsizetype i = offset; i < out.size(); ++i)
        for (int nib : {(static_cast<unsigned char>(out[i]) >> 4), static_cast<unsigned char>(out[i]) & 15}) {
            QVERIFY(nib == 0 || nib == 9);
            lit += nib == 9;
        }
    QCOMPARE(lit, 2);
    // Input too short to be a BMP comes back unchanged.
    QCOMPARE(RewriteRgbBmp("short", 1, 2), QByteArray("short"));
}

// One table with its dispatcher.
struct TRig {
    // Members are built in declaration order, so Clock and Details exist before Table takes them,
    // and Renderer before Dispatcher, even though Renderer is set up in the init list.
    TSystemClock Clock;
    TSignDetailsTable Details;
    TOutputPortTable Table{Clock, Details};
    TSignRenderer Renderer;
    TOutputDispatcher Dispatcher{Table, Renderer};
    explicit TRig(const TSignFonts& fonts) : Renderer(fonts) {}
};

// Slot 0 is the caption column and slot 1 the French column; a null French array reuses the
// caption, while an empty but non-null one such as "" would send an empty French message.
static TOutputMessageSet Set(const QByteArray& caption, const QByteArray& french = QByteArray()) {
    TOutputMessageSet s;
    s[0] = caption;
    s[1] = french.isNull() ? caption : french;
    return s;
}

void TstDispatcher::PlainKindsTabletsAndSkippedLanguage() {
    // Only port 21026 is configured for the tablet, yet tablet1 listens on 21027, where the French
    // stream is expected.
    TTcpSink tcp, textIp(4000), klingon;
    TUdpSink udp, tablet0(21026), tablet1(21027);
    QVERIFY(textIp.FServer.isListening());
    TRig rig(FFonts);
    TOutputConfig c;
    c.Entries = {
        {"TCP Port", {QString("127.0.0.1:%1").arg(tcp.Port()), "Language: French"}},
        {"UDP Port", {QString("127.0.0.1:%1").arg(udp.Port()), "Language: Caption"}},
        {"TextIP Port", {"127.0.0.1:4000"}},
        {"TABLET Port", {"127.0.0.1:21026", "Language: Caption"}},
        {"TCP Port", {QString("127.0.0.1:%1").arg(klingon.Port()), "Language: Klingon"}},
    };
    // Languages are the table's columns: an entry's "Language:" line picks which slot of the
    // message set it gets.
    rig.Table.Build(c, {"Caption", "French"});
    // The spy is made after Build, so this relies on BuildFinished not being emitted inside Build
    // itself.
    QSignalSpy built(&rig.Table, &TOutputPortTable::BuildFinished);
    QTRY_COMPARE(built.count(), 1); // the UDP display query has had its time
    // Datagrams the UDP sink got while the table was built are dropped, so index 0 is the first
    // caption.
    udp.FDatagrams.clear();
    // A fixed random source makes the tablet suffix predictable: 0x1A2B shows as "1A2B", 0x00FF as
    // "00FF", four upper-case hex digits.
    int r = 0x1A2B;
    rig.Dispatcher.SetRandomSource([&r] { return r; });
    rig.Dispatcher.SendToComPort(Set("\x0B"
                                     "FA\tHello ^\r",
                                     "\x0B"
                                     "FABonjour\xE9\r"));
    r = 0x00FF;
    rig.Dispatcher.SendToComPort(Set("\x7Fx\x7F\x7F", "\x07"));
    // The TCP port is set to French, so it gets the French messages byte for byte, joined in
    // order.
    QTRY_COMPARE(tcp.All(), QByteArray("\x0B"
                                       "FABonjour\xE9\r\x07"));
    // The UDP port gets the caption messages unchanged, one datagram each.
    QTRY_COMPARE(udp.FDatagrams.size(), 2);
    QCOMPARE(udp.FDatagrams[0], QByteArray("\x0B"
                                           "FA\tHello ^\r"));
    // TextIP gets stripped text in UTF-8, ^ as the music note, each message ended by CR LF; the
    // DEL bytes of the second message are gone.
    QTRY_COMPARE(textIp.All(), QByteArray("Hello \xE2\x99\xAA\r\n"
                                          "x\r\n"));
    QTRY_COMPARE(tablet1.FDatagrams.size(), 2);
    QTRY_COMPARE(tablet0.FDatagrams.size(), 2);
    QCOMPARE(tablet0.FDatagrams[0], QByteArray("\x0B"
                                               "FA\tHello ^\r1A2B"));
    QCOMPARE(tablet1.FDatagrams[0], QByteArray("\x0B"
                                               "FABonjour\xE9\r1A2B"));
    QCOMPARE(tablet0.FDatagrams[1], QByteArray("x\x7F\x7F"
                                               "00FF")); // only the first DEL goes
    QCOMPARE(tablet1.FDatagrams[1], QByteArray("\x07"
                                               "00FF"));
    // Language matched no column: skipped. The port's own counters show it was never handed a
    // message (nothing sent, dropped or waiting), which a wait on the peer could not prove.
    QCOMPARE(rig.Table.OutputPort(0)->SentCount(), 2u); // the counters do count: the French port
    // The tablet entry takes one slot per language (3 and 4), so the Klingon port is slot 5.
    const TSendCOMTCPUDP* unmatched = rig.Table.OutputPort(5);
    QVERIFY(unmatched);
    QCOMPARE(unmatched->TCPPort(), QString::number(klingon.Port()));
    QCOMPARE(unmatched->SentCount(), 0u);
    QCOMPARE(unmatched->DroppedCount(), 0u);
    QCOMPARE(unmatched->PendingCount(), 0);
    // No message was ever recorded on the unmatched port.
    QCOMPARE(unmatched->SendData(), QString());
    QCOMPARE(klingon.FReceived.size(), 0);
    // Slot 3 is the caption tablet; SendData keeps the last datagram, suffix included.
    QCOMPARE(rig.Table.OutputPort(3)->SendData(), QString::fromLatin1("x\x7F\x7F"
                                                                      "00FF"));
}

// Two linked pseudo-terminals stand in for a serial line: the dispatcher writes to one end and the
// test reads the other.
void TstDispatcher::SerialGetsTheMessageUnchanged() {
    QTemporaryDir dir;
    const QString a = dir.filePath("ttyA"), b = dir.filePath("ttyB");
    QProcess socat;
    socat.start("socat", {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    // socat makes the links after it has started, so the test waits for both.
    QTRY_VERIFY(QFile::exists(a) && QFile::exists(b));
    QSerialPort peer(b);
    QVERIFY(peer.open(QIODevice::ReadWrite));
    TRig rig(FFonts);
    TOutputConfig c;
    c.Entries = {{"Serial Port", {a, "Language: Caption"}}};
    rig.Table.Build(c, {"Caption"});
    rig.Dispatcher.SendToComPort(Set("\x0B"
                                     "B5\x0BR^Caf\xE9\r"));
    QByteArray got;
    // got is extended on every retry because each readAll returns only the bytes that are new.
    QTRY_COMPARE((got += peer.readAll()), QByteArray("\x0B"
                                                     "B5\x0BR^Caf\xE9\r"));
    // Killing socat removes the pseudo-terminals before the temporary directory goes.
    socat.kill();
    socat.waitForFinished();
}

void TstDispatcher::ZoomPostsTheLastThreeCaptions() {
    THttpPeer zoom;
    TRig rig(FFonts);
    QSignalSpy messages(&rig.Dispatcher, &TOutputDispatcher::Message);
    TOutputConfig c;
    const QString base =
        QString("http://127.0.0.1:%1/closedcaption?id=42&ns=U2VjcmV0").arg(zoom.FServer.serverPort());
    c.Entries = {{"ZOOM Port", {base, "Language: Caption"}}};
    rig.Table.Build(c, {"Caption"});
    rig.Dispatcher.SendToComPort(Set("\x0B"
                                     "FAOne ^\r"));
    QTRY_COMPARE(zoom.Heads.size(), 1);
    const QByteArray head = zoom.Heads[0];
    // The first request is numbered 100, and lang=en-US is appended after the configured query.
    QVERIFY2(head.startsWith("POST /closedcaption?id=42&ns=U2VjcmV0&seq=100&lang=en-US HTTP/1.1"), head);
    QVERIFY(head.contains("\r\nAccept: application/json, text/plain; q=0.9, text/html;q=0.8,\r\n"));
    QVERIFY(head.contains("\r\nAccept-Charset: UTF-8, *;q=0.8\r\n"));
    QVERIFY(head.contains("\r\nContent-Type: text/html\r\n"));
    // The body is the stripped caption text, one CR LF line per caption, with ^ as the music note.
    QCOMPARE(zoom.Bodies[0], QByteArray("One \xE2\x99\xAA\r\n"));
    // Each caption waits for the previous request to end, so every one goes as its own request,
    // numbered 101 to 103; by Four the history keeps three lines and One has dropped out.
    for (const char* line : {"Two\r", "Three\r", "Four\r"}) {
        rig.Dispatcher.SendToComPort(Set(line));
        QTRY_COMPARE(rig.Dispatcher.ZoomRequestsRunning(), 0);
    }
    QCOMPARE(zoom.Bodies.last(), QByteArray("Two\r\nThree\r\nFour\r\n"));
    QVERIFY(zoom.Heads.last().contains("&seq=103&"));
    // A clear empties the history: the request carries one empty caption line.
    rig.Dispatcher.SendToComPort(Set("\x07"));
    // The clear goes as request 104, the fifth body.
    QTRY_COMPARE(zoom.Bodies.size(), 5);
    QCOMPARE(zoom.Bodies.last(), QByteArray("\r\n"));
    QTRY_COMPARE(rig.Dispatcher.ZoomRequestsRunning(), 0);
    // 403 moves the sequence on by 1000; other codes are reported.
    zoom.NextStatus = 403;
    // "x" goes as 105, so the next number is 106, and the 403 adds 1000: 1106.
    rig.Dispatcher.SendToComPort(Set("x\r"));
    QTRY_COMPARE(rig.Dispatcher.ZoomRequestsRunning(), 0);
    QCOMPARE(rig.Table.ZOOM(0).ZOOMseq, 1106);
    QCOMPARE(rig.Table.SequenceHighWater(), 1106);
    // "y" goes as 1106 and its 500 is reported through Message.
    zoom.NextStatus = 500;
    rig.Dispatcher.SendToComPort(Set("y\r"));
    QTRY_COMPARE(messages.count(), 1);
    QCOMPARE(messages[0][0].toString(),
             QString("Error accessing ZOOM API, please check output settings. Code 500"));
    QVERIFY(zoom.Heads.last().contains("&seq=1106&"));
    // No server: the error text is shown, without the token.
    quint16 freePort;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        freePort = s.serverPort();
    }
    // The base URL is changed on the live record; the next send uses the new one.
    rig.Table.ZOOM(0).ZOOMBaseURL =
        QString("http://127.0.0.1:%1/closedcaption?id=42&ns=U2VjcmV0").arg(freePort);
    rig.Dispatcher.SendToComPort(Set("z\r"));
    QTRY_COMPARE(messages.count(), 2);
    const QString text = messages[1][0].toString();
    QVERIFY2(text.startsWith("Error: ") && text.contains(" Error: "), qPrintable(text));
    // The ns value from the URL must not appear in the error text.
    QVERIFY2(!text.contains("U2VjcmV0"), qPrintable(text));
    QCOMPARE(rig.Table.OutputPort(0)->State(), TSendCOMTCPUDP::TTransportState::Failed);
}

// The second request's number shows when the first answer was applied: 200 gives 101, and 403
// gives 101 + 1000 = 1101.
void TstDispatcher::ZoomKeepsOneRequestInFlight_data() {
    QTest::addColumn<int>("firstStatus");
    QTest::addColumn<QString>("secondSeq");
    QTest::newRow("200") << 200 << "&seq=101&";
    // The 403 rule acts before the next request leaves.
    QTest::newRow("403") << 403 << "&seq=1101&";
}

void TstDispatcher::ZoomKeepsOneRequestInFlight() {
    QFETCH(int, firstStatus);
    QFETCH(QString, secondSeq);
    THttpPeer zoom;
    // With Hold set, the first request stays unanswered until ReleaseFirst.
    zoom.Hold = true;
    TRig rig(FFonts);
    QSignalSpy messages(&rig.Dispatcher, &TOutputDispatcher::Message);
    TOutputConfig c;
    c.Entries = {{"ZOOM Port", {QString("http://127.0.0.1:%1/cc?id=1").arg(zoom.FServer.serverPort())}}};
    rig.Table.Build(c, {"Caption"});
    rig.Dispatcher.SendToComPort(Set("One\r"));
    QTRY_COMPARE(zoom.Held.size(), 1);
    // Two more captions while the first request is unanswered: they wait, and only the newest
    // body (with all three captions) will go.
    rig.Dispatcher.SendToComPort(Set("Two\r"));
    rig.Dispatcher.SendToComPort(Set("Three\r"));
    // Three captions but only one request running; the other two are waiting.
    QCOMPARE(rig.Dispatcher.ZoomRequestsRunning(), 1);
    zoom.ReleaseFirst(firstStatus);
    // Once the first answer arrives, the waiting body is sent and held in turn.
    QTRY_COMPARE(zoom.Held.size(), 1);
    zoom.ReleaseFirst(200);
    QTRY_COMPARE(rig.Dispatcher.ZoomRequestsRunning(), 0);
    // "One\r\nTwo\r\n" never goes: only the newest waiting body is sent, and it already carries
    // all three captions.
    QCOMPARE(zoom.Bodies, (QList<QByteArray>{"One\r\n", "One\r\nTwo\r\nThree\r\n"}));
    QVERIFY2(zoom.Heads[0].contains("&seq=100&"), zoom.Heads[0]);
    QVERIFY2(zoom.Heads[1].contains(secondSeq.toLatin1()), zoom.Heads[1]);
    QCOMPARE(messages.count(), 0);
}

void TstDispatcher::ZoomAnswerAfterRebuildTouchesOnlyItsOwnOutput() {
    THttpPeer zoom;
    zoom.Hold = true;
    TRig rig(FFonts);
    QSignalSpy messages(&rig.Dispatcher, &TOutputDispatcher::Message);
    TOutputConfig c;
    c.Entries = {{"ZOOM Port", {QString("http://127.0.0.1:%1/cc?id=1").arg(zoom.FServer.serverPort())}}};
    rig.Table.Build(c, {"Caption"});
    rig.Dispatcher.SendToComPort(Set("Old\r"));
    QTRY_COMPARE(zoom.Held.size(), 1);
    rig.Dispatcher.SendToComPort(Set("Queued\r")); // waits behind the old output's request
    // "Ok" again: slot 0 is a new output, numbered on from the high-water mark, not held up by
    // the old output's request.
    rig.Table.Build(c, {"Caption"});
    // The old output used 100, so the high-water mark numbers the new output from 101.
    QCOMPARE(rig.Table.ZOOM(0).ZOOMseq, 101);
    rig.Dispatcher.SendToComPort(Set("New\r"));
    // The new output sends at once although the old output's request is still held: two answers
    // are now waiting.
    QTRY_COMPARE(zoom.Held.size(), 2);
    QVERIFY2(zoom.Heads[1].contains("&seq=101&"), zoom.Heads[1]);
    // The old output's 403 reaches neither the new output's sequence nor sends its queued body.
    zoom.ReleaseFirst(403);
    // One request is still running: the new output's.
    QTRY_COMPARE(rig.Dispatcher.ZoomRequestsRunning(), 1);
    // Still 102; had the 403 reached this output it would read 1102.
    QCOMPARE(rig.Table.ZOOM(0).ZOOMseq, 102);
    zoom.ReleaseFirst(200);
    QTRY_COMPARE(rig.Dispatcher.ZoomRequestsRunning(), 0);
    // Only two bodies arrived: the body queued behind the old request was never sent.
    QCOMPARE(zoom.Bodies.size(), 2);
    QCOMPARE(zoom.Bodies[0], QByteArray("Old\r\n"));
    QCOMPARE(zoom.Bodies[1], QByteArray("Old\r\nQueued\r\nNew\r\n")); // the slot's list lives on
    QCOMPARE(rig.Table.ZOOM(0).ZOOMseq, 102);
    // The new output is untouched by the old request's 403 and stays Connected.
    QCOMPARE(rig.Table.OutputPort(0)->State(), TSendCOMTCPUDP::TTransportState::Connected);
    QCOMPARE(messages.count(), 0);
}

void TstDispatcher::ZoomRequestHasAWholeRequestDeadline() {
    TTrickleHttpPeer zoom;
    TRig rig(FFonts);
    QSignalSpy messages(&rig.Dispatcher, &TOutputDispatcher::Message);
    TOutputConfig c;
    c.Entries = {{"ZOOM Port", {QString("http://127.0.0.1:%1/cc?id=1").arg(zoom.FServer.serverPort())}}};
    rig.Table.Build(c, {"Caption"});
    QElapsedTimer elapsed;
    elapsed.start();
    rig.Dispatcher.SendToComPort(Set("One\r"));
    QTRY_COMPARE(zoom.Requests, 1);
    // This caption cannot leave until the first request ends, which proves the deadline frees the
    // output.
    rig.Dispatcher.SendToComPort(Set("Two\r")); // waits for the first request to end
    // The server keeps sending, so an inactivity limit would never end the request.
    QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, 10000);
    // The lower bound allows some slack under the 3000 ms named in the message while showing the
    // request was not ended early.
    QVERIFY2(elapsed.elapsed() >= 2500, qPrintable(QString::number(elapsed.elapsed())));
    const QString text = messages[0][0].toString();
    QVERIFY2(text.startsWith("Error: ") && text.endsWith(" Error: no answer within 3000 ms"),
             qPrintable(text));
    // A request ended by the deadline leaves the output Failed.
    QCOMPARE(rig.Table.OutputPort(0)->State(), TSendCOMTCPUDP::TTransportState::Failed);
    // The waiting caption goes once the first request has ended.
    QTRY_COMPARE(zoom.Requests, 2);
}

void TstDispatcher::ZoomRequestsFollowAModelOfOneInFlight() {
    // Random captions, clears and answers (200, 403, 500) against a plain model of one Zoom
    // output: one request in flight, the newest waiting body, 403 applied before the next.
    const quint32 seed = 20261213;
    QRandomGenerator rng(seed);
    THttpPeer zoom;
    zoom.Hold = true;
    TRig rig(FFonts);
    QSignalSpy messages(&rig.Dispatcher, &TOutputDispatcher::Message);
    TOutputConfig c;
    c.Entries = {{"ZOOM Port", {QString("http://127.0.0.1:%1/cc?id=1").arg(zoom.FServer.serverPort())}}};
    rig.Table.Build(c, {"Caption"});

    // Seq is the next request number, Lines the last three caption lines, Next and HasNext the
    // newest waiting body, Sent the expected "seq|body" list and Errors the count of 500 answers.
    struct TModel {
        int Seq = 100;
        QStringList Lines;
        bool InFlight = false;
        QByteArray Next;
        bool HasNext = false;
        QList<QByteArray> Sent; // "seq|body"
        int Errors = 0;
        void Send(const QByteArray& body) {
            Sent.append(QByteArray::number(Seq) + '|' + body);
            ++Seq;
            InFlight = true;
        }
    } model;
    // Rebuilds the same "seq|body" list from what the server got, taking the number between
    // "&seq=" and the next '&': a head with "&seq=101&lang" and body "c3\r\n" gives "101|c3\r\n".
    auto sentByServer = [&] {
        QList<QByteArray> out;
        for (int i = 0; i < zoom.Heads.size(); ++i) {
            const QByteArray& h = zoom.Heads[i];
            const qsizetype at = h.indexOf("&seq=") + 5;
            out.append(h.mid(at, h.indexOf('&', at) - at) + '|' + zoom.Bodies[i]);
        }
        return out;
    };
    for (int step = 0; step < 60; ++step) {
        const QString where = QString("seed %1 step %2").arg(seed).arg(step);
        // An answer is only released while a request is in flight; otherwise a caption is always
        // sent.
        if (!model.InFlight || rng.bounded(2) == 0) {
            // About one step in six is a clear, which empties the history and leaves one empty
            // line, so its body is "\r\n".
            const bool clear = rng.bounded(6) == 0;
            const QByteArray caption = clear ? QByteArray("\x07") : "c" + QByteArray::number(step) + "\r";
            if (clear) model.Lines.clear();
            model.Lines.append(clear ? QString() : "c" + QString::number(step));
            while (model.Lines.size() > 3)
                model.Lines.removeFirst();
            QByteArray body;
            for (const QString& l : model.Lines)
                body += l.toUtf8() + "\r\n";
            // While a request is in flight, a new body replaces any body already waiting.
            if (model.InFlight) {
                model.Next = body;
                model.HasNext = true;
            } else {
                model.Send(body);
            }
            rig.Dispatcher.SendToComPort(Set(caption));
        } else {
            static const int statuses[] = {200, 200, 403, 500};
            const int status = statuses[rng.bounded(4)];
            // The 403 jump is applied before the waiting body is sent, so that body already
            // carries the larger number.
            model.InFlight = false;
            if (status == 403) model.Seq += 1000;
            if (status == 500) ++model.Errors;
            if (model.HasNext) {
                model.HasNext = false;
                model.Send(model.Next);
            }
            // The model is updated before the release, so the checks below compare against the
            // state the dispatcher should reach.
            zoom.ReleaseFirst(status);
            // Only when nothing new was sent must the running count fall to 0.
            if (!model.InFlight) QTRY_VERIFY2(rig.Dispatcher.ZoomRequestsRunning() == 0, qPrintable(where));
        }
        // The server gets requests asynchronously, so the counts are retried until they match.
        QTRY_VERIFY2(zoom.Heads.size() == model.Sent.size(), qPrintable(where));
        QTRY_VERIFY2(zoom.Held.size() == (model.InFlight ? 1 : 0), qPrintable(where));
        QVERIFY2(sentByServer() == model.Sent, qPrintable(where));
        QVERIFY2(rig.Table.ZOOM(0).ZOOMseq == model.Seq, qPrintable(where));
        QVERIFY2(messages.count() == model.Errors, qPrintable(where));
    }
}

void TstDispatcher::ObsSendsCaptionsOverWebSocket() {
    QWebSocketServer server("obs", QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QStringList messages;
    // Every client's text messages go into one list.
    connect(&server, &QWebSocketServer::newConnection, this, [&] {
        QWebSocket* c = server.nextPendingConnection();
        connect(c, &QWebSocket::textMessageReceived, this, [&](const QString& m) { messages.append(m); });
    });
    TRig rig(FFonts);
    TOutputConfig c;
    c.Entries = {{"OBS Port", {QString("ws://127.0.0.1:%1").arg(server.serverPort()), "Language: Caption"}}};
    rig.Table.Build(c, {"Caption"});
    // The first captions are given while the connection is still being made: they wait for it.
    rig.Dispatcher.SendToComPort(Set("\x0B"
                                     "FAFirst\r"));
    // Right after the first send the WebSocket is still connecting: neither Build nor
    // SendToComPort waits for it.
    QCOMPARE(rig.Table.OutputPort(0)->State(), TSendCOMTCPUDP::TTransportState::Connecting);
    rig.Dispatcher.SendToComPort(Set("\x0B"
                                     "FAHello\r"));
    QTRY_COMPARE(messages.size(), 2);
    rig.Dispatcher.SendToComPort(Set("Say \"^\"\r"));
    QTRY_COMPARE(messages.size(), 3);
    // Message ids count up from 100, and the sign codes are stripped from the text.
    QCOMPARE(messages[0], QString(R"({"text":"First","request-type":"SendCaptions","message-id":"100"})"));
    QCOMPARE(messages[1], QString(R"({"text":"Hello","request-type":"SendCaptions","message-id":"101"})"));
    QCOMPARE(messages[2],
             QString::fromUtf8(R"({"text":"Say \"♪\"","request-type":"SendCaptions","message-id":"102"})"));
    // The OBS output's captions are kept in the slot's ZOOM record.
    QCOMPARE(rig.Table.ZOOM(0).ZOOMCaptionList,
             (QStringList{"First", "Hello", QString::fromUtf8("Say \"♪\"")}));
}

void TstDispatcher::SignsGetCommandsAndPictures() {
    QTemporaryDir monoDir, rgbDir;
    // Port 0 lets each emulator choose its ports, read back through FTcpPort; the two differ in
    // width, board and version.
    TEmulatorProcess mono({"--port", "0", "--discovery-port", "0", "--width", "320", "--height", "64",
                           "--board", "1", "--version", "1.9", "--save-dir", monoDir.path()});
    TEmulatorProcess rgb({"--port", "0", "--discovery-port", "0", "--width", "384", "--height", "64",
                          "--board", "4", "--version", "2.3", "--save-dir", rgbDir.path()});
    QVERIFY(mono.WaitReady() && rgb.WaitReady());
    TRig rig(FFonts);
    TOutputConfig c;
    c.Entries = {
        {"TCP Lumivanta", {QString("127.0.0.1:%1").arg(mono.FTcpPort), "Language: Caption"}},
        {"TCP Lumivanta RGB",
         {QString("127.0.0.1:%1").arg(rgb.FTcpPort), "Language: Caption", "Colour: Red", "Width: 384",
          "Height: 64", "Custom Colour: 0xFFB400", "Version: 2.3", "Brightness: 200"}},
    };
    QSignalSpy built(&rig.Table, &TOutputPortTable::BuildFinished);
    rig.Table.Build(c, {"Caption"});
    QTRY_COMPARE(built.count(), 1);
    // DisplayWidth matches each emulator's width once the build has finished.
    QCOMPARE(rig.Details[0].DisplayWidth, 320);
    QCOMPARE(rig.Details[1].DisplayWidth, 384);
    rig.Dispatcher.SendToComPort(Set("\x0B"
                                     "BL\x0BR^\x0B"
                                     "FAHello\r"));
    QTRY_COMPARE(mono.Lines("PICTURE").size(), 1);
    QTRY_COMPARE(rgb.Lines("PICTURE").size(), 1);
    QCOMPARE(rig.Dispatcher.LastBrightnessLevel(), 11);
    // SESSFF and SESSIC match the ^ rows for firmware 19 and 20 of SpeedCommand; SB7F and SBFE
    // match level 11 at brightness 100 and 200, the RGB entry being set to 200.
    QCOMPARE(mono.Lines("CMD"), (QStringList{"CMD SESSFF", "CMD SB7F"}));
    QCOMPARE(rgb.Lines("CMD"), (QStringList{"CMD SESSIC", "CMD SBFE"}));
    // The files, byte for byte: the 352-pixel render centred on each sign.
    TSignRenderer expected(FFonts);
    // The expected picture is rendered once and then fitted to each sign's width by
    // MakeSignPicture.
    expected.RenderCOMStringLumivanta("\x0B"
                                      "BL\x0BR^\x0B"
                                      "FAHello\r",
                                      320, 64);
    const QImage render = expected.RenderPicture();
    QFile monoFile(monoDir.filePath("picture-0001.bmp")), rgbFile(rgbDir.filePath("picture-0001.bmp"));
    QVERIFY(monoFile.open(QIODevice::ReadOnly) && rgbFile.open(QIODevice::ReadOnly));
    // The mono sign gets a one-bit image; the RGB sign a four-bit image with its lit index moved
    // to 9 and entry 9 set to the custom colour.
    QCOMPARE(monoFile.readAll(), EncodeBmp(MakeSignPicture(render, 320), 1));
    const QByteArray rgbBytes = rgbFile.readAll();
    QCOMPARE(rgbBytes, RewriteRgbBmp(EncodeBmp(MakeSignPicture(render, 384), 4), 0xFFB400, 9));
    // The PNG is the emulator's own decoding of the BMP it received.
    const QImage shown(rgbDir.filePath("picture-0001.png"));
    QCOMPARE(shown.size(), QSize(384, render.height()));
    // Lit pixels show in palette colour 9 (red), shifted right by 16 on the 384-pixel sign.
    bool anyRed = false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            // Masking off alpha leaves only the colour for comparison.
            const QRgb px = shown.pixel(x, y) & 0xFFFFFF;
            QVERIFY(px == 0 || px == 0xFF0000);
            if (px) {
                anyRed = true;
                QVERIFY(x >= 16);
            }
        }
    QVERIFY(anyRed);
    // The two signs against each other, from the emulators' own decoding of what arrived: the
    // 352-pixel line is centred on each, 16 pixels cut off each side of the 320-pixel sign and
    // 16 pixels of margin each side on the 384-pixel one, so the RGB sign's lit pixels are the
    // mono sign's shifted right by 32, plus those of the 16 columns the mono sign cut off.
    const QImage monoShown(monoDir.filePath("picture-0001.png"));
    QCOMPARE(monoShown.size(), QSize(320, shown.height()));
    const auto lit = [](const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) != 0; };
    int monoLit = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < 384; ++x) {
            // The 16 margin columns on each side of the RGB sign stay dark; columns 16 to 31 and
            // 352 to 367 are the ones the mono sign cut off and are not compared.
            if (x < 16 || x >= 368) {
                QVERIFY2(!lit(shown, x, y), qPrintable(QString("RGB sign lit at %1, %2").arg(x).arg(y)));
            } else if (x >= 32 && x < 352) {
                QVERIFY2(
                    lit(shown, x, y) == lit(monoShown, x - 32, y),
                    qPrintable(QString("RGB sign at %1, %2 against mono at %3").arg(x).arg(y).arg(x - 32)));
                monoLit += lit(monoShown, x - 32, y) ? 1 : 0;
            }
        }
    }
    QVERIFY(monoLit > 0);
    // Clear and blank.
    rig.Dispatcher.SendToComPort(Set("\x07"));
    rig.Dispatcher.SendToComPort(Set("\x0C"));
    // The clear and the blank each send a new picture, three in all.
    QTRY_COMPARE(mono.Lines("PICTURE").size(), 3);
    // SESS40 and SEII40 match the clear and blanking rows of SpeedCommand; SB7F is sent again with
    // each picture.
    QCOMPARE(mono.Lines("CMD").mid(2), (QStringList{"CMD SESS40", "CMD SB7F", "CMD SEII40", "CMD SB7F"}));
}

void TstDispatcher::RgbSignWithoutCustomColourShowsYellow() {
    QTemporaryDir dir;
    TEmulatorProcess rgb({"--port", "0", "--discovery-port", "0", "--width", "352", "--height", "64",
                          "--board", "4", "--version", "2.3", "--save-dir", dir.path()});
    QVERIFY(rgb.WaitReady());
    TRig rig(FFonts);
    TOutputConfig c;
    // No "Custom Colour" line (nor any other setting line).
    c.Entries = {{"TCP Lumivanta RGB", {QString("127.0.0.1:%1").arg(rgb.FTcpPort), "Language: Caption"}}};
    QSignalSpy built(&rig.Table, &TOutputPortTable::BuildFinished);
    rig.Table.Build(c, {"Caption"});
    QTRY_COMPARE(built.count(), 1);
    rig.Dispatcher.SendToComPort(Set("\x0B"
                                     "FAHello\r"));
    QTRY_COMPARE(rgb.Lines("PICTURE").size(), 1);
    // On the wire: the yellow palette entry (11) reads blue 0, green FF, red FF.
    QFile file(dir.filePath("picture-0001.bmp"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bmp = file.readAll();
    // BMP palette entries are stored blue, green, red, reserved.
    QCOMPARE(bmp.mid(54 + 4 * 11, 4), QByteArray("\x00\xFF\xFF\x00", 4));
    // As the sign shows it: every lit pixel yellow.
    const QImage shown(dir.filePath("picture-0001.png"));
    int lit = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb px = shown.pixel(x, y) & 0xFFFFFF;
            // A failing pixel prints its colour in hex.
            QVERIFY2(px == 0 || px == 0xFFFF00, qPrintable(QString::number(px, 16)));
            lit += px != 0;
        }
    QVERIFY(lit > 0);
}

void TstDispatcher::SlotsAfterAnEmptySlotAreServed() {
    TUdpSink udp, tablet;
    TRig rig(FFonts);
    // The channels object reads the languages through the given function.
    TTabletChannels channels(rig.Table, [] { return QStringList{"Caption"}; });
    TOutputConfig c;
    c.Entries = {
        {"ZOOM Port", {"http://127.0.0.1:1/cc?id=1", "Language: Caption"}},
        {"TCP Lumivanta", {"127.0.0.1:1", "Language: Caption"}},
        {"UDP Port", {QString("127.0.0.1:%1").arg(udp.Port()), "Language: Caption"}},
        {"OBS Port", {"ws://127.0.0.1:1", "Language: Caption"}},
        {"TABLET Port", {QString("127.0.0.1:%1").arg(tablet.Port()), "Language: Caption"}},
    };
    // "Configure Widths" makes no port for the Zoom, sign and OBS entries: slots 0, 1 and 3
    // stay empty.
    QSignalSpy built(&rig.Table, &TOutputPortTable::BuildFinished);
    // Only the UDP port (slot 2) and the tablet (slot 4) get ports.
    rig.Table.ConfigureWidths(c, {"Caption"}, "Widest");
    QVERIFY(!rig.Table.OutputPort(0) && !rig.Table.OutputPort(1) && !rig.Table.OutputPort(3));
    QVERIFY(rig.Table.OutputPort(2) && rig.Table.OutputPort(4));
    // BuildFinished still arrives although three slots are empty.
    QTRY_COMPARE(built.count(), 1);
    rig.Dispatcher.SetRandomSource([] { return 0xBEEF; });
    rig.Dispatcher.SendToComPort(Set("Hello\r"));
    // contains is used rather than an index, so any other datagrams the sinks get do not matter.
    QTRY_VERIFY(udp.FDatagrams.contains("Hello\r"));
    QTRY_VERIFY(tablet.FDatagrams.contains("Hello\rBEEF"));
    // The tablet timer repeats it.
    channels.TabletTimerTimer();
    QTRY_COMPARE(tablet.FDatagrams.count("Hello\rBEEF"), 2);
}

// A core application gives the event loop that the sockets, timers and processes need, without a
// GUI.
QTEST_GUILESS_MAIN(TstDispatcher)
#include "tst_dispatcher.moc"
