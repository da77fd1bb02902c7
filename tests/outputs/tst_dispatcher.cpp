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
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

using namespace nettest;

// A loopback HTTP server: keeps each request (head and body) and answers with NextStatus.
class THttpPeer : public QObject {
public:
    THttpPeer() {
        FServer.listen(QHostAddress::LocalHost);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = FServer.nextPendingConnection()) {
                auto* buf = new QByteArray;
                connect(s, &QTcpSocket::readyRead, this, [this, s, buf] {
                    *buf += s->readAll();
                    for (;;) {
                        const qsizetype end = buf->indexOf("\r\n\r\n");
                        if (end < 0) return;
                        const QByteArray head = buf->left(end);
                        int length = 0;
                        for (const QByteArray& line : head.split('\n'))
                            if (line.toLower().startsWith("content-length:"))
                                length = line.mid(15).trimmed().toInt();
                        if (buf->size() < end + 4 + length) return;
                        Heads.append(head);
                        Bodies.append(buf->mid(end + 4, length));
                        buf->remove(0, end + 4 + length);
                        const QByteArray body = "ok";
                        s->write("HTTP/1.1 " + QByteArray::number(NextStatus) +
                                 " X\r\nContent-Length: 2\r\n\r\n" + body);
                    }
                });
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
};

class TstDispatcher : public QObject {
    Q_OBJECT
private slots:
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
    void ObsSendsCaptionsOverWebSocket();
    void SignsGetCommandsAndPictures();
    void RgbSignWithoutCustomColourShowsYellow();
    void SlotsAfterAnEmptySlotAreServed();

private:
    TSignFonts FFonts;
};

void TstDispatcher::SpeedCommand_data() {
    QTest::addColumn<QByteArray>("m");
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("no roll code") << QByteArray("\x0B"
                                                "FAHello\r")
                                  << 23 << QByteArray("SESS00");
    QTest::newRow("^ old firmware") << QByteArray("\x0BR^Hi\r") << 19 << QByteArray("SESSFF");
    QTest::newRow("^ version 2.0") << QByteArray("\x0BR^Hi\r") << 20 << QByteArray("SESSIC");
    QTest::newRow("below 64") << QByteArray("\x0BR0Hi\r") << 23
                              << QByteArray("SESSTA"); // (48 + 1) * 10 = 490: 30, 10
    QTest::newRow("clear line") << QByteArray("\x07") << 23 << QByteArray("SESS40");
    QTest::newRow("blanking") << QByteArray("\x0C") << 23 << QByteArray("SEII40");
    QTest::newRow("beyond the table") << QByteArray("\x0BR\xFFHi\r") << 23 << QByteArray("SESS~F");
    QTest::newRow("code at the end") << QByteArray("Hi\x0BR") << 23 << QByteArray("SESS00");
}

void TstDispatcher::SpeedCommand() {
    QFETCH(QByteArray, m);
    QFETCH(int, version);
    QFETCH(QByteArray, command);
    QCOMPARE(LumivantaSpeedCommand(m, version), command);
}

void TstDispatcher::BrightnessCommand_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("11 at 100") << 11 << 100 << QByteArray("SB7F");
    QTest::newRow("11 at 200") << 11 << 200 << QByteArray("SBFE");
    QTest::newRow("0 at 200") << 0 << 200 << QByteArray("SBFF");
    QTest::newRow("22 dark") << 22 << 100 << QByteArray("SB00");
    QTest::newRow("beyond dark") << 30 << 100 << QByteArray("SB00");
    QTest::newRow("0 at 100") << 0 << 100 << QByteArray("SBFF");
}

void TstDispatcher::BrightnessCommand() {
    QFETCH(int, level);
    QFETCH(int, brightness);
    QFETCH(QByteArray, command);
    QCOMPARE(LumivantaBrightnessCommand(level, brightness), command);
}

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

void TstDispatcher::RemoveInvalidCharacter_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("curly double") << QString::fromUtf8("\u201CHi\u201D") << QByteArray("\xA8Hi\xA8");
    QTest::newRow("curly single") << QString::fromUtf8("\u2018a\u2019") << QByteArray("'a'");
    QTest::newRow("ellipsis dash") << QString::fromUtf8("a\u2026b\u2013c") << QByteArray("a...b-c");
    QTest::newRow("plain quote") << QString("say \"x\"") << QByteArray("say \xA8x\xA8");
    QTest::newRow("utf-8 read as ansi")
        << QString::fromUtf8("\u00E2\u20AC\u0153a\u00E2\u20AC\u009D \u00E2\u20AC\u02DCb\u00E2\u20AC\u2122")
        << QByteArray("``a\" `b'");
}

