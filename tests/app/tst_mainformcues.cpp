// The main window as cues from outside reach it: a remote LOAD (the Save target and the changed
// flag, a file that cannot be read), Goto Line opened by OSC "/key" while cues keep arriving,
// Goto Line's one-line prompt answered with Enter, and the serial-port menu that would replace
// every output.
#include "MainFormTestUtil.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "editor/ui/CaptionGrid.h"
#include "script/ScriptFile.h"
#include "show/Session.h"
#include "support/ui/PromptDialogs.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

namespace {
// Lines 1..Lines, each with the CUE number equal to its line number.
void WriteScript(const QString& path, int lines) {
    apptest::WriteNumberedScript(path, lines, QStringLiteral("line"), true);
}

// OSC messages as a show controller sends them.
QByteArray OscInt(const char* address, qint32 value) {
    QByteArray d(address);
    d.append(QByteArray(8 - d.size(), '\0'));
    d.append(",i\0\0", 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        d.append(char((value >> shift) & 0xFF));
    return d;
}
QByteArray OscString(const char* address, const QByteArray& value) {
    QByteArray d(address);
    d.append(QByteArray(8 - d.size(), '\0'));
    d.append(",s\0\0", 4);
    d.append(value);
    d.append(QByteArray(4 - value.size() % 4, '\0'));
    return d;
}
} // namespace

class TstMainFormCues : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        apptest::IsolateUserFolders();
    }
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        FAnswers = {};
    }
    void cleanup() {
        FForm.reset();
        FSession.reset();
        FDir.reset();
    }

    void remoteLoadKeepsTheChangedFlagClear();
    void remoteLoadThatFailsDoesNotWaitForTheOperator();
    void gotoLineAnswersWithEnterWhileCuesGoOn_data();
    void gotoLineAnswersWithEnterWhileCuesGoOn();
    void serialPortMenu();

private:
    // Scripted: the scripted prompts answer; otherwise the real dialogs open.
    void MakeForm(bool scripted) {
        std::unique_ptr<TUserPrompts> prompts;
        if (scripted) prompts = std::make_unique<TScriptedPrompts>(FAnswers);
        apptest::StartWindow(FSession, FForm, apptest::SessionOptions(*FDir), std::move(prompts));
    }
    QString Path(const QString& name) const { return FDir->filePath(name); }
    void SendOsc(const QByteArray& datagram) {
        QCOMPARE(FOsc.writeDatagram(datagram, QHostAddress::LocalHost,
                                    FSession->CueInputs().OscNode().LocalPort()),
                 qint64(datagram.size()));
    }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    TScriptedPrompts::TShared FAnswers;
    QUdpSocket FOsc;
};

void TstMainFormCues::remoteLoadKeepsTheChangedFlagClear() {
    MakeForm(true);
    const QString path = Path(QStringLiteral("act2.lvc"));
    WriteScript(path, 12);
    QVERIFY(!FSession->Script().Changed());
    QTcpSocket c;
    c.connectToHost(QHostAddress::LocalHost, FSession->CueInputs().RemoteControl().LocalPort());
    QVERIFY(c.waitForConnected(5000));
    c.write("\x02LOAD" + path.toLocal8Bit() + "\x04");
    QVERIFY(QTest::qWaitFor([&] { return c.bytesAvailable() > 0; }, 5000));
    QCOMPARE(c.readAll(), QByteArray("\x06"));
    QTRY_COMPARE(FSession->Script().LineCount(), 12);
    QCOMPARE(FSession->Document().SaveFileName(), path);
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Lumivanta Captioning - ") + path);
    // The script is exactly the file: nothing to save, no question on exit.
    QVERIFY(!FSession->Script().Changed());
    QVERIFY(FAnswers.Messages.isEmpty());
}

void TstMainFormCues::remoteLoadThatFailsDoesNotWaitForTheOperator() {
    MakeForm(true);
    // The file was accepted by the server and is gone by the time the window loads it.
    const QString path = Path(QStringLiteral("gone.lvc"));
    FSession->CueTarget().LoadScriptFile(path);
    QVERIFY(FAnswers.Messages.isEmpty()); // no modal box
    QCOMPARE(FAnswers.NonBlocking, QStringList{QStringLiteral("Unable to open file \"%1\"").arg(path)});
    // The operator's own Open still reports a failure in the modal box.
    FAnswers.OpenAnswers = {path};
    FForm->Open1Click();
    QCOMPARE(FAnswers.Messages, QStringList{QStringLiteral("Unable to open file \"%1\"").arg(path)});
}

