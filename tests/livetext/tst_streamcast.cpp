// The streaming-text relay against a loopback HTTP service: the request it sends, the reply it
// reads, what it types, and what a hostile or broken service can and cannot do to it.
#include "HttpTestPeer.h"
#include "livetext/Streamcast.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUrlQuery>

namespace {
// A plain model of the quick-text box: typed characters, backspace, and what the key preview
// was while each character arrived.
struct TBoxModel {
    QString Text;
    int Enters = 0;
    bool Preview = true;
    // Counts characters typed while the preview was on; every test expects zero.
    int TypedWithPreviewOn = 0;
    // Counts every TypeCharacter call, including CRs, which this model keeps out of Text.
    int Typed = 0;
    TRelayTarget Target() {
        TRelayTarget t;
        t.SetKeyPreview = [this](bool on) { Preview = on; };
        t.MoveCaretToEnd = [] {};
        t.TypeCharacter = [this](QChar c) {
            ++Typed;
            if (Preview) ++TypedWithPreviewOn;
            // Unlike the notetaker model, CR arrives here as a typed character; it is counted but
            // not added, so Hello CR world reads Helloworld.
            if (c == QChar(0x08))
                Text.chop(1);
            else if (c != QChar(0x0D))
                Text += c;
        };
        t.QuickTextKeyDown = [this](int key) {
            if (key == 13) ++Enters;
        };
        return t;
    }
};

// Builds a reply with one item whose d is the percent-encoded text, which also keeps quotes out of
// the JSON string: Json(9, "x") gives {"lastPosition":9,"i":[{"d":"x","format":"x"}]}.
QByteArray Json(int position, const QString& text) {
    return QStringLiteral("{\"lastPosition\":%1,\"i\":[{\"d\":\"%2\",\"format\":\"x\"}]}")
        .arg(position)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(text)))
        .toUtf8();
}
} // namespace

class TestStreamCast : public QObject {
    Q_OBJECT
    THttpTestPeer* FPeer = nullptr;
    TStreamCast* FRelay = nullptr;
    TBoxModel FBox;
    // Read through the callback given in init, so a test switches show mode just by setting it.
    bool FShow = true;
    // Every text the relay's message signal carried during the current test.
    QStringList FMessages;

private slots:
    // A fresh peer and relay for each test; FBox is reset before Target binds its lambdas to it,
    // and the relay is given the peer's address as its service.
    void init() {
        FPeer = new THttpTestPeer;
        QVERIFY(FPeer->Start());
        FRelay = new TStreamCast;
        FBox = TBoxModel();
        FShow = true;
        FMessages.clear();
        FRelay->SetTarget(FBox.Target());
        FRelay->SetIsShowMode([this] { return FShow; });
        FRelay->SetServiceUrl(FPeer->BaseUrl());
        connect(FRelay, &TStreamCast::message, this, [this](const QString& m) { FMessages << m; });
    }
    void cleanup() {
        delete FRelay;
        delete FPeer;
    }

