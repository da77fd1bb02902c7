// The update check against a loopback HTTPS server whose certificate the test makes and trusts
// only in the check's own TLS settings: the HEAD request and its Last-Modified date, whole
// days, and the download with its published SHA-256, from a server that may misbehave.
#include "HttpTestPeer.h"
#include "support/HelpFiles.h"
#include "support/Updates.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The certificate and key are made once for the whole run. Each test gets a fresh peer and check,
// and FMessages collects the texts the check emits through its message signal.
class TestUpdates : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QSslCertificate FCert;
    QSslKey FKey;
    THttpTestPeer* FPeer = nullptr;
    TUpdateCheck* FCheck = nullptr;
    QStringList FMessages;

    QString Folder() const { return FDir.filePath(QStringLiteral("download")); }

    struct TResult {
        // The starting -2 differs from the 1, 0 and -1 the tests expect, so a timed-out check can
        // never pass as a result.
        int Result = -2;
        QString Class, Message;
    };
    TResult RunCheck() {
        QSignalSpy spy(FCheck, &TUpdateCheck::checkFinished);
        FCheck->UpdateAvailable();
        // The spy is checked before waiting in case the signal was already emitted during the call
        // itself. In that case waiting would only time out.
        if (spy.isEmpty() && !spy.wait(10000)) return {};
        // The signal's arguments are the result, the error class name and the message.
        return {spy[0][0].toInt(), spy[0][1].toString(), spy[0][2].toString()};
    }
    struct TDownload {
        QString Path, Class, Message;
    };
    TDownload RunDownload() {
        QSignalSpy spy(FCheck, &TUpdateCheck::downloadFinished);
        FCheck->DownloadUpdate();
        // A timeout comes back with the class "timeout" so the refusal tests can tell it apart
        // from an error the check reported itself.
        if (spy.isEmpty() && !spy.wait(30000)) return {QString(), QStringLiteral("timeout"), QString()};
        return {spy[0][0].toString(), spy[0][1].toString(), spy[0][2].toString()};
    }
    // Serves Body as the update and Checksum beside it.
    void Serve(const QByteArray& body, const QByteArray& checksum, QList<QByteArray> headers = {}) {
        // For the update path, HEAD gets only the headers and GET gets the body as well. The
        // checksum path answers only when a checksum is given; a null array makes it a 404 like
        // any other path.
        FPeer->Respond = [body, checksum, headers](const THttpTestPeer::TRequest& r) {
            if (r.Target == "/client-software/LumivantaCaptioning.exe")
                return r.Method == "HEAD" ? THttpTestPeer::Reply(200, "", headers)
                                          : THttpTestPeer::Reply(200, body, headers);
            if (r.Target == "/client-software/LumivantaCaptioning.exe.sha256" && !checksum.isNull())
                return THttpTestPeer::Reply(200, checksum);
            return THttpTestPeer::Reply(404, "no");
        };
    }
    static QByteArray Sha(const QByteArray& body) {
        // This is the layout of a sha256sum line: the hex digest, two spaces, the file name and a
        // newline.
        return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + "  LumivantaCaptioning.exe\n";
    }

