// The road of a cue through the whole program: a key, an OSC datagram or a remote-control frame
// reaches the main window's session, the show engine sends the line, and a real UDP text
// receiver on loopback gets the sign message byte for byte.
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "editor/ui/CaptionGrid.h"
#include "outputs/ui/OutputStatusForm.h"
#include "script/ScriptDocument.h"
#include "show/Session.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

class TstShowRoad : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    TScriptedPrompts::TShared FAnswers;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    QUdpSocket FReceiver;

    QString Path(const QString& name) const { return FDir.filePath(name); }

    // Line, CUE, Justification, Bright, Speed, Timing, Caption.
    void WriteScript(const QString& path) {
        CaptionScript s;
        s.ReplaceAll({CaptionScript::FixedHeaders(),
                      {"1", "", "Left", "100", "35", "", "Hello"},
                      {"2", "", "Left", "100", "35", "", "Second"},
                      {"", "", "Left", "100", "35", "", "continued"},
                      {"4", "12", "Left", "50", "35", "", "Cue twelve"},
                      {"5", "", "Left", "100", "35", "", "Remote"},
                      {"6", "", "Left", "100", "35", "", "Last"}},
                     7);
        QStringList reopen(10);
        TScriptDocument(s, reopen).SaveToFile(path);
    }

    QByteArray Expected(char brightness, const QByteArray& text) const {
        const StageFont& f = FSession->SignFonts().CurrentSignFont();
        QByteArray m = "\x0b" "B";
        m += brightness;
        m += "\x0b" "FA" "\x0b" "G";
        m += char(0x41 + f.Above);
        m += "\x0b" "L";
        m += char(0x40 + f.Height + f.Above);
        m += "\x0bX\t\x0bR^\x0bI0" + text + " \r";
        return m;
    }

    QList<QByteArray> Received(int count) {
        QList<QByteArray> got;
        // The caller compares what arrived; a time-out shows there.
        (void)QTest::qWaitFor(
            [&] {
                while (FReceiver.hasPendingDatagrams()) got << FReceiver.receiveDatagram().data();
                return got.size() >= count;
            },
            3000);
        return got;
    }

    // Reads and discards datagrams until the display query the build sends to every UDP output
    // ("\x0b?0") has come, so that it cannot land in a test case's own reading.
    bool DrainDisplayQuery() {
        return QTest::qWaitFor(
            [&] {
                while (FReceiver.hasPendingDatagrams())
                    if (FReceiver.receiveDatagram().data() == QByteArray("\x0b?0")) return true;
                return false;
            },
            5000);
    }

    // Sends "Last", the script's last line, through the whole road: a fence that reaches the
    // receiver after anything the program sent before it.
    QByteArray SendFence() {
        FSession->Script().SetCurrentRow(6);
        FForm->Grid()->setFocus();
        QTest::keyClick(FForm->Grid(), Qt::Key_Right);
        return Expected('A', "Last");
    }

    // What an earlier case left behind when its set-up failed half-way (cleanup() does not run
    // then): without this the receiver stays bound and every later case fails too.
    void Release() {
        FForm.reset();
        FSession.reset();
        FReceiver.close();
        FAnswers = {};
    }