void TstDispatcher::RemoveInvalidCharacter() {
    QFETCH(QString, in);
    QFETCH(QByteArray, out);
    QCOMPARE(::RemoveInvalidCharacter(Cp1252::Encode(in)), out);
}

void TstDispatcher::ObsMessageIsAlwaysJson() {
    QCOMPARE(ObsCaptionMessage("Hello", 100),
             QString(R"({"text":"Hello","request-type":"SendCaptions","message-id":"100"})"));
    const QString awkward = QString::fromUtf8("He said \"hi\" \\ \u266A\x01");
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(ObsCaptionMessage(awkward, 7).toUtf8(), &err);
    QCOMPARE(err.error, QJsonParseError::NoError);
    QCOMPARE(doc.object().value("text").toString(), awkward);
    QCOMPARE(doc.object().value("message-id").toString(), QString("7"));
}

void TstDispatcher::RgbRewrite() {
    QImage canvas = NewSignCanvas(352, 16);
    canvas.setPixel(0, 0, kSignYellow);
    canvas.setPixel(3, 5, kSignYellow);
    const QByteArray bmp = EncodeBmp(canvas, 4);
    const QByteArray out = RewriteRgbBmp(bmp, 0xFFB400, 9);
    QCOMPARE(out.size(), bmp.size());
    QCOMPARE(qFromLittleEndian<quint32>(out.constData() + 54 + 4 * 11), 0xFFB400u);
    QCOMPARE(out.left(54), bmp.left(54));
    const quint32 offset = qFromLittleEndian<quint32>(out.constData() + 10);
    int lit = 0;
    for (qsizetype i = offset; i < out.size(); ++i)
        for (int nib : {(static_cast<unsigned char>(out[i]) >> 4), static_cast<unsigned char>(out[i]) & 15}) {
            QVERIFY(nib == 0 || nib == 9);
            lit += nib == 9;
        }
    QCOMPARE(lit, 2);
    QCOMPARE(RewriteRgbBmp("short", 1, 2), QByteArray("short"));
}

// One table with its dispatcher.
struct TRig {
    TSystemClock Clock;
    TSignDetailsTable Details;
    TOutputPortTable Table{Clock, Details};
    TSignRenderer Renderer;
    TOutputDispatcher Dispatcher{Table, Renderer};
    explicit TRig(const TSignFonts& fonts) : Renderer(fonts) {}
};

static TOutputMessageSet Set(const QByteArray& caption, const QByteArray& french = QByteArray()) {
    TOutputMessageSet s;
    s[0] = caption;
    s[1] = french.isNull() ? caption : french;
    return s;
}

void TstDispatcher::PlainKindsTabletsAndSkippedLanguage() {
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
    rig.Table.Build(c, {"Caption", "French"});
    QSignalSpy built(&rig.Table, &TOutputPortTable::BuildFinished);
    QTRY_COMPARE(built.count(), 1); // the UDP display query has had its time
    udp.FDatagrams.clear();
    int r = 0x1A2B;
    rig.Dispatcher.SetRandomSource([&r] { return r; });
    rig.Dispatcher.SendToComPort(Set("\x0B"
                                     "FA\tHello ^\r",
                                     "\x0B"
                                     "FABonjour\xE9\r"));
    r = 0x00FF;
    rig.Dispatcher.SendToComPort(Set("\x7Fx\x7F\x7F", "\x07"));
    QTRY_COMPARE(tcp.All(), QByteArray("\x0B"
                                       "FABonjour\xE9\r\x07"));
    QTRY_COMPARE(udp.FDatagrams.size(), 2);
    QCOMPARE(udp.FDatagrams[0], QByteArray("\x0B"
                                           "FA\tHello ^\r"));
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
    QCOMPARE(klingon.FReceived.size(), 0); // language matched no column: skipped
    QCOMPARE(rig.Table.OutputPort(3)->SendData(), QString::fromLatin1("x\x7F\x7F"
                                                                      "00FF"));
}

