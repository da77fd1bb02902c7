// The notetaker relay: its character table against a model of it, and the TCP client against
// a loopback notetaker, friendly and hostile.
#include "livetext/Jotwell.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

namespace {
using A = TJotwellAction;

// The table as the notetaker's protocol states it: what one byte does.
enum class TRole { Skip4, Skip5, Ignore, Backspace, Enter, Open, Close, Other };
// Maps one byte value, 0 to 255, to its role, testing in order so the first match wins; every byte
// not listed, such as printable ASCII, 0x7F and all of 0x80 to 0xFF except 0xA0, falls to Other.
TRole RoleOf(int c) {
    static const QList<int> skip4{0x01, 0x03, 0x04, 0x05};
    static const QList<int> ignore{0x00, 0x06, 0x07, 0x09, 0x0B, 0x0C, 0xA0};
    if (skip4.contains(c)) return TRole::Skip4;
    if (c == 0x02) return TRole::Skip5;
    if (ignore.contains(c) || (c >= 0x0E && c <= 0x1F)) return TRole::Ignore;
    if (c == 0x08) return TRole::Backspace;
    if (c == 0x0A || c == 0x0D) return TRole::Enter;
    if (c == '{') return TRole::Open;
    if (c == '}') return TRole::Close;
    return TRole::Other;
}

// A second, independent reading of a chunk: positions to skip are marked first, then every
// byte left is looked up in the table.
QList<A> ModelChunk(const QByteArray& chunk) {
    // First pass: a skip byte that is already marked starts no run of its own, because the
    // continue comes before the lookup. In "\x01\x02abcdX" the 0x01 marks positions 1 to 4, so the
    // 0x02 starts nothing and d and X are read as ordinary bytes.
    QList<bool> skipped(chunk.size(), false);
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        if (skipped[i]) continue;
        const TRole role = RoleOf(uchar(chunk[i]));
        const int n = role == TRole::Skip4 ? 4 : role == TRole::Skip5 ? 5 : 0;
        // A run stops at the end of the chunk and nothing carries into the next one: for "q\x03ab"
        // only a and b are marked, as the row "sequence cut at chunk end" expects.
        for (int k = 1; k <= n && i + k < chunk.size(); ++k)
            skipped[i + k] = true;
    }
    QList<A> out;
    // Depth is opening braces minus closing ones and can go below zero on a stray closing brace,
    // so in "}a" the a gets only a KeyCode.
    int depth = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        if (skipped[i]) continue;
        const int c = uchar(chunk[i]);
        switch (RoleOf(c)) {
        case TRole::Skip4:
        case TRole::Skip5:
        case TRole::Ignore:
            break;
        // A backspace yields one action and returns at once, dropping the rest of the chunk:
        // "abc\bdef\r" types a, b and c, deletes c, and never sends the line.
        case TRole::Backspace:
            out << A{A::Backspace, 8};
            return out;
        // LF and CR both give Enter with code 13, so "a\nb" sends the line a and leaves b in the
        // box.
        case TRole::Enter:
            out << A{A::Enter, 13};
            break;
        case TRole::Open:
            depth++;
            break;
        case TRole::Close:
            depth--;
            break;
        case TRole::Other:
            // Type only for ASCII bytes outside braces, but KeyCode for every Other byte: in
            // "x{b}y" the b gets a KeyCode alone, and 0xE9 gets a KeyCode alone at any depth.
            if (depth == 0 && c < 0x80) out << A{A::Type, c};
            out << A{A::KeyCode, c};
            break;
        }
    }
    return out;
}

// Prints each action for failure messages as the kind's integer, a colon and the code in two hex
// digits, so a Type of 'a' ends in :61.
QString Show(const QList<A>& actions) {
    QStringList s;
    for (const A& a : actions)
        s << QStringLiteral("%1:%2").arg(int(a.Kind)).arg(a.Code, 2, 16, QLatin1Char('0'));
    return s.join(QLatin1Char(' '));
}