private slots:
    void init() {
        Release();
        QVERIFY(FDir.isValid());
        qputenv("XDG_DATA_HOME", Path("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", Path("config").toLocal8Bit());
        QVERIFY(FReceiver.bind(QHostAddress::LocalHost, 0));
        const QString otp = Path("outputs.otp");
        QFile f(otp);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("UDP Port\r\n\t127.0.0.1:%1\r\n\tLanguage: Caption\r\n")
                    .arg(FReceiver.localPort())
                    .toLatin1());
        f.close();
        WriteScript(Path("show.lvc"));

        TSessionOptions options;
        options.SettingsFile = Path("settings.ini");
        options.LogFolder = Path("log");
        options.BackupFolder = Path("backups");
        options.CuePorts = TCueInputPorts::Loopback();
        FSession = std::make_unique<TSession>(options);
        FSession->StartLog();
        QString error;
        QVERIFY2(FSession->Outputs().LoadConfigAndBuild(otp, &error), qPrintable(error));
        QTRY_VERIFY(!FSession->Outputs().Table().IsBuilding());
        FForm = std::make_unique<TMainForm>(*FSession, Path("show.lvc"),
                                            std::make_unique<TScriptedPrompts>(FAnswers));
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        QTRY_COMPARE(FSession->Script().LineCount(), 6);
        QTRY_VERIFY(FForm->GoToShow1->isChecked());
        FForm->Grid()->setFocus();
        QVERIFY2(DrainDisplayQuery(), "the build's display query never came");
    }

    void cleanup() { Release(); }

    void theRightArrowSendsTheLineAndItsContinuation() {
        QCOMPARE(FSession->Script().CurrentRow(), 1);
        QTest::keyClick(FForm->Grid(), Qt::Key_Right);
        QCOMPARE(Received(1), QList<QByteArray>{Expected('A', "Hello")});
        QTest::qWait(120);
        QTest::keyClick(FForm->Grid(), Qt::Key_Right);
        // Line 2, then its continuation line on its own about 100 ms later.
        QCOMPARE(Received(2), QList<QByteArray>({Expected('A', "Second"), Expected('A', "continued")}));
        QCOMPARE(FSession->Script().CurrentRow(), 4);
        // View > "Output Status" shows the output and what it sent.
        FForm->ShowOutputStatus1->trigger();
        TOutputStatusForm* status = FForm->OutputStatus();
        QVERIFY(status && status->isVisible());
        status->RefreshStatus();
        QTableWidget* grid = status->Grid();
        QCOMPARE(grid->rowCount(), 1);
        QVERIFY(grid->item(0, TOutputStatusForm::ColDestination)->text().contains(
            QString::number(FReceiver.localPort())));
        // The display query of the build and the three lines.
        QCOMPARE(grid->item(0, TOutputStatusForm::ColSent)->text(), QStringLiteral("4"));
    }

    void editModeSendsNothing() {
        FForm->EnterEditMode();
        QTest::keyClick(FForm->Grid(), Qt::Key_Right);
        QCOMPARE(FSession->Script().CurrentRow(), 1);
        // Back in show mode, the fence is the first and only thing to arrive.
        FForm->EnterShowMode();
        QCOMPARE(Received(1), QList<QByteArray>{SendFence()});
    }

    void anOscLineCueSendsTheLineWithThatCue() {
        QUdpSocket sender;
        // "/line", the type tag ",i" and the cue 12, as a show controller sends it.
        const QByteArray osc("/line\0\0\0,i\0\0\0\0\0\x0c", 16);
        sender.writeDatagram(osc, QHostAddress::LocalHost, FSession->CueInputs().OscNode().LocalPort());
        QCOMPARE(Received(1), QList<QByteArray>{Expected('L', "Cue twelve")});
        QCOMPARE(FSession->Script().CurrentRow(), 5);
    }

    void aRemoteLineFrameIsAcknowledgedAndSendsTheLine() {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, FSession->CueInputs().RemoteControl().LocalPort());
        QVERIFY(client.waitForConnected(3000));
        client.write("\x02LINE5\x04");
        QTRY_VERIFY(client.bytesAvailable() > 0 || client.waitForReadyRead(100));
        QCOMPARE(client.readAll(), QByteArray("\x06"));
        QCOMPARE(Received(1), QList<QByteArray>{Expected('A', "Remote")});
    }

    void timingAPassageWritesTheCellsAndTheReport() {
        FForm->CaptionTiming1->trigger();
        QVERIFY(FForm->TimingBox->isVisible());
        FForm->StartTiming->click();
        QVERIFY(!FForm->StartTiming->isEnabled());
        QCOMPARE(FSession->Script().Cell(CaptionScript::ColCaption, 1), QStringLiteral("START AUTO"));
        QCOMPARE(FSession->Script().CurrentRow(), 2);
        QTest::keyClick(FForm->Grid(), Qt::Key_Right); // "Hello": the first line writes nothing
        QTest::qWait(300);
        QTest::keyClick(FForm->Grid(), Qt::Key_Right); // closes "Hello"
        QTRY_VERIFY(FForm->TimingLabel->text() != QStringLiteral("   0.000"));
        FAnswers.SaveAnswers = {Path("report.csv")};
        // The header carries the date in the short and the time in the long format of the
        // locale, read from the wall clock when Stop is pressed: a fixed locale (British English)
        // makes the text known for every second the click may have taken.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const QDateTime from = QDateTime::currentDateTime();
        FForm->StopTimingClick();
        const QDateTime to = QDateTime::currentDateTime();
        QLocale::setDefault(before);
        QStringList headers;
        for (QDateTime t = from.addMSecs(-from.time().msec()); t <= to; t = t.addSecs(1))
            // Day before month, four-digit year; hours, minutes, seconds and the machine's zone.
            headers << QStringLiteral("Velantide Timed output - ") +
                           t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss ")) + t.timeZoneAbbreviation();
        const QString hello = FSession->Script().Cell(CaptionScript::ColTiming, 2);
        QCOMPARE(hello.size(), 8);
        QVERIFY2(hello.trimmed().toDouble() >= 0.3 && hello.trimmed().toDouble() < 5.0, qPrintable(hello));
        QFile report(Path("report.csv"));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = report.readAll().split('\n');
        QVERIFY(lines.at(0).endsWith('\r'));
        const QString header = QString::fromLatin1(lines.at(0).chopped(1));
        QVERIFY2(headers.contains(header),
                 qPrintable(header + QStringLiteral(" not in ") + headers.join(", ")));
        QCOMPARE(lines.at(2), QByteArray("Line Number, Caption, Timing (seconds from start)\r"));
        QCOMPARE(lines.at(3), QByteArray("0, \"Caption\", Timing\r"));
        QCOMPARE(lines.at(4), QByteArray("2, \"Hello\", ") + hello.toLatin1() + "\r");
        QVERIFY(FForm->StartTiming->isEnabled());
    }

    void anOscKeyIsHandledOnce() {
        // Page Down from a show controller moves one screenful, not two.
        CaptionScript& script = FSession->Script();
        script.InsertRows(2, 200); // room for two screenfuls
        FForm->QuickText->setFocus();
        QTRY_VERIFY(FForm->QuickText->hasFocus());
        script.SetCurrentRow(1);
        FSession->CueTarget().MainWindowKeyPress(Qt::Key_PageDown, Qt::NoModifier);
        QCOMPARE(script.CurrentRow(), 1 + FForm->Grid()->VisibleRowCount());
        script.SetCurrentRow(1);
        // Right from a show controller goes to the box, which hands the keyboard to the grid.
        FSession->CueTarget().MainWindowKeyPress(Qt::Key_Right, Qt::NoModifier);
        QTRY_VERIFY(FForm->Grid()->hasFocus());
        FSession->CueTarget().MainWindowKeyPress(Qt::Key_Right, Qt::NoModifier);
        QCOMPARE(Received(1), QList<QByteArray>{Expected('A', "Hello")});
    }

    void quickTextGoesOutOnEnter() {
        FForm->QuickText->setFocus();
        QTRY_VERIFY(FForm->QuickText->hasFocus());
        QTest::keyClicks(FForm->QuickText, "live");
        QTest::keyClick(FForm->QuickText, Qt::Key_Return);
        const StageFont& f = FSession->SignFonts().CurrentSignFont();
        QByteArray m = "\x0b" "FA" "\x0b" "G";
        m += char(0x41 + f.Above);
        m += "\x0b" "L";
        m += char(0x40 + f.Height + f.Above);
        m += "\x0b" "BA\t\x0bR^\x0bI0live\r";
        QCOMPARE(Received(1), QList<QByteArray>{m});
        QVERIFY(FForm->QuickText->text().isEmpty());
        // While the box has the keyboard, Right is the box's: the grid gets it, nothing is sent,
        // and the fence after it is the first and only thing to arrive.
        QTest::keyClick(FForm->QuickText, Qt::Key_Right);
        QTRY_VERIFY(FForm->Grid()->hasFocus());
        QCOMPARE(FSession->Script().CurrentRow(), 1);
        QCOMPARE(Received(1), QList<QByteArray>{SendFence()});
    }
};

QTEST_MAIN(TstShowRoad)
#include "tst_showroad.moc"