private slots:
    // The help folder and the support page: beside the program in a build folder, in the
    // installed data folder once installed (/usr/bin -> /usr/share/lumivanta-captioning).
    void programFilesBesideTheProgramOrInstalled() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString build = root.filePath(QStringLiteral("build/src/app"));
        QVERIFY(QDir().mkpath(build + QStringLiteral("/Help Files")));
        // A folder that holds Help Files is itself the program folder. A bin folder without one
        // maps to the data folder under share beside it.
        QCOMPARE(ProgramFilesFolder(build), build);
        const QString bin = root.filePath(QStringLiteral("usr/bin"));
        QVERIFY(QDir().mkpath(bin));
        QCOMPARE(ProgramFilesFolder(bin), root.filePath(QStringLiteral("usr/share/lumivanta-captioning")));
        QCOMPARE(HelpFolderPath(ProgramFilesFolder(bin)),
                 root.filePath(QStringLiteral("usr/share/lumivanta-captioning/Help Files")));
    }

    void initTestCase() {
        QVERIFY(FDir.isValid());
        const QString key = FDir.filePath(QStringLiteral("key.pem"));
        const QString cert = FDir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        // The certificate is self-signed for the loopback IP, with a matching subjectAltName so
        // that host checking against the IP passes. -nodes leaves the key unencrypted so QSslKey
        // can read it without a passphrase.
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile c(cert), k(key);
        QVERIFY(c.open(QIODevice::ReadOnly) && k.open(QIODevice::ReadOnly));
        FCert = QSslCertificate(c.readAll());
        FKey = QSslKey(k.readAll(), QSsl::Rsa);
        QVERIFY(!FCert.isNull() && !FKey.isNull());
    }
    void init() {
        FPeer = new THttpTestPeer;
        FPeer->Certificate = FCert;
        FPeer->Key = FKey;
        QVERIFY(FPeer->Start());
        FCheck = new TUpdateCheck;
        TUpdateOptions& o = FCheck->Options();
        o.ServerUrl = FPeer->BaseUrl();
        // A fixed build date and the UTC zone make every date comparison in these tests come out
        // the same on any machine.
        o.LocalBuildDate = QDate(2026, 3, 1);
        o.LocalZone = QTimeZone::utc();
        o.DownloadFolder = Folder();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Only the check's own TLS settings trust the test certificate. The default configuration
        // does not, which the untrusted case relies on.
        tls.setCaCertificates({FCert});
        o.Tls = tls;
        // The connection test is replaced so that results do not depend on the machine's network
        // state.
        o.HasInternetConnection = [] { return true; };
        FMessages.clear();
        connect(FCheck, &TUpdateCheck::message, this, [this](const QString& m) { FMessages << m; });
        // The download folder is removed so no test sees a file left by an earlier one.
        QDir(Folder()).removeRecursively();
    }
    void cleanup() {
        delete FCheck;
        delete FPeer;
    }

    void buildDates_data() {
        QTest::addColumn<QDate>("local");
        QTest::addColumn<QDateTime>("lastModified");
        QTest::addColumn<int>("offsetHours");
        QTest::addColumn<int>("result");
        const QDate d(2026, 3, 1);
        // The comparison is by whole calendar days in the given zone. 23:59 on the build day is
        // still 0, and an older server date also gives 0, not a negative value.
        QTest::newRow("same day is current") << d << QDateTime(d, QTime(23, 59), QTimeZone::utc()) << 0 << 0;
        QTest::newRow("next day") << d << QDateTime(d.addDays(1), QTime(0, 0), QTimeZone::utc()) << 0 << 1;
        QTest::newRow("older server") << d << QDateTime(d.addDays(-3), QTime(12, 0), QTimeZone::utc()) << 0 << 0;
        // 20:00 UTC at +10 hours is 06:00 on the next local day, so the result is 1. At -5 hours,
        // 02:00 UTC on the next day is 21:00 on the build day, so the result is 0.
        QTest::newRow("late GMT, next local day") << d << QDateTime(d, QTime(20, 0), QTimeZone::utc()) << 10 << 1;
        QTest::newRow("early GMT, previous local day")
            << d << QDateTime(d.addDays(1), QTime(2, 0), QTimeZone::utc()) << -5 << 0;
    }
    void buildDates() {
        QFETCH(QDate, local);
        QFETCH(QDateTime, lastModified);
        QFETCH(int, offsetHours);
        QFETCH(int, result);
        QCOMPARE(TUpdateCheck::CompareBuildDates(local, lastModified, QTimeZone(offsetHours * 3600)), result);
    }

    void checksumText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        const QByteArray hex = QCryptographicHash::hash("x", QCryptographicHash::Sha256).toHex();
        // The parsed sum is the 32 raw bytes, not hex text. A sha256sum line and bare digits of
        // either case are both accepted. 63 or 65 digits, non-hex text and empty input all give an
        // empty result.
        QTest::newRow("sha256sum line") << hex + "  LumivantaCaptioning.exe\n" << true;
        QTest::newRow("bare, upper case") << hex.toUpper() << true;
        QTest::newRow("short") << hex.left(63) << false;
        QTest::newRow("long") << hex + "0" << false;
        QTest::newRow("not hex") << QByteArray(64, 'g') << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void checksumText() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        const QByteArray sum = TUpdateCheck::ParseChecksum(text);
        QCOMPARE(!sum.isEmpty(), valid);
        if (valid) QCOMPARE(sum, QCryptographicHash::hash("x", QCryptographicHash::Sha256));
    }

    void serverAddress_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("url");
        // The fixed file path is appended to the server address, keeping any port and folder. A
        // plain http address or an empty one gives an empty URL.
        QTest::newRow("host") << "https://updates.example" << "https://updates.example/client-software/LumivantaCaptioning.exe";
        QTest::newRow("folder") << "https://u.example:8443/lv/" << "https://u.example:8443/lv/client-software/LumivantaCaptioning.exe";
        QTest::newRow("plain http refused") << "http://updates.example" << "";
        QTest::newRow("empty") << "" << "";
    }
    void serverAddress() {
        QFETCH(QString, server);
        QFETCH(QString, url);
        QCOMPARE(QString::fromLatin1(TUpdateCheck::UpdateFileUrl(server).toEncoded()), url);
    }

    // HEAD over TLS with the user agent, and the server's date against the build's.
    void headRequest_data() {
        QTest::addColumn<QByteArray>("lastModified");
        QTest::addColumn<int>("result");
        // With a UTC build date, 08:00 on the following day is newer and gives 1, while 22:30 on
        // the build day gives 0.
        QTest::newRow("newer") << QByteArray("Mon, 02 Mar 2026 08:00:00 GMT") << 1;
        QTest::newRow("same day") << QByteArray("Sun, 01 Mar 2026 22:30:00 GMT") << 0;
    }
    void headRequest() {
        QFETCH(QByteArray, lastModified);
        QFETCH(int, result);
        Serve("x", Sha("x"), {"Last-Modified: " + lastModified});
        const TResult r = RunCheck();
        QCOMPARE(r.Class, QString());
        QCOMPARE(r.Result, result);
        // Exactly one request arrives: the check uses HEAD alone, with no GET.
        QCOMPARE(FPeer->Requests.size(), 1);
        QCOMPARE(FPeer->Requests[0].Method, QByteArray("HEAD"));
        QCOMPARE(FPeer->Requests[0].Target, QByteArray("/client-software/LumivantaCaptioning.exe"));
        QCOMPARE(FPeer->Requests[0].Headers.value("user-agent"), QByteArray("Mozilla/5.0"));
    }

    void checkFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("errorClass");
        QTest::addColumn<QString>("message");
        QTest::newRow("no Last-Modified") << "nodate" << "EUpdateCheck" << "No Last-Modified header found.";
        QTest::newRow("not found") << "404" << "ENetworkError" << "";
        QTest::newRow("untrusted certificate") << "untrusted" << "ENetworkError" << "";
        // With a plain http server, the check refuses before connecting. The peer sees no request,
        // and the class is EUpdateCheck rather than a network error.
        QTest::newRow("plain http server") << "http" << "EUpdateCheck" << "";
        QTest::newRow("silent server") << "silent" << "ENetworkError" << "";
    }
    void checkFailures() {
        QFETCH(QString, kind);
        QFETCH(QString, errorClass);
        QFETCH(QString, message);
        Serve("x", Sha("x"));
        // This responder answers 404 to every path, replacing the one Serve installed.
        if (kind == "404") FPeer->Respond = [](const THttpTestPeer::TRequest&) { return THttpTestPeer::Reply(404, ""); };
        // The default TLS configuration lacks the test certificate, so the handshake fails.
        if (kind == "untrusted") FCheck->Options().Tls = QSslConfiguration::defaultConfiguration();
        if (kind == "http") FCheck->Options().ServerUrl.replace(QStringLiteral("https:"), QStringLiteral("http:"));
        if (kind == "silent") {
            FPeer->Mode = [](const THttpTestPeer::TRequest&) { return THttpTestPeer::Silent; };
            // The silent peer never answers. A one-second transfer timeout makes the failure
            // arrive well before RunCheck's own ten-second limit.
            FCheck->Options().TransferTimeoutMs = 1000;
        }
        const TResult r = RunCheck();
        // Every failure gives 0, whereas -1 is seen only when there is no connection.
        QCOMPARE(r.Result, 0);
        QCOMPARE(r.Class, errorClass);
        if (!message.isEmpty()) QCOMPARE(r.Message, message);
        // A message is always present, even in rows that do not fix its text.
        QVERIFY(!r.Message.isEmpty());
        QVERIFY(TUpdateCheck::ErrorText(r.Class, r.Message)
                    .startsWith(QStringLiteral("Exception class name = ") + errorClass + " Exception message = "));
        if (kind == "http") QVERIFY(FPeer->Requests.isEmpty());
    }

    void noConnection() {
        // With no connection, the result is -1, exactly one message is emitted and nothing is sent
        // to the server.
        FCheck->Options().HasInternetConnection = [] { return false; };
        const TResult r = RunCheck();
        QCOMPARE(r.Result, -1);
        QCOMPARE(FMessages, QStringList{QStringLiteral("No active internet connection available.")});
        QVERIFY(FPeer->Requests.isEmpty());
    }

    // The download is kept only when it matches the checksum published beside it; it replaces
    // an earlier file of the same name.
    void downloadVerified() {
        QVERIFY(QDir().mkpath(Folder()));
        QFile old(QDir(Folder()).filePath(QStringLiteral("LumivantaCaptioning.exe")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old build");
        old.close();
        // The body is 3 MiB plus 17 bytes, filled with a varying pattern so that a lost, repeated
        // or shifted block changes the bytes compared below.
        QByteArray body(3 * 1024 * 1024 + 17, '\0');
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = char(i * 7 + i / 251);
        Serve(body, Sha(body));
        const TDownload d = RunDownload();
        QCOMPARE(d.Class, QString());
        QCOMPARE(d.Path, old.fileName());
        QFile saved(d.Path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), body);
        // The checksum file is fetched first and the update itself second.
        QCOMPARE(FPeer->Requests[0].Target, QByteArray("/client-software/LumivantaCaptioning.exe.sha256"));
        QCOMPARE(FPeer->Requests[1].Method, QByteArray("GET"));
        // Only the final file remains, so no partial or side file is left in the folder.
        QCOMPARE(QDir(Folder()).entryList(QDir::Files), QStringList{QStringLiteral("LumivantaCaptioning.exe")});
    }

    // Nothing is kept (and an earlier file stays as it was) when the checksum is wrong or
    // missing, the download is larger than allowed, or it never ends.
    void downloadRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("wrong SHA-256") << "wrong";
        QTest::newRow("no SHA-256 published") << "missing";
        QTest::newRow("garbage SHA-256 file") << "garbage";
        QTest::newRow("huge SHA-256 file") << "hugesum";
        QTest::newRow("declared too large") << "declared";
        QTest::newRow("never-ending download") << "endless";
    }
    void downloadRefused() {
        QFETCH(QString, kind);
        QVERIFY(QDir().mkpath(Folder()));
        QFile old(QDir(Folder()).filePath(QStringLiteral("LumivantaCaptioning.exe")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old build");
        old.close();
        const QByteArray body(200000, 'u');
        QByteArray sum = Sha(body);
        if (kind == "wrong") sum = Sha(body + "!");
        if (kind == "missing") sum = QByteArray();
        if (kind == "garbage") sum = "\x01\x02 not a checksum";
        // A correct line padded with 100000 spaces makes the checksum file oversized while its sum
        // is still right, and the download must still be refused.
        if (kind == "hugesum") sum = Sha(body) + QByteArray(100000, ' ');
        Serve(body, sum);
        FCheck->Options().MaxDownloadBytes = 1024 * 1024;
        // A 1000-byte limit is far below the 200000-byte body the server sends.
        if (kind == "declared") FCheck->Options().MaxDownloadBytes = 1000;
        if (kind == "endless")
            FPeer->Mode = [](const THttpTestPeer::TRequest& r) {
                return r.Target.endsWith(".exe") ? THttpTestPeer::Endless : THttpTestPeer::Answer;
            };
        const TDownload d = RunDownload();
        QVERIFY(d.Path.isEmpty());
        // The class must be a refusal reported by the check, not the "timeout" that RunDownload
        // returns when it gives up waiting.
        QVERIFY2(!d.Class.isEmpty() && d.Class != "timeout", qPrintable(d.Class));
        QVERIFY(!d.Message.isEmpty());
        QVERIFY(old.open(QIODevice::ReadOnly));
        // The earlier file must be left byte for byte as it was.
        QCOMPARE(old.readAll(), QByteArray("old build"));
        QCOMPARE(QDir(Folder()).entryList(QDir::Files), QStringList{QStringLiteral("LumivantaCaptioning.exe")});
        // Staying under 64 MiB shows the check stopped reading the endless stream rather than
        // draining it.
        if (kind == "endless") QVERIFY(FPeer->EndlessBytesSent < 64 * 1024 * 1024);
    }
};

QTEST_GUILESS_MAIN(TestUpdates)
#include "tst_updates.moc"