// What reaches the quick-text box.
struct TBoxModel {
    QString Text;
    QStringList SentLines;
    QList<int> Keys;
    bool Preview = true;
    // Counts characters typed while the preview was on; the tests expect zero, so the relay must
    // turn the preview off before it types.
    int TypedWithPreviewOn = 0;
    // The lambdas capture this, so they write into this object; a copy of the model made
    // afterwards would not see the relay's calls.
    TRelayTarget Target() {
        TRelayTarget t;
        t.SetKeyPreview = [this](bool on) { Preview = on; };
        t.TypeCharacter = [this](QChar c) {
            if (Preview) ++TypedWithPreviewOn;
            if (c == QChar(8))
                Text.chop(1);
            else
                Text += c;
        };
        t.QuickTextKeyDown = [this](int key) {
            Keys << key;
            // Key 13 moves the current text into SentLines and empties the box, which is how Enter
            // shows up in the table test.
            if (key == 13) {
                SentLines << Text;
                Text.clear();
            }
        };
        return t;
    }
};
} // namespace

class TestJotwell : public QObject {
    Q_OBJECT

private slots:
    void table_data() {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("Hello CR") << QByteArray("Hello\r") << "" << QStringList{"Hello"};
        QTest::newRow("LF too") << QByteArray("a\nb") << "b" << QStringList{"a"};
        QTest::newRow("braces") << QByteArray("x{b}y{/b}z") << "xyz" << QStringList{};
        QTest::newRow("nested braces") << QByteArray("{{a}b}c") << "c" << QStringList{};
        QTest::newRow("0x01 and four") << QByteArray("\x01" "abcdA") << "A" << QStringList{};
        QTest::newRow("0x02 and five") << QByteArray("\x02" "abcdeB") << "B" << QStringList{};
        QTest::newRow("backspace ends chunk") << QByteArray("abc\bdef\r") << "ab" << QStringList{};
        QTest::newRow("high bytes not typed") << QByteArray("a\xe9\xa0\x80" "b") << "ab" << QStringList{};
        QTest::newRow("controls ignored") << QByteArray("a\t\x0b\x0c\x1f\x07" "b") << "ab" << QStringList{};
        QTest::newRow("sequence cut at chunk end") << QByteArray("q\x03" "ab") << "q" << QStringList{};
    }
    // ReplayChunk feeds one chunk straight through the target with no socket; the last two checks
    // require the preview back on afterwards and nothing typed while it was on.
    void table() {
        QFETCH(QByteArray, chunk);
        QFETCH(QString, typed);
        QFETCH(QStringList, lines);
        TJotwell relay;
        TBoxModel box;
        relay.SetTarget(box.Target());
        relay.ReplayChunk(chunk);
        QCOMPARE(box.Text, typed);
        QCOMPARE(box.SentLines, lines);
        QVERIFY(box.Preview);
        QCOMPARE(box.TypedWithPreviewOn, 0);
    }

    // Every other character is also handed to the box's key handling as a key code: the
    // apostrophe arrives as 39, which hands the keyboard to the grid.
    void keyCodes() {
        // The apostrophe is ASCII outside braces, so it gets both actions; 0xE9 is above 0x7F and
        // gets a KeyCode only.
        const QList<A> actions = TJotwell::InterpretChunk("a'\xe9");
        QCOMPARE(actions, (QList<A>{{A::Type, 'a'}, {A::KeyCode, 'a'}, {A::Type, 39}, {A::KeyCode, 39},
                                    {A::KeyCode, 0xE9}}));
    }

    // Random chunks, rich in the table's special bytes, against the model.
    void randomChunksMatchTheModel() {
        // The seed comes from the global generator and goes into the failure message, so a failing
        // run can be replayed by fixing it here.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        // The length is given because the literal begins with a zero byte, which would otherwise
        // end the array before anything was read.
        const QByteArray special("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x1f{}'\x7f\x80\xa0\xff",
                                 24);
        for (int round = 0; round < 20000; ++round) {
            QByteArray chunk;
            const int n = int(rng.bounded(40));
            for (int i = 0; i < n; ++i)
                chunk += rng.bounded(3) == 0 ? special.at(rng.bounded(int(special.size())))
                                             : char(rng.bounded(256));
            const QList<A> got = TJotwell::InterpretChunk(chunk);
            const QList<A> want = ModelChunk(chunk);
            if (got != want)
                QFAIL(qPrintable(QStringLiteral("seed %1 round %2 chunk %3\n got  %4\n want %5")
                                     .arg(seed)
                                     .arg(round)
                                     .arg(QString::fromLatin1(chunk.toHex(' ')), Show(got), Show(want))));
        }
    }