    // Columns: service base, event, position, language and the expected encoded URL, empty when
    // the service is refused.
    void requestUrl_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "http://127.0.0.1:8080" << "IHaveADream" << -1 << "en"
                               << "http://127.0.0.1:8080/text-data.ashx?event=IHaveADream&last=-1&language=en";
        // A trailing slash on the service does not double the slash before text-data.ashx.
        QTest::newRow("folder and slash") << "http://h.example/svc/" << "e" << 120 << "fr"
                                          << "http://h.example/svc/text-data.ashx?event=e&last=120&language=fr";
        QTest::newRow("space encoded") << "http://h" << "My Event" << 0 << "en"
                                       << "http://h/text-data.ashx?event=My%20Event&last=0&language=en";
        // A value cannot add or change fields of the query, nor end it.
        QTest::newRow("query characters") << "http://h" << "a&last=9#x" << 5 << "en&x=1"
                                          << "http://h/text-data.ashx?event=a%26last%3D9%23x&last=5&language=en%26x%3D1";
        QTest::newRow("non-ASCII as UTF-8") << "http://h" << QString::fromUtf8("Café") << 1 << "de"
                                            << "http://h/text-data.ashx?event=Caf%C3%A9&last=1&language=de";
        // An empty or non-http service gives an empty URL.
        QTest::newRow("no service") << "" << "e" << 1 << "en" << "";
        QTest::newRow("not http") << "ftp://h" << "e" << 1 << "en" << "";
    }
    void requestUrl() {
        QFETCH(QString, service);
        QFETCH(QString, event);
        QFETCH(int, position);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        const QUrl url = TStreamCast::ReturnStreamCastURL(service, event, position, language);
        QCOMPARE(QString::fromLatin1(url.toEncoded()), expected);
        // Decoding the query gives back each value exactly, so no value spills into another field.
        if (!expected.isEmpty()) {
            const QUrlQuery q(url);
            QCOMPARE(q.queryItemValue(QStringLiteral("event"), QUrl::FullyDecoded), event);
            QCOMPARE(q.queryItemValue(QStringLiteral("language"), QUrl::FullyDecoded), language);
            QCOMPARE(q.queryItemValue(QStringLiteral("last")), QString::number(position));
        }
    }

    // Parsed is false unless the reply is a JSON object; HasPosition needs lastPosition to be a
    // whole number in int range, given as a number or as numeric text with spaces around it; Text
    // is the first item's d, still percent-encoded, and empty when absent or not a string.
    void parseReply_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::newRow("one item") << QByteArray("{\"lastPosition\":120,\"i\":[{\"d\":\"Hi%20there\"}]}") << true << true
                                  << 120 << "Hi%20there";
        QTest::newRow("two items: the first") << QByteArray("{\"lastPosition\":7,\"i\":[{\"d\":\"one\"},{\"d\":\"two\"}]}")
                                              << true << true << 7 << "one";
        QTest::newRow("position as text") << QByteArray("{\"lastPosition\":\" 42 \",\"i\":[]}") << true << true << 42
                                          << "";
        QTest::newRow("no items") << QByteArray("{\"lastPosition\":3}") << true << true << 3 << "";
        QTest::newRow("item not an object") << QByteArray("{\"lastPosition\":3,\"i\":[5]}") << true << true << 3 << "";
        QTest::newRow("d not text") << QByteArray("{\"lastPosition\":3,\"i\":[{\"d\":[1]}]}") << true << true << 3 << "";
        // A bad position does not stop the text from being read.
        QTest::newRow("position too large") << QByteArray("{\"lastPosition\":1e300,\"i\":[{\"d\":\"x\"}]}") << true
                                            << false << -1 << "x";
        QTest::newRow("position fraction") << QByteArray("{\"lastPosition\":1.5}") << true << false << -1 << "";
        QTest::newRow("position word") << QByteArray("{\"lastPosition\":\"ten\"}") << true << false << -1 << "";
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << false << false << -1 << "";
        QTest::newRow("array") << QByteArray("[1,2]") << false << false << -1 << "";
        QTest::newRow("truncated") << QByteArray("{\"lastPosition\":3,\"i\":[{\"d\":\"x\"") << false << false << -1 << "";
        QTest::newRow("deep nesting") << QByteArray(5000, '[') << false << false << -1 << "";
    }
    void parseReply() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, parsed);
        QFETCH(bool, hasPosition);
        QFETCH(int, position);
        QFETCH(QString, text);
        const TStreamCastReply r = TStreamCast::ParseReply(reply);
        QCOMPARE(r.Parsed, parsed);
        QCOMPARE(r.HasPosition, hasPosition);
        // LastPosition is compared only when a position was read.
        if (hasPosition) QCOMPARE(r.LastPosition, position);
        QCOMPARE(r.Text, text);
    }

    // Decoding reads escapes as UTF-8, turns LF into CR, keeps BS and CR, drops other bytes below
    // 0x20, and lets 0x7F and a plus sign pass through.
    void typedText_data() {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("typed");
        QTest::newRow("LF becomes CR") << "Hello%0Aworld" << "Hello\rworld";
        QTest::newRow("TAB dropped") << "a%09b" << "ab";
        QTest::newRow("backspace and CR kept") << "ab%08%0D" << "ab\b\r";
        QTest::newRow("other controls dropped") << "%00%01%1B%7Fz" << QString::fromUtf8("\x7fz");
        QTest::newRow("UTF-8") << "caf%C3%A9" << QString::fromUtf8("café");
        QTest::newRow("plus kept") << "a+b" << "a+b";
        // A "%" without two hex digits after it is text, not an escape (found by fuzzing: it
        // used to swallow the two characters after it, "100% sure" arriving as "100sure").
        QTest::newRow("percent sign in the text") << "100% sure" << "100% sure";
        // In "%zz%4g%%41" the first three percent signs lack two hex digits after them and stay as
        // text, and %41 decodes to A.
        QTest::newRow("percent before non-hex") << "%zz%4g%%41" << "%zz%4g%A";
        QTest::newRow("percent at the end") << "50%" << "50%";
        QTest::newRow("one hex digit at the end") << "x%4" << "x%4";
    }
    void typedText() {
        QFETCH(QString, encoded);
        QFETCH(QString, typed);
        QCOMPARE(TStreamCast::TypedText(encoded), typed);
    }

    // The first poll asks from -1; the next asks from the position the reply gave. Only the
    // first item is typed, with the key preview off, and Hello LF world runs together.
    void pollsFromTheLastPosition() {
        // Only the first request, from -1, gets the two-item reply; every later poll gets position
        // 130 and " again".
        FPeer->Respond = [](const THttpTestPeer::TRequest& r) {
            if (r.Target.contains("last=-1"))
                return THttpTestPeer::Reply(
                    200, "{\"lastPosition\":120,\"i\":[{\"d\":\"Hello%0Aworld\"},{\"d\":\"NOT%20THIS\"}]}");
            return THttpTestPeer::Reply(200, Json(130, QStringLiteral(" again")));
        };
        FRelay->PollingIntervalSpinEditChange(500);
        FRelay->PlayBitBtnClick();
        QVERIFY(FRelay->PlayEnabled()); // the buttons change with the first tick
        QTRY_VERIFY_WITH_TIMEOUT(FPeer->Requests.size() >= 2 && FRelay->LastPosition() == 130, 10000);
        QCOMPARE(FPeer->Requests[0].Method, QByteArray("GET"));
        // The event IHaveADream and the language en are the relay's values when none are set.
        QCOMPARE(FPeer->Requests[0].Target, QByteArray("/text-data.ashx?event=IHaveADream&last=-1&language=en"));
        QCOMPARE(FPeer->Requests[1].Target, QByteArray("/text-data.ashx?event=IHaveADream&last=120&language=en"));
        QVERIFY(FRelay->StopEnabled());
        // startsWith, because polling goes on and may type " again" more than once before the
        // check.
        QTRY_VERIFY(FBox.Text.startsWith(QStringLiteral("Helloworld again")));
        QVERIFY(!FBox.Text.contains(QStringLiteral("NOT")));
        QVERIFY(FBox.Typed > 0);
        QCOMPARE(FBox.TypedWithPreviewOn, 0);
        QVERIFY(FBox.Preview);
        // Stop takes effect at once, without waiting for the event loop.
        FRelay->StopBitBtnClick();
        QVERIFY(FRelay->PlayEnabled());
        QVERIFY(!FRelay->Polling());
        QVERIFY(FMessages.isEmpty());
    }

    // Trimmed event and language; Play restarts from -1.
    void trimsAndRestarts() {
        FPeer->Respond = [](const THttpTestPeer::TRequest&) { return THttpTestPeer::Reply(200, Json(9, "x")); };
        // Event and language are trimmed before encoding, so the request carries my%20event and
        // fr.
        FRelay->SetEvent(QStringLiteral("  my event "));
        FRelay->SetLanguage(QStringLiteral(" fr "));
        FRelay->PlayBitBtnClick();
        QTRY_VERIFY_WITH_TIMEOUT(FRelay->LastPosition() == 9, 10000);
        // A second Play resets the position to -1 at once, before any request goes out.
        FRelay->PlayBitBtnClick();
        QCOMPARE(FRelay->LastPosition(), -1);
        // The count taken before the restart picks out the first request made after it.
        const int before = int(FPeer->Requests.size());
        QTRY_VERIFY_WITH_TIMEOUT(FPeer->Requests.size() > before, 10000);
        QCOMPARE(FPeer->Requests[before].Target, QByteArray("/text-data.ashx?event=my%20event&last=-1&language=fr"));
    }

    void playOutsideShowModeIsRefused() {
        // Play checks the mode through the callback and refuses with a message, starting no
        // polling.
        FShow = false;
        FRelay->PlayBitBtnClick();
        QCOMPARE(FMessages, QStringList{QStringLiteral("Please enter show mode.")});
        QVERIFY(!FRelay->Polling());
    }

    // Ticks in edit mode ask nothing; polling goes on and asks again in show mode.
    void editModeTicksDoNothing() {
        FPeer->Respond = [](const THttpTestPeer::TRequest&) { return THttpTestPeer::Reply(200, Json(1, "")); };
        FRelay->PlayBitBtnClick();
        FShow = false;
        // Ticks are driven by hand: in edit mode they send nothing and leave the buttons as they
        // were, yet polling stays on, so the first tick back in show mode sends a request and
        // flips the buttons.
        FRelay->PollTimerTimer();
        FRelay->PollTimerTimer();
        QCOMPARE(FRelay->RequestCount(), 0);
        QVERIFY(FRelay->PlayEnabled());
        FShow = true;
        FRelay->PollTimerTimer();
        QCOMPARE(FRelay->RequestCount(), 1);
        QVERIFY(FRelay->StopEnabled());
    }

    // A reply that is not JSON changes nothing and polling goes on.
    void garbageReplyIsIgnored() {
        int n = 0;
        // The first reply sets position 50 and types ok; every later reply is not JSON.
        FPeer->Respond = [&n](const THttpTestPeer::TRequest&) {
            return ++n == 1 ? THttpTestPeer::Reply(200, Json(50, "ok"))
                            : THttpTestPeer::Reply(200, QByteArray("\xff\xfe{{{garbage", 13));
        };
        FRelay->PlayBitBtnClick();
        // Three replies means at least two garbage ones were handled after the good one.
        QTRY_VERIFY_WITH_TIMEOUT(FRelay->ReplyCount() >= 3, 15000);
        QCOMPARE(FRelay->LastPosition(), 50);
        QCOMPARE(FBox.Text, QStringLiteral("ok"));
        QVERIFY(FRelay->Polling());
        QVERIFY(FMessages.isEmpty());
    }

    // Failures stop the relay with the message: no service, refused, an HTTP error, a reply
    // larger than allowed, a body that never ends, a peer that never answers, a redirect.
    void failuresStopTheRelay_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no service address") << "none";
        QTest::newRow("connection refused") << "refused";
        QTest::newRow("HTTP 500") << "500";
        QTest::newRow("too large") << "large";
        QTest::newRow("never-ending") << "endless";
        QTest::newRow("silent peer") << "silent";
        QTest::newRow("redirect elsewhere") << "redirect";
    }
    void failuresStopTheRelay() {
        QFETCH(QString, kind);
        // A 64 KiB reply limit and a 1.5 second timeout keep the too-large, endless and silent
        // cases short.
        FRelay->SetMaxReplyBytes(64 * 1024);
        FRelay->SetRequestTimeout(1500);
        if (kind == "none") FRelay->SetServiceUrl(QString());
        if (kind == "refused") {
            // Listening on a free port and then closing it leaves a port nothing listens on, so
            // the connection is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            const quint16 port = closed.serverPort();
            closed.close();
            FRelay->SetServiceUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        }
        FPeer->Respond = [kind](const THttpTestPeer::TRequest& r) {
            if (kind == "500") return THttpTestPeer::Reply(500, "oops");
            // A redirect to where a valid reply waits: it must not be followed.
            if (kind == "redirect" && !r.Target.startsWith("/elsewhere"))
                return THttpTestPeer::Reply(302, "", {"Location: /elsewhere/text-data.ashx"});
            // Reaching /elsewhere would type followed and set position 4; the checks below see
            // neither, so the redirect was not followed.
            if (kind == "redirect") return THttpTestPeer::Reply(200, Json(4, "followed"));
            // This default reply of over 200000 bytes exceeds the 64 KiB limit; in the endless and
            // silent cases Mode decides what the peer does instead.
            return THttpTestPeer::Reply(200, "{\"lastPosition\":1,\"i\":[{\"d\":\"" + QByteArray(200000, 'a') + "\"}]}");
        };
        FPeer->Mode = [kind](const THttpTestPeer::TRequest&) {
            if (kind == "endless") return THttpTestPeer::Endless;
            if (kind == "silent") return THttpTestPeer::Silent;
            return THttpTestPeer::Answer;
        };
        FRelay->PlayBitBtnClick();
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(!FMessages.isEmpty(), 15000);
        // Every kind of failure ends with the same single message.
        QCOMPARE(FMessages, QStringList{QStringLiteral("Please check event parameters and retry.")});
        QVERIFY(!FRelay->Polling());
        QVERIFY(FRelay->PlayEnabled());
        // No request is left open after the failure, and nothing was typed or stored.
        QVERIFY(!FRelay->RequestInFlight());
        QCOMPARE(FBox.Typed, 0);
        QCOMPARE(FRelay->LastPosition(), -1);
        // The relay gave up on the endless body before 64 MiB had been sent.
        if (kind == "endless") QVERIFY(FPeer->EndlessBytesSent < 64 * 1024 * 1024);
    }

    // A long text is typed a slice at a time from the event loop; while it is being typed no
    // new request goes out, and nothing of it is lost.
    void longTextIsTypedInSlices() {
        const QString text = QString(3000, QLatin1Char('w'));
        // The first poll gets 3000 characters and later polls get nothing new.
        FPeer->Respond = [&text](const THttpTestPeer::TRequest& r) {
            return THttpTestPeer::Reply(200, r.Target.contains("last=-1") ? Json(1, text) : Json(1, ""));
        };
        int typedAtReply = -1;
        // Records how much had been typed when the first reply was handled; later emissions are
        // ignored.
        connect(FRelay, &TStreamCast::replyHandled, this, [&] {
            if (typedAtReply < 0) typedAtReply = FBox.Typed;
        });
        FRelay->PlayBitBtnClick();
        QTRY_VERIFY_WITH_TIMEOUT(FBox.Text.size() == text.size(), 15000);
        QCOMPARE(FBox.Text, text);
        // At most one slice is typed before the reply handler returns; the rest comes from the
        // event loop.
        QVERIFY2(typedAtReply <= TStreamCast::kTypeSlice, qPrintable(QString::number(typedAtReply)));
        QCOMPARE(FBox.TypedWithPreviewOn, 0);
    }
};

QTEST_GUILESS_MAIN(TestStreamCast)
#include "tst_streamcast.moc"
