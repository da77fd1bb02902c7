// What the audience viewer makes of sign messages, and the viewer server's request reader.
// Messages are built with the program's own message builders, so the viewer reads exactly the
// shapes the display pipeline, quick text and the emergency screen send.

#include "outputs/viewer/ViewerHttp.h"
#include "outputs/viewer/ViewerText.h"
#include "render/SignCodes.h"
#include "render/SignFonts.h"
#include "support/Cp1252.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

namespace {
using K = TViewerEvent::TKind;
// U+266A, the note that ^ in sign text shows as.
const QString kNote(QChar(0x266A));

TViewerEvent Line(QList<TViewerRun> runs) {
    return {K::Line, runs};
}
TViewerEvent Clear() {
    return {K::Clear, {}};
}

// The reference: the runs a caption text (8-bit, 0x1F toggles) should show as, worked out from
// the text alone, without looking at any message.
QList<TViewerRun> ExpectedRuns(const QByteArray& text) {
    QList<TViewerRun> runs;
    bool italic = false;
    QByteArray piece;
    // Ends the current piece: decodes it from Windows-1252, turns ^ into the note, and appends it
    // to the last run when the italic state matches, else adds a new run; an empty piece adds
    // nothing. So "a\x1F\x1Fb" gives one plain run "ab", since the empty italic piece between the
    // toggles leaves no run.
    auto flush = [&] {
        QString t = Cp1252::Decode(piece).replace(QLatin1Char('^'), kNote);
        piece.clear();
        if (t.isEmpty()) return;
        if (!runs.isEmpty() && runs.last().Italic == italic)
            runs.last().Text += t;
        else
            runs.append({t, italic});
    };
    // Each 0x1F closes the piece before it and flips italics; every other byte joins the piece.
    for (const char c : text) {
        if (c == 0x1F) {
            flush();
            italic = !italic;
        } else {
            piece += c;
        }
    }
    flush();
    // Spaces at either end are not shown.
    while (!runs.isEmpty()) {
        QString& t = runs.first().Text;
        while (!t.isEmpty() && t.front() == QLatin1Char(' '))
            t.remove(0, 1);
        if (!t.isEmpty()) break;
        runs.removeFirst();
    }
    // The same for trailing spaces, from the last run backwards.
    while (!runs.isEmpty()) {
        QString& t = runs.last().Text;
        while (!t.isEmpty() && t.back() == QLatin1Char(' '))
            t.chop(1);
        if (!t.isEmpty()) break;
        runs.removeLast();
    }
    // A span emptied by the trimming leaves its neighbours to join.
    QList<TViewerRun> joined;
    for (const auto& r : runs) {
        if (r.Text.isEmpty()) continue;
        if (!joined.isEmpty() && joined.last().Italic == r.Italic)
            joined.last().Text += r.Text;
        else
            joined.append(r);
    }
    return joined;
}
} // namespace

class TstViewerText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(FFonts.LoadSignFonts()); }
    void Messages_data();
    void Messages();
    void CaptionLinesOfEveryJustification();
    void RandomMessagesAgainstReference();
    void EventJson();
    void RequestHeads_data();
    void RequestHeads();
    void RequestHeadBounds();
    void RandomBytesNeverOverrunTheHead();
    void QueryValues();

private:
    TSignFonts FFonts;
};