    // The buttons follow the connection; text from the notetaker arrives; the peer hanging up
    // brings Play back.
    void connectsToTheNotetaker() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TJotwell relay;
        TBoxModel box;
        relay.SetTarget(box.Target());
        QVERIFY(relay.PlayEnabled());
        QVERIFY(!relay.StopEnabled());
        // PlayBitBtnClick only reports whether the address and port were accepted; the connection
        // completes later, hence the QTRY waits.
        QVERIFY(relay.PlayBitBtnClick(QStringLiteral("127.0.0.1"), QString::number(server.serverPort())));
        QTRY_VERIFY(server.hasPendingConnections() || relay.Connected());
        QTRY_VERIFY(relay.Connected());
        QVERIFY(!relay.PlayEnabled());
        QVERIFY(relay.StopEnabled());
        QTcpSocket* peer = server.nextPendingConnection();
        QVERIFY(peer);
        // The text inside each brace pair is not typed, but " (aside)" lies between the pairs at
        // depth 0, so the line sent is "Good evening (aside)".
        peer->write("Good evening{i} (aside){/i}\r");
        QTRY_COMPARE(box.SentLines, QStringList{QStringLiteral("Good evening (aside)")});
        peer->disconnectFromHost();
        QTRY_VERIFY(relay.PlayEnabled());
        QVERIFY(!relay.StopEnabled());
    }

    void stopDisconnects() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TJotwell relay;
        QVERIFY(relay.PlayBitBtnClick(QStringLiteral(" 127.0.0.1 "), QString::number(server.serverPort())));
        QTRY_VERIFY(relay.Connected());
        relay.StopBitBtnClick();
        QVERIFY(relay.PlayEnabled());
        QVERIFY(!relay.StopEnabled());
    }

    // By these rows the port must be a number from 1 to 65535 and the address a dotted numeric
    // IPv4 address with each part in range; a host name is refused.
    void badFieldsConnectNothing_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::newRow("port 0") << "127.0.0.1" << "0";
        QTest::newRow("port too large") << "127.0.0.1" << "65536";
        QTest::newRow("port words") << "127.0.0.1" << "five";
        QTest::newRow("no address") << "" << "5002";
        QTest::newRow("address out of range") << "127.0.0.300" << "5002";
        QTest::newRow("host name") << "localhost" << "5002";
    }
    void badFieldsConnectNothing() {
        QFETCH(QString, address);
        QFETCH(QString, port);
        TJotwell relay;
        QVERIFY(!relay.PlayBitBtnClick(address, port));
        QVERIFY(!relay.Connected());
        QVERIFY(relay.PlayEnabled());
    }

    // A flood: handled a bounded chunk at a time, the event loop running between chunks, and
    // every character accounted for.
    void floodIsHandledInBoundedChunks() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TJotwell relay;
        qint64 typed = 0;
        TRelayTarget t;
        t.TypeCharacter = [&typed](QChar) { ++typed; };
        relay.SetTarget(t);
        int ticks = 0;
        QTimer ticker;
        // A zero-interval timer fires each time the event loop gets to run, so ticks counts the
        // loop's turns during the flood.
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start();
        QVERIFY(relay.PlayBitBtnClick(QStringLiteral("127.0.0.1"), QString::number(server.serverPort())));
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket* peer = server.nextPendingConnection();
        const qint64 total = 2 * 1024 * 1024;
        peer->write(QByteArray(total, 'z'));
        QTRY_VERIFY_WITH_TIMEOUT(typed == total, 60000);
        // At least total / kChunkBytes chunks means a chunk averaged no more than kChunkBytes
        // bytes.
        QVERIFY2(relay.ChunkCount() >= total / TJotwell::kChunkBytes, qPrintable(QString::number(relay.ChunkCount())));
        // Ticks of at least half the chunk count show the event loop ran between most chunks
        // rather than the flood being handled in one go.
        QVERIFY2(ticks >= relay.ChunkCount() / 2, qPrintable(QStringLiteral("%1 ticks").arg(ticks)));
    }
};

QTEST_GUILESS_MAIN(TestJotwell)
#include "tst_jotwell.moc"