void TstMainFormCues::gotoLineAnswersWithEnterWhileCuesGoOn_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("G in show mode") << "G";
    QTest::newRow("Ctrl+G in edit mode") << "Ctrl+G";
    QTest::newRow("OSC /key G in show mode") << "OSC";
}

void TstMainFormCues::gotoLineAnswersWithEnterWhileCuesGoOn() {
    QFETCH(QString, how);
    MakeForm(false); // the real prompt
    const QString path = Path(QStringLiteral("play.lvc"));
    WriteScript(path, 30);
    FForm->LoadFromFile(path);
    if (how == QLatin1String("Ctrl+G")) FForm->EnterEditMode();
    CaptionScript& script = FSession->Script();
    script.SetCurrentRow(1);
    FForm->Grid()->setFocus();
    QTRY_VERIFY(FForm->Grid()->hasFocus());

    // While the prompt is open: an OSC "/cue" arrives and is acted on; then "12" and Enter.
    bool opened = false;
    bool cueActed = false;
    bool closedByEnter = false;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<TPromptDialog*>(QApplication::activeModalWidget());
        if (!dialog || opened) return;
        opened = true;
        answer.stop();
        SendOsc(OscString("/cue", "7"));
        cueActed = QTest::qWaitFor([&] { return script.CurrentRow() >= 7; }, 5000);
        QLineEdit* line = dialog->Line();
        if (!line) {
            dialog->reject(); // not the one-line prompt
            return;
        }
        QTest::keyClicks(line, QStringLiteral("12"));
        QTest::keyClick(line, Qt::Key_Return);
        closedByEnter = !dialog->isVisible();
        if (!closedByEnter) dialog->reject();
    });
    answer.start();
    if (how == QLatin1String("G"))
        QTest::keyClick(FForm->Grid(), Qt::Key_G);
    else if (how == QLatin1String("Ctrl+G"))
        QTest::keyClick(FForm->Grid(), Qt::Key_G, Qt::ControlModifier);
    else
        SendOsc(OscInt("/key", 0x47)); // virtual key G
    QTRY_VERIFY(opened);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(cueActed);
    QVERIFY(closedByEnter);
    QCOMPARE(script.CurrentRow(), 12);
}

void TstMainFormCues::serialPortMenu() {
    MakeForm(true);
    // Show mode: the menu cannot be used, and a click that comes anyway changes nothing.
    TOutputConfig two;
    two.Entries = {{QStringLiteral("TCP Port"), {QStringLiteral("127.0.0.1:1024")}},
                   {QStringLiteral("UDP Port"), {QStringLiteral("127.0.0.1:1025")}}};
    FSession->Outputs().Config = two;
    QVERIFY(!FForm->SerialPort1->isEnabled());
    QVERIFY(!FForm->SerialPort1->menuAction()->isEnabled());
    FForm->SerialPortMenuClick(QStringLiteral("/dev/ttyS9"));
    QCOMPARE(FSession->Outputs().Config, two);
    QVERIFY(FAnswers.Questions.isEmpty());

    // Edit mode: with more than one output the operator is asked first.
    FForm->EnterEditMode();
    QVERIFY(FForm->SerialPort1->isEnabled());
    FAnswers.AskAnswers = {QMessageBox::No};
    FForm->SerialPortMenuClick(QStringLiteral("/dev/ttyS9"));
    QCOMPARE(FAnswers.Questions,
             QStringList{
                 QStringLiteral("Replace all 2 configured outputs with the serial port /dev/ttyS9 alone?")});
    QCOMPARE(FSession->Outputs().Config, two);
    FAnswers.AskAnswers = {QMessageBox::Yes};
    FForm->SerialPortMenuClick(QStringLiteral("/dev/ttyS9"));
    QCOMPARE(FSession->Outputs().Config.Entries,
             (QList<TOutputConfigEntry>{{QStringLiteral("Serial Port"), {QStringLiteral("/dev/ttyS9")}}}));
    // One output is replaced without a question.
    FAnswers.Questions.clear();
    FForm->SerialPortMenuClick(QStringLiteral("/dev/ttyS8"));
    QVERIFY(FAnswers.Questions.isEmpty());
    QCOMPARE(FSession->Outputs().Config.Entries,
             (QList<TOutputConfigEntry>{{QStringLiteral("Serial Port"), {QStringLiteral("/dev/ttyS8")}}}));
    // Back in show mode it is disabled again.
    FForm->EnterShowMode();
    QVERIFY(!FForm->SerialPort1->isEnabled());
}

QTEST_MAIN(TstMainFormCues)
#include "tst_mainformcues.moc"