void TstViewerText::Messages_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QList<TViewerEvent>>("expected");
    // Plain, italic, plain: the spaces inside the line stay in the runs.
    const QByteArray italicText = QByteArray("Hello ") + char(0x1F) + "world" + char(0x1F) + " again";
    QTest::newRow("live text line with italics")
        << SignCodes::LiveTextMessage(0, 16, 8, 'A', SignCodes::RollSpeed(35), italicText)
        << QList<TViewerEvent>{Line({{"Hello ", false}, {"world", true}, {" again", false}})};
    QTest::newRow("music sign and Windows-1252")
        << SignCodes::LiveTextMessage(0, 16, 8, std::nullopt, SignCodes::RollSpeed(35), "^ Caf\xE9 ^")
        << QList<TViewerEvent>{Line({{kNote + QStringLiteral(" Caf\u00E9 ") + kNote, false}})};
    // The ^ after the roll-speed code is its argument, so no note appears.
    QTest::newRow("roll speed ^ is a code, not text")
        << QByteArray("\x0BR^\tx\r") << QList<TViewerEvent>{Line({{"x", false}})};
    QTest::newRow("clear line") << SignCodes::ClearMessage() << QList<TViewerEvent>{Clear()};
    QTest::newRow("Clear Display") << SignCodes::ClearDisplayMessage(SignCodes::RollSpeed(35))
                                   << QList<TViewerEvent>{Clear()};
    QTest::newRow("quick clear") << SignCodes::BlankMessage() << QList<TViewerEvent>{Clear()};
    // A new-line message is a line event with no runs.
    QTest::newRow("new line") << SignCodes::NewLineMessage() << QList<TViewerEvent>{Line({})};
    QTest::newRow("emergency line")
        << QByteArray("\vBA\vFA\vGI\vLX\t\vRA\vI0") + SignCodes::ReplaceItalicCode("FIRE", 16) + "\r"
        << QList<TViewerEvent>{Line({{"FIRE", false}})};
    // A toggle that is never closed still makes the rest of the line italic.
    QTest::newRow("italic left open") << QByteArray("\t\vI0a\x1F" "b\r")
                                      << QList<TViewerEvent>{Line({{"a", false}, {"b", true}})};
    QTest::newRow("two lines and a clear")
        << QByteArray("\tone\r\ttwo\r\x07") << QList<TViewerEvent>{Line({{"one", false}}), Line({{"two", false}}), Clear()};
    // Text with no closing CR still ends up as a line.
    QTest::newRow("text after the last CR still shows")
        << QByteArray("\tdone\r\tpartial") << QList<TViewerEvent>{Line({{"done", false}}), Line({{"partial", false}})};
    // Only codes and no text: no events, not even an empty line.
    QTest::newRow("codes only") << QByteArray("\vBA\vFA\vY\t\vR^") << QList<TViewerEvent>{};
    QTest::newRow("VT at the very end") << QByteArray("\tab\r\v") << QList<TViewerEvent>{Line({{"ab", false}})};
    QTest::newRow("VT I at the very end") << QByteArray("\tab\r\vI") << QList<TViewerEvent>{Line({{"ab", false}})};
    // Control bytes inside the text are dropped and the text on either side joins.
    QTest::newRow("control bytes are not text")
        << QByteArray("\ta\x01\x02" "b\x0A\r") << QList<TViewerEvent>{Line({{"ab", false}})};
}

void TstViewerText::Messages() {
    QFETCH(QByteArray, message);
    QFETCH(QList<TViewerEvent>, expected);
    const QList<TViewerEvent> got = ViewerEventsFromMessage(message);
    // Logs the events actually read, as plain text, when they differ, to show what the parser
    // produced.
    if (got != expected) {
        for (const auto& e : got)
            qWarning() << (e.Kind == K::Clear ? "clear" : "line") << ViewerLinePlainText(e.Runs);
    }
    QCOMPARE(got, expected);
}