void TstDispatcher::SerialGetsTheMessageUnchanged() {
    QTemporaryDir dir;
    const QString a = dir.filePath("ttyA"), b = dir.filePath("ttyB");
    QProcess socat;
    socat.start("socat", {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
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
    QTRY_COMPARE((got += peer.readAll()), QByteArray("\x0B"
                                                     "B5\x0BR^Caf\xE9\r"));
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
    QVERIFY2(head.startsWith("POST /closedcaption?id=42&ns=U2VjcmV0&seq=100&lang=en-US HTTP/1.1"), head);
    QVERIFY(head.contains("\r\nAccept: application/json, text/plain; q=0.9, text/html;q=0.8,\r\n"));
    QVERIFY(head.contains("\r\nAccept-Charset: UTF-8, *;q=0.8\r\n"));
    QVERIFY(head.contains("\r\nContent-Type: text/html\r\n"));
    QCOMPARE(zoom.Bodies[0], QByteArray("One \xE2\x99\xAA\r\n"));
    for (const char* line : {"Two\r", "Three\r", "Four\r"}) {
        rig.Dispatcher.SendToComPort(Set(line));
        QTRY_COMPARE(rig.Dispatcher.ZoomRequestsRunning(), 0);
    }
    QCOMPARE(zoom.Bodies.last(), QByteArray("Two\r\nThree\r\nFour\r\n"));
    QVERIFY(zoom.Heads.last().contains("&seq=103&"));
    // A clear empties the history: the request carries one empty caption line.
    rig.Dispatcher.SendToComPort(Set("\x07"));
    QTRY_COMPARE(zoom.Bodies.size(), 5);
    QCOMPARE(zoom.Bodies.last(), QByteArray("\r\n"));
    QTRY_COMPARE(rig.Dispatcher.ZoomRequestsRunning(), 0);
    // 403 moves the sequence on by 1000; other codes are reported.
    zoom.NextStatus = 403;
    rig.Dispatcher.SendToComPort(Set("x\r"));
    QTRY_COMPARE(rig.Dispatcher.ZoomRequestsRunning(), 0);
    QCOMPARE(rig.Table.ZOOM(0).ZOOMseq, 1106);
    QCOMPARE(rig.Table.SequenceHighWater(), 1106);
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
    rig.Table.ZOOM(0).ZOOMBaseURL =
        QString("http://127.0.0.1:%1/closedcaption?id=42&ns=U2VjcmV0").arg(freePort);
    rig.Dispatcher.SendToComPort(Set("z\r"));
    QTRY_COMPARE(messages.count(), 2);
    const QString text = messages[1][0].toString();
    QVERIFY2(text.startsWith("Error: ") && text.contains(" Error: "), qPrintable(text));
    QVERIFY2(!text.contains("U2VjcmV0"), qPrintable(text));
    QCOMPARE(rig.Table.OutputPort(0)->State(), TSendCOMTCPUDP::TTransportState::Failed);
}

void TstDispatcher::ObsSendsCaptionsOverWebSocket() {
    QWebSocketServer server("obs", QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QStringList messages;
    connect(&server, &QWebSocketServer::newConnection, this, [&] {
        QWebSocket* c = server.nextPendingConnection();
        connect(c, &QWebSocket::textMessageReceived, this, [&](const QString& m) { messages.append(m); });
    });
    TRig rig(FFonts);
    TOutputConfig c;
    c.Entries = {{"OBS Port", {QString("ws://127.0.0.1:%1").arg(server.serverPort()), "Language: Caption"}}};
    rig.Table.Build(c, {"Caption"});
    rig.Dispatcher.SendToComPort(Set("\x0B"
                                     "FAFirst\r")); // connecting: dropped
    QTRY_COMPARE(rig.Table.OutputPort(0)->State(), TSendCOMTCPUDP::TTransportState::Connected);
    rig.Dispatcher.SendToComPort(Set("\x0B"
                                     "FAHello\r"));
    rig.Dispatcher.SendToComPort(Set("Say \"^\"\r"));
    QTRY_COMPARE(messages.size(), 2);
    QCOMPARE(messages[0], QString(R"({"text":"Hello","request-type":"SendCaptions","message-id":"101"})"));
    QCOMPARE(messages[1],
             QString::fromUtf8(R"({"text":"Say \"♪\"","request-type":"SendCaptions","message-id":"102"})"));
    QCOMPARE(rig.Table.ZOOM(0).ZOOMCaptionList,
             (QStringList{"First", "Hello", QString::fromUtf8("Say \"♪\"")}));
}

void TstDispatcher::SignsGetCommandsAndPictures() {
    QTemporaryDir monoDir, rgbDir;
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
    QCOMPARE(rig.Details[0].DisplayWidth, 320);
    QCOMPARE(rig.Details[1].DisplayWidth, 384);
    rig.Dispatcher.SendToComPort(Set("\x0B"
                                     "BL\x0BR^\x0B"
                                     "FAHello\r"));
    QTRY_COMPARE(mono.Lines("PICTURE").size(), 1);
    QTRY_COMPARE(rgb.Lines("PICTURE").size(), 1);
    QCOMPARE(rig.Dispatcher.LastBrightnessLevel(), 11);
    QCOMPARE(mono.Lines("CMD"), (QStringList{"CMD SESSFF", "CMD SB7F"}));
    QCOMPARE(rgb.Lines("CMD"), (QStringList{"CMD SESSIC", "CMD SBFE"}));
    // The files, byte for byte: the 352-pixel render centred on each sign.
    TSignRenderer expected(FFonts);
    expected.RenderCOMStringLumivanta("\x0B"
                                      "BL\x0BR^\x0B"
                                      "FAHello\r",
                                      320, 64);
    const QImage render = expected.RenderPicture();
    QFile monoFile(monoDir.filePath("picture-0001.bmp")), rgbFile(rgbDir.filePath("picture-0001.bmp"));
    QVERIFY(monoFile.open(QIODevice::ReadOnly) && rgbFile.open(QIODevice::ReadOnly));
    QCOMPARE(monoFile.readAll(), EncodeBmp(MakeSignPicture(render, 320), 1));
    const QByteArray rgbBytes = rgbFile.readAll();
    QCOMPARE(rgbBytes, RewriteRgbBmp(EncodeBmp(MakeSignPicture(render, 384), 4), 0xFFB400, 9));
    const QImage shown(rgbDir.filePath("picture-0001.png"));
    QCOMPARE(shown.size(), QSize(384, render.height()));
    // Lit pixels show in palette colour 9 (red), shifted right by 16 on the 384-pixel sign.
    bool anyRed = false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb px = shown.pixel(x, y) & 0xFFFFFF;
            QVERIFY(px == 0 || px == 0xFF0000);
            if (px) {
                anyRed = true;
                QVERIFY(x >= 16);
            }
        }
    QVERIFY(anyRed);
    // Clear and blank.
    rig.Dispatcher.SendToComPort(Set("\x07"));
    rig.Dispatcher.SendToComPort(Set("\x0C"));
    QTRY_COMPARE(mono.Lines("PICTURE").size(), 3);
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
    QCOMPARE(bmp.mid(54 + 4 * 11, 4), QByteArray("\x00\xFF\xFF\x00", 4));
    // As the sign shows it: every lit pixel yellow.
    const QImage shown(dir.filePath("picture-0001.png"));
    int lit = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb px = shown.pixel(x, y) & 0xFFFFFF;
            QVERIFY2(px == 0 || px == 0xFFFF00, qPrintable(QString::number(px, 16)));
            lit += px != 0;
        }
    QVERIFY(lit > 0);
}

void TstDispatcher::SlotsAfterAnEmptySlotAreServed() {
    TUdpSink udp, tablet;
    TRig rig(FFonts);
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
    rig.Table.ConfigureWidths(c, {"Caption"}, "Widest");
    QVERIFY(!rig.Table.OutputPort(0) && !rig.Table.OutputPort(1) && !rig.Table.OutputPort(3));
    QVERIFY(rig.Table.OutputPort(2) && rig.Table.OutputPort(4));
    QTRY_COMPARE(built.count(), 1);
    rig.Dispatcher.SetRandomSource([] { return 0xBEEF; });
    rig.Dispatcher.SendToComPort(Set("Hello\r"));
    QTRY_VERIFY(udp.FDatagrams.contains("Hello\r"));
    QTRY_VERIFY(tablet.FDatagrams.contains("Hello\rBEEF"));
    // The tablet timer repeats it.
    channels.TabletTimerTimer();
    QTRY_COMPARE(tablet.FDatagrams.count("Hello\rBEEF"), 2);
}

QTEST_GUILESS_MAIN(TstDispatcher)
#include "tst_dispatcher.moc"
