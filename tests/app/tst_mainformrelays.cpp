// The main window's relays and Help services as the operator meets them: StreamCast typing a
// loopback service's text into the quick-text box and out to the signs, the Jotwell notetaker
// over loopback TCP, the update check (none configured, and a verified download from a
// loopback HTTPS server), the help folder, the support page and the About box.
#include "HttpTestPeer.h"
#include "MainFormTestUtil.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "editor/ui/CaptionGrid.h"
#include "livetext/Jotwell.h"
#include "livetext/Streamcast.h"
#include "livetext/ui/Jotwell.h"
#include "livetext/ui/Streamcast.h"
#include "show/Session.h"
#include "render/SignCodes.h"
#include "support/HelpFiles.h"
#include "support/Updates.h"
#include "support/ui/About.h"
#include "support/ui/TechSupport.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {
// Returns the first action in the menu whose text matches exactly, or nullptr if none does;
// callers that call trigger() on the result straight away rely on the item being there.
QAction* Item(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}
// The built app folder comes from a compile-time definition; Start gives it to the form as
// ProgramFolder, and the help and support tests look for files under it.
QString BuildProgramFolder() { return QStringLiteral(LUMIVANTA_BINARY_DIR "/src/app"); }
} // namespace

// init gives each test slot a fresh temporary folder, session and window, and cleanup tears them
// down again, so no settings, prompts or received text carry over from one test to the next.
class TstMainFormRelays : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    // Shared record of the prompts the window raised; Start resets it so each test's prompt checks
    // see only its own messages.
    TScriptedPrompts::TShared FPrompts;
    // URLs the form asked to open; they are collected here rather than opened on the desktop.
    QList<QUrl> FOpened;

    // FDir must already exist, since the session options are built from it.
    void Start() {
        FPrompts = {};
        apptest::StartWindow(FSession, FForm, apptest::SessionOptions(*FDir),
                             std::make_unique<TScriptedPrompts>(FPrompts));
        FOpened.clear();
        // Replaces the form's folder opener so nothing is launched; returning true reports
        // success, and the update and help tests compare FOpened with the folder they expect.
        FForm->OpenFolder = [this](const QUrl& url) {
            FOpened << url;
            return true;
        };
        FForm->ProgramFolder = BuildProgramFolder();
    }
    // A real UDP text output on loopback: its receiver, once the build's display query has come.
    std::unique_ptr<QUdpSocket> FReceiver;
    // Needs Start to have run because it uses FSession; binding to port 0 lets the system pick a
    // free loopback port, which is then written into the outputs config.
    void AddUdpOutput() {
        FReceiver = std::make_unique<QUdpSocket>();
        QVERIFY(FReceiver->bind(QHostAddress::LocalHost, 0));
        const QString otp = FDir->filePath(QStringLiteral("outputs.otp"));
        QFile f(otp);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One output with CRLF line ends and tab-indented settings, its address filled in with the
        // bound port.
        f.write(QStringLiteral("UDP Port\r\n\t127.0.0.1:%1\r\n\tLanguage: Caption\r\n")
                    .arg(FReceiver->localPort())
                    .toLatin1());
        f.close();
        QString error;
        QVERIFY2(FSession->Outputs().LoadConfigAndBuild(otp, &error), qPrintable(error));
        // Waits for the table build to finish before looking for the query datagram.
        QTRY_VERIFY(!FSession->Outputs().Table().IsBuilding());
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Every datagram read before the exact query bytes is dropped, so later Received
                // calls see only traffic that comes after it; the test fails after 5000 ms.
                while (FReceiver->hasPendingDatagrams())
                    if (FReceiver->receiveDatagram().data() == QByteArray("\x0b?0")) return true;
                return false;
            },
            5000));
    }
    // The caption text of every line the output has received so far, each followed by "|".
    QString Received() {
        QString text;
        while (FReceiver->hasPendingDatagrams()) {
            const QByteArray m = FReceiver->receiveDatagram().data();
            const qsizetype tab = m.indexOf('\t');
            // Datagrams without a tab, or not ending in CR, are skipped.
            if (tab < 0 || !m.endsWith('\r')) continue;
            // Keeps the bytes from four past the tab up to, but not including, the trailing CR;
            // for example "P\tabcHello\r" gives "Hello".
            QByteArray line = m.mid(tab + 4).chopped(1);
            // A leading copy of the bytes that SignCodes returns for an empty text and 16 is
            // stripped from the line.
            const QByteArray italicOff = SignCodes::ReplaceItalicCode(QByteArray(), 16);
            if (line.startsWith(italicOff)) line = line.mid(italicOff.size());
            // Appends to FText, so calls add up: a second call returns the earlier lines plus any
            // new ones.
            FText += QString::fromLatin1(line) + QLatin1Char('|');
        }
        return FText;
    }
    // Cleared in init, so each test starts with no received lines.
    QString FText;