void TstViewerText::CaptionLinesOfEveryJustification() {
    // Centred and right-justified lines carry spaces and DEL bytes in front; the closing italic
    // toggle carries DEL bytes for the slant. None of it shows.
    const QByteArray text = QByteArray("Where ") + char(0x1F) + "is" + char(0x1F) + " she?";
    const QList<TViewerRun> runs{{"Where ", false}, {"is", true}, {" she?", false}};
    for (const QString& j : {QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")}) {
        SignCodes::TCaptionLineCodes codes;
        codes.Justification = j;
        codes.Text = text;
        const QByteArray m = SignCodes::CaptionLineMessage(FFonts, codes, FFonts.CurrentFontName());
        // Lines not left-justified are padded: the message holds a space and "Where" starts after
        // byte 12.
        if (j != QLatin1String("Left")) QVERIFY2(m.contains(' ') && m.indexOf("Where") > 12, qPrintable(j));
        QCOMPARE(ViewerEventsFromMessage(m), QList<TViewerEvent>{Line(runs)});
    }
    // In lower case, "left" is expected to give a message from which the viewer reads no line at
    // all.
    SignCodes::TCaptionLineCodes other;
    other.Justification = QStringLiteral("left");
    other.Text = text;
    QCOMPARE(ViewerEventsFromMessage(SignCodes::CaptionLineMessage(FFonts, other, FFonts.CurrentFontName())),
             QList<TViewerEvent>{});
}

void TstViewerText::RandomMessagesAgainstReference() {
    // A fresh seed each run; it goes into the failure text so a failing message can be rebuilt.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator rng(seed);
    // Two 0x1F bytes make italic toggles common, the spaces test trimming, and ^ and the high
    // bytes test the note and Windows-1252 decoding.
    const QByteArray alphabet("abcXYZ  ^.,!?'\xE9\xFC\x80\x1F\x1F");
    const QStringList justifications{"Left", "Centre", "Right", "Justify", ""};
    for (int round = 0; round < 3000; ++round) {
        QByteArray message;
        QList<TViewerEvent> expected;
        // One to three messages are joined into one byte stream, each adding its expected events
        // in order.
        const int parts = rng.bounded(1, 4);
        for (int p = 0; p < parts; ++p) {
            QByteArray text;
            const int len = rng.bounded(0, 30);
            for (int i = 0; i < len; ++i)
                text += alphabet.at(rng.bounded(int(alphabet.size())));
            switch (rng.bounded(6)) {
            case 0:
            case 1: {
                SignCodes::TCaptionLineCodes codes;
                codes.BrightnessLevel = rng.bounded(23);
                codes.FontIndex = rng.bounded(7);
                codes.Justification = justifications.at(rng.bounded(int(justifications.size())));
                codes.Speed = rng.bounded(0, 70);
                codes.Text = text;
                message += SignCodes::CaptionLineMessage(FFonts, codes, FFonts.CurrentFontName());
                // A caption line whose justification byte is 'C' is expected to show no line;
                // every other justification, the empty name included, gives the reference runs.
                if (SignCodes::JustificationByte(codes.Justification) != 'C') expected.append(Line(ExpectedRuns(text)));
                break;
            }
            case 2:
                message += SignCodes::LiveTextMessage(rng.bounded(7), 16, 8,
                                                      rng.bounded(2) ? std::optional<char>('A') : std::nullopt,
                                                      SignCodes::RollSpeed(rng.bounded(70)), text);
                expected.append(Line(ExpectedRuns(text)));
                break;
            case 3:
                // Clear Display, with or without a roll speed, reads as a clear.
                message += SignCodes::ClearDisplayMessage(rng.bounded(2) ? SignCodes::RollSpeed(35) : QByteArray());
                expected.append(Clear());
                break;
            case 4:
                message += SignCodes::BlankMessage();
                expected.append(Clear());
                break;
            default:
                message += SignCodes::NewLineMessage();
                expected.append(Line({}));
            }
        }
        const QList<TViewerEvent> got = ViewerEventsFromMessage(message);
        // On a mismatch the failure names the seed, the round and the message bytes in hex.
        if (got != expected)
            QFAIL(qPrintable(QStringLiteral("seed %1 round %2: message %3").arg(seed).arg(round).arg(
                QString::fromLatin1(message.toHex(' ')))));
    }
}

void TstViewerText::EventJson() {
    // Quotes and angle brackets are kept as text; parsing the JSON back must give them unchanged.
    const QString json = ViewerEventJson(Line({{"He said \"<b>hi</b>\"", false}, {kNote, true}}));
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    QCOMPARE(o.value("type").toString(), QStringLiteral("line"));
    QCOMPARE(o.value("runs")[0]["text"].toString(), QStringLiteral("He said \"<b>hi</b>\""));
    QCOMPARE(o.value("runs")[1]["italic"].toBool(), true);
    QCOMPARE(o.value("runs")[1]["text"].toString(), kNote);
    // A clear is exactly this object, with no other keys.
    QCOMPARE(ViewerEventJson(Clear()), QStringLiteral("{\"type\":\"clear\"}"));
}

void TstViewerText::RequestHeads_data() {
    using S = TViewerRequest::TStatus;
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("upgrade");
    QTest::newRow("page") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << int(S::Ok) << QByteArray("/") << false;
    // Upgrade's value and the Connection tokens are matched without regard to case, and Connection
    // may list several tokens: "Upgrade: WebSocket" with "keep-alive, Upgrade" counts as an
    // upgrade.
    QTest::newRow("feed upgrade")
        << QByteArray("GET /feed?lang=Fran%C3%A7ais HTTP/1.1\r\nHost: x\r\nUpgrade: WebSocket\r\n"
                      "Connection: keep-alive, Upgrade\r\n\r\n")
        << int(S::Ok) << QByteArray("/feed") << true;
    // Upgrade without a Connection header is a plain GET, not an upgrade.
    QTest::newRow("upgrade without Connection") << QByteArray("GET /feed HTTP/1.1\r\nUpgrade: websocket\r\n\r\n")
                                                << int(S::Ok) << QByteArray("/feed") << false;
    // A head with no blank line yet is incomplete, not bad, so the reader waits for more.
    QTest::newRow("not yet ended") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n") << int(S::Incomplete)
                                   << QByteArray() << false;
    QTest::newRow("absolute form") << QByteArray("GET http://evil/ HTTP/1.1\r\n\r\n") << int(S::BadRequest)
                                   << QByteArray() << false;
    QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << int(S::BadRequest) << QByteArray() << false;
    // A header line ended by a bare LF is refused.
    QTest::newRow("bare LF header") << QByteArray("GET / HTTP/1.1\r\nHost: x\n\r\n\r\n") << int(S::BadRequest)
                                    << QByteArray() << false;
    QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nHost\r\n\r\n") << int(S::BadRequest)
                                          << QByteArray() << false;
    QTest::newRow("control byte in target") << QByteArray("GET /\x01 HTTP/1.1\r\n\r\n") << int(S::BadRequest)
                                            << QByteArray() << false;
    // The reader passes such a path on untouched; refusing it is the server's job, and the server
    // answers 404.
    QTest::newRow("traversal is just a path") << QByteArray("GET /../../etc/passwd HTTP/1.1\r\n\r\n") << int(S::Ok)
                                              << QByteArray("/../../etc/passwd") << false;
}

void TstViewerText::RequestHeads() {
    QFETCH(QByteArray, head);
    QFETCH(int, status);
    QFETCH(QByteArray, path);
    QFETCH(bool, upgrade);
    const TViewerRequest r = ViewerHttp::ReadRequest(head);
    QCOMPARE(int(r.Status), status);
    if (r.Status == TViewerRequest::TStatus::Ok) {
        QCOMPARE(r.Path, path);
        QCOMPARE(r.WebSocketUpgrade, upgrade);
        // HeadSize covers the whole head, the final blank line included.
        QCOMPARE(r.HeadSize, head.size());
    }
}

void TstViewerText::RequestHeadBounds() {
    using S = TViewerRequest::TStatus;
    const QByteArray start("GET / HTTP/1.1\r\n");
    // Exactly at the limit is read; one byte more is refused, ended or not.
    QByteArray fits = start + "X-Pad: ";
    // start, "X-Pad: ", the padding and the 4 closing bytes add up to exactly kMaxHeadBytes.
    fits += QByteArray(ViewerHttp::kMaxHeadBytes - fits.size() - 4, 'a') + "\r\n\r\n";
    QCOMPARE(fits.size(), ViewerHttp::kMaxHeadBytes);
    QCOMPARE(ViewerHttp::ReadRequest(fits).Status, S::Ok);
    QByteArray over = start + "X-Pad: ";
    // Three bytes taken off the padding instead of four: one byte over the limit.
    over += QByteArray(ViewerHttp::kMaxHeadBytes - over.size() - 3, 'a') + "\r\n\r\n";
    QCOMPARE(ViewerHttp::ReadRequest(over).Status, S::TooLarge);
    // A head not yet ended but already longer than the limit is refused too, not left incomplete.
    QCOMPARE(ViewerHttp::ReadRequest(start + QByteArray(ViewerHttp::kMaxHeadBytes, 'a')).Status, S::TooLarge);
    // Too many lines, ended or still coming.
    QByteArray many = start;
    // The request line plus kMaxHeadLines header lines are refused, whether the blank line follows
    // or not.
    for (int i = 0; i < ViewerHttp::kMaxHeadLines; ++i)
        many += "A: b\r\n";
    QCOMPARE(ViewerHttp::ReadRequest(many).Status, S::TooLarge);
    QCOMPARE(ViewerHttp::ReadRequest(many + "\r\n").Status, S::TooLarge);
}

void TstViewerText::RandomBytesNeverOverrunTheHead() {
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator rng(seed);
    // Pieces of real requests mixed with stray bytes, so random joins hit both well-formed and
    // broken heads.
    const QByteArray pieces[] = {"GET ", "HEAD ", "/", "/feed", "?lang=", " HTTP/1.1", "\r\n", "\r\n\r\n", ":", " ",
                                 "Upgrade: websocket", "Connection: upgrade", "\n", "%", "\x00", "\xff"};
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        const int n = rng.bounded(0, 40);
        for (int i = 0; i < n; ++i)
            bytes += pieces[rng.bounded(int(std::size(pieces)))];
        const TViewerRequest r = ViewerHttp::ReadRequest(bytes);
        if (r.Status == TViewerRequest::TStatus::Ok) {
            // Any accepted head must lie within the input and the limit, have a path starting with
            // '/', and end with the blank line.
            const bool sane = r.HeadSize <= bytes.size() && r.HeadSize <= ViewerHttp::kMaxHeadBytes &&
                              r.Path.startsWith('/') && bytes.left(r.HeadSize).endsWith("\r\n\r\n");
            if (!sane) QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(QString::fromLatin1(bytes.toHex()))));
        }
    }
}

void TstViewerText::QueryValues() {
    // Values are percent-decoded as UTF-8, and + reads as a space.
    QCOMPARE(ViewerHttp::QueryValue("lang=Fran%C3%A7ais&x=1", "lang"), QStringLiteral("Fran\u00E7ais"));
    QCOMPARE(ViewerHttp::QueryValue("x=1&lang=Old+English", "lang"), QStringLiteral("Old English"));
    // Only the exact key counts: "language" does not match "lang".
    QCOMPARE(ViewerHttp::QueryValue("language=German", "lang"), QString());
    QCOMPARE(ViewerHttp::QueryValue("", "lang"), QString());
    // A "%" without two hex digits after it stands as it is (found by fuzzing).
    QCOMPARE(ViewerHttp::QueryValue("lang=100%+sure%zz&x=%4", "lang"), QStringLiteral("100% sure%zz"));
    // The same holds for a "%" followed by a single digit.
    QCOMPARE(ViewerHttp::QueryValue("x=%4", "x"), QStringLiteral("%4"));
}

QTEST_GUILESS_MAIN(TstViewerText)
#include "tst_viewertext.moc"