private slots:
    void initTestCase() { apptest::IsolateUserFolders(); }
    // The folder is made before Start because the session options use it.
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        FText.clear();
        Start();
    }
    // The form goes before the session it uses, and the folder goes last because the others keep
    // files in it.
    void cleanup() {
        FForm.reset();
        FSession.reset();
        FReceiver.reset();
        FDir.reset();
    }

    void menuItemsAreAvailable() {
        const QList<QPair<QMenu*, QString>> items{{FForm->View1, "Show StreamCast"},
                                                  {FForm->Communications1, "Show Jotwell"},
                                                  {FForm->Help1, "Check for Updates"},
                                                  {FForm->Help1, "Launch Help"},
                                                  {FForm->Help1, "Technical Support"},
                                                  {FForm->Help1, "About"}};
        for (const auto& [menu, text] : items) {
            QAction* a = Item(menu, text);
            QVERIFY2(a, qPrintable(text));
            QVERIFY2(a->isEnabled(), qPrintable(text));
            // An action whose "lvUnavailable" property is set counts as unavailable even if it is
            // enabled.
            QVERIFY2(!a->property("lvUnavailable").toBool(), qPrintable(text));
        }
        QCOMPARE(Item(FForm->Help1, "Launch Help")->shortcut(), QKeySequence(Qt::Key_F1));
    }

    // Text written to the service goes into the quick-text box and out to the signs as lines
    // fill; the relayed letters are not show-mode keys, though the grid has the keyboard.
    void streamCastTypesIntoQuickText() {
        // The peer starts before the window so its base URL can go into the service field.
        THttpTestPeer peer;
        QVERIFY(peer.Start());
        AddUdpOutput();
        const QString text = QStringLiteral("Good evening and welcome to tonight's performance bbb ccc eee "
                                            "ggg nnn qqq sss of the play");
        // Only the first poll, with "last=-1" in its target, gets the text; later polls get an
        // empty "d", so the text arrives once. The expected box text ends in "playend", so the
        // encoded newline adds no character there.
        peer.Respond = [&text](const THttpTestPeer::TRequest& r) {
            const QByteArray d =
                r.Target.contains("last=-1") ? QUrl::toPercentEncoding(text) + "%0Aend" : QByteArray();
            return THttpTestPeer::Reply(200, "{\"lastPosition\":5,\"i\":[{\"d\":\"" + d + "\"}]}");
        };
        Item(FForm->View1, "Show StreamCast")->trigger();
        TStreamCastForm* window = FForm->StreamCastForm();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("StreamCast"));
        QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(window->EventEdit->text(), QStringLiteral("IHaveADream"));
        QCOMPARE(window->LanguageEdit->text(), QStringLiteral("en"));
        QCOMPARE(window->PollingIntervalSpinEdit->value(), 500);
        QVERIFY(!window->StopBitBtn->isEnabled());
        // Setting the field stores the URL in the session settings at once, as the next line
        // checks.
        window->ServiceEdit->setText(peer.BaseUrl());
        QCOMPARE(FSession->Settings().StreamCastServiceURL, peer.BaseUrl());
        FForm->CaptionGrid->setFocus();
        const int row = FSession->Script().CurrentRow();
        QTest::mouseClick(window->PlayBitBtn, Qt::LeftButton);
        // Ten seconds gives room for many polls at the 500 ms interval.
        QTRY_VERIFY_WITH_TIMEOUT(FForm->QuickText->text().endsWith(QStringLiteral("playend")), 10000);
        QVERIFY(window->StopBitBtn->isEnabled());
        QVERIFY(!window->PlayBitBtn->isEnabled());
        // The lines went out as they filled; with the word still in the box they make the text.
        QTRY_VERIFY(Received().count(QLatin1Char('|')) >= 1);
        const QString sent = Received();
        QVERIFY2(sent.startsWith(QStringLiteral("Good evening")), qPrintable(sent));
        // Joining the sent lines with what is left in the box and dropping the "|" marks must give
        // text + "end", so no letter was lost or sent twice.
        QCOMPARE(QString(sent + FForm->QuickText->text()).remove(QLatin1Char('|')), text + QStringLiteral("end"));
        QVERIFY(FForm->ShowMode());
        QCOMPARE(FSession->Script().CurrentRow(), row);
        QVERIFY(FPrompts.TextPrompts.isEmpty());
        QVERIFY(FForm->KeyPreview());
        QTest::mouseClick(window->StopBitBtn, Qt::LeftButton);
        QVERIFY(window->PlayBitBtn->isEnabled());
        QVERIFY(FPrompts.NonBlocking.isEmpty());
    }

    void streamCastRefusesEditMode() {
        FForm->EnterEditMode();
        Item(FForm->View1, "Show StreamCast")->trigger();
        QTest::mouseClick(FForm->StreamCastForm()->PlayBitBtn, Qt::LeftButton);
        QCOMPARE(FPrompts.NonBlocking, QStringList{QStringLiteral("Please enter show mode.")});
        // The refused Play leaves the relay not polling.
        QVERIFY(!FForm->StreamCast()->Polling());
    }

    // The notetaker's line is typed and sent by its line end; the buttons follow the
    // connection.
    void jotwellTypesAndSends() {
        // The output is added before the window opens, so the sent line has somewhere to go.
        AddUdpOutput();
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Item(FForm->Communications1, "Show Jotwell")->trigger();
        TJotwellForm* window = FForm->JotwellForm();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Jotwell Notetaker"));
        QCOMPARE(window->AdvIPEdit1->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(window->JotwellPort->text(), QStringLiteral("5002"));
        QVERIFY(window->PlayBitBtn->isEnabled());
        QVERIFY(!window->StopBitBtn->isEnabled());
        // Points the window at the test server's port in place of the default 5002.
        window->JotwellPort->setText(QString::number(server.serverPort()));
        QTest::mouseClick(window->PlayBitBtn, Qt::LeftButton);
        // Play opens the TCP connection; the buttons swap only once it is made.
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket* peer = server.nextPendingConnection();
        QTRY_VERIFY(window->StopBitBtn->isEnabled());
        QVERIFY(!window->PlayBitBtn->isEnabled());
        // "{b}" and "{/b}" are dropped and the CR sends the line: the output receives "Hello
        // there|" and the box is left empty.
        peer->write("Hello{b} there{/b}\r");
        QTRY_VERIFY(Received().contains(QStringLiteral("Hello there")));
        QCOMPARE(Received(), QStringLiteral("Hello there|"));
        QVERIFY(FForm->QuickText->text().isEmpty());
        peer->write("abc\bxyz");
        QTRY_COMPARE(FForm->QuickText->text(), QStringLiteral("ab"));
        peer->disconnectFromHost();
        // When the notetaker closes the connection, the window goes back to its stopped state.
        QTRY_VERIFY(window->PlayBitBtn->isEnabled());
        QVERIFY(!window->StopBitBtn->isEnabled());
    }

    void updatesWithoutServer() {
        // An empty update URL means neither start-up nor the menu item begins a check.
        QCOMPARE(FSession->Settings().UpdateServerURL, QString());
        // Start-up asked nothing.
        QVERIFY(!FForm->UpdateCheck()->Busy());
        QVERIFY(!FForm->windowTitle().contains(QStringLiteral("UPDATE")));
        Item(FForm->Help1, "Check for Updates")->trigger();
        QCOMPARE(FPrompts.NonBlocking, QStringList{QStringLiteral("No update server is configured.")});
        QVERIFY(!FForm->UpdateCheck()->Busy());
    }

    // A newer build on the server is downloaded, checked against its SHA-256 and offered by
    // opening its folder; nothing is run.
    void updateDownloadedAndOffered() {
        const QString key = FDir->filePath(QStringLiteral("key.pem"));
        const QString cert = FDir->filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile c(cert), k(key);
        QVERIFY(c.open(QIODevice::ReadOnly) && k.open(QIODevice::ReadOnly));
        THttpTestPeer peer;
        peer.Certificate = QSslCertificate(c.readAll());
        peer.Key = QSslKey(k.readAll(), QSsl::Rsa);
        QVERIFY(peer.Start());
        const QByteArray body("#!/bin/sh\necho new build\n");
        // Targets ending in ".exe" get the body (nothing for HEAD) with a Last-Modified far in the
        // future; every other request gets the hex SHA-256 of the body.
        peer.Respond = [&body](const THttpTestPeer::TRequest& r) {
            if (r.Target.endsWith(".exe"))
                return THttpTestPeer::Reply(200, r.Method == "HEAD" ? QByteArray() : body,
                                            {"Last-Modified: Wed, 01 Jan 2098 10:00:00 GMT"});
            return THttpTestPeer::Reply(200, QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
        };
        FSession->Settings().UpdateServerURL = peer.BaseUrl();
        TUpdateOptions& o = FForm->UpdateCheck()->Options();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // setCaCertificates replaces the default CA list, so only the peer's own certificate is
        // trusted.
        tls.setCaCertificates({peer.Certificate});
        o.Tls = tls;
        o.DownloadFolder = FDir->filePath(QStringLiteral("tmp"));
        // Forces the connectivity test to pass, whatever network the test machine has.
        o.HasInternetConnection = [] { return true; };
        Item(FForm->Help1, "Check for Updates")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!FOpened.isEmpty(), 20000);
        // A successful download opens DownloadFolder itself, not the file.
        QCOMPARE(FOpened, QList<QUrl>{QUrl::fromLocalFile(o.DownloadFolder)});
        QFile saved(QDir(o.DownloadFolder).filePath(QStringLiteral("LumivantaCaptioning.exe")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), body);
        // The check raises two non-blocking prompts, and the last one mentions SHA-256.
        QCOMPARE(FPrompts.NonBlocking.size(), 2);
        QVERIFY(FPrompts.NonBlocking.last().contains(QStringLiteral("SHA-256")));
        QVERIFY(FForm->isVisible()); // the program stays open
    }

    void launchHelpOpensTheHelpFolder() {
        Item(FForm->Help1, "Launch Help")->trigger();
        // The help folder lies under the build's program folder, and it must hold index.htm.
        QCOMPARE(FOpened, QList<QUrl>{QUrl::fromLocalFile(BuildProgramFolder() + QStringLiteral("/Help Files"))});
        QVERIFY(QFileInfo::exists(BuildProgramFolder() + QStringLiteral("/Help Files/index.htm")));
    }

    void technicalSupportShowsThePage() {
        Item(FForm->Help1, "Technical Support")->trigger();
        TTechnicalSupport* window = FForm->TechnicalSupport();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Technical Support"));
        QCOMPARE(window->size(), QSize(784, 361));
        // The page shown is the support page path that SupportPagePath gives for the program
        // folder.
        QCOMPARE(window->Page(), SupportPagePath(BuildProgramFolder()));
        QVERIFY(window->WebBrowser1->toPlainText().contains(QStringLiteral("What to send with a question")));
    }

    void aboutShowsTheVersion() {
        Item(FForm->Help1, "About")->trigger();
        TAboutBox* box = FForm->AboutBox();
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("About"));
        // The label text is "Version - " followed by the compile-time test version.
        QCOMPARE(box->Version->text(), QStringLiteral("Version - ") + QStringLiteral(LUMIVANTA_TEST_VERSION));
        // OK is the default button, and clicking it hides the box.
        QVERIFY(box->OKButton->isDefault());
        QTest::mouseClick(box->OKButton, Qt::LeftButton);
        QVERIFY(!box->isVisible());
    }
};

QTEST_MAIN(TstMainFormRelays)
#include "tst_mainformrelays.moc"
