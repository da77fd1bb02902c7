// The sign commands from the main window, against real peers: an emergency screen typed into the
// dialog reaches a loopback TCP receiver, a UDP receiver, an RGB sign emulator and the mimic;
// the three-line rule; .emg Save and Load through the dialog; the RGB signs' video input switch;
// the test script; the serial test pattern on a socat line; the font update dialog's Cancel.

#include "MainFormTestUtil.h"
#include "ScriptedPrompts.h"
#include "outputs/NetTestHelpers.h"
#include "outputs/SignCommands.h"
#include "outputs/ui/FlashForm.h"
#include "outputs/ui/emergency.h"
#include "render/SignBitmap.h"

#include "app/ModePicture.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace nettest;

namespace {
// Counts pixels whose colour bits are not all zero, masking off alpha. A black image counts 0
// whether it is transparent or opaque. The tests use it to tell whether the mimic drew anything.
int LitPixels(const QImage& image) {
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += (image.pixel(x, y) & 0xFFFFFF) != 0;
    return lit;
}
// The bytes a TCP or UDP output should get for one emergency line: a fixed prefix, the text and a
// carriage return. An empty line still gives the whole prefix, so a three-line screen is three
// frames.
QByteArray Emergency(const QByteArray& text) {
    return QByteArray("\vBA\vFA\vGI\vLX\t\vRA\vI0\vI0") + text + "\r";
}
} // namespace

// Each case builds its own session and main window through MakeForm, and cleanup drops both. Real
// peers (sinks, emulators, socat) are created per case and die with it.
class TstSignCommands : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    std::unique_ptr<TSession> FSession;
    // cleanup resets the window before the session, because the window is built over the session
    // it is given.
    std::unique_ptr<TMainForm> FForm;
    // Shared with the TScriptedPrompts handed to the window. A case fills SaveAnswers, OpenAnswers
    // or AskAnswers before the dialog would appear, then reads SaveSpecs, OpenSpecs or Questions.
    // init empties it for every case.
    TScriptedPrompts::TShared FAnswers;

    void MakeForm() {
        apptest::StartWindow(FSession, FForm, apptest::SessionOptions(FDir),
                             std::make_unique<TScriptedPrompts>(FAnswers));
    }
    // Replaces the output list and rebuilds the table. The spy is made before Build so that a
    // BuildFinished emitted at once is still counted. The wait allows up to 20 s for the single
    // finish.
    void BuildOutputs(const QList<TOutputConfigEntry>& entries) {
        FSession->Outputs().Config.Entries = entries;
        QSignalSpy built(&FSession->Outputs().Table(), &TOutputPortTable::BuildFinished);
        FSession->Outputs().Build();
        QTRY_COMPARE_WITH_TIMEOUT(built.count(), 1, 20000);
    }
    // A newline is sent as a Return key press rather than as text, so the widget's own Enter
    // handling (the three-line rule) runs just as it would for a user.
    void Type(QWidget* w, const QString& text) {
        for (const QChar ch : text) {
            if (ch == QLatin1Char('\n'))
                QTest::keyClick(w, Qt::Key_Return);
            else
                QTest::keyClicks(w, QString(ch));
        }
    }

private slots:
    // User folders are isolated once for the whole run, before any session reads settings.
    void initTestCase() {
        apptest::IsolateUserFolders();
        QVERIFY(FDir.isValid());
    }
    // Stale answers from an earlier case would otherwise answer this case's dialogs.
    void init() { FAnswers = {}; }
    void cleanup() {
        FForm.reset();
        FSession.reset();
    }

    void EmergencyScreenReachesEveryOutputAndTheMimic() {
        TTcpSink tcp;
        TUdpSink udp;
        QTemporaryDir pictures;
        // Port 0 lets the emulator pick free ports, reported back as FTcpPort. --save-dir gives it
        // a temporary folder for the pictures it receives.
        TEmulatorProcess rgb(
            {"--port", "0", "--discovery-port", "0", "--board", "4", "--save-dir", pictures.path()});
        QVERIFY(rgb.WaitReady());
        MakeForm();
        BuildOutputs({{"TCP Port", {QString("127.0.0.1:%1").arg(tcp.Port())}},
                      {"UDP Port", {QString("127.0.0.1:%1").arg(udp.Port())}},
                      {"TCP Lumivanta RGB", {QString("127.0.0.1:%1").arg(rgb.FTcpPort)}}});
        // Anything the build sent over UDP is dropped, so the count below covers only the screen's
        // datagrams.
        udp.FDatagrams.clear();
        // Only the dialog's own timer moves the mimic now.
        FSession->ShowTimer().Stop();
        // The mimic is checked dark first, so the lit pixels later can only come from the screen
        // sent here.
        const QImage before = FSession->Mimic().SignImage();
        QCOMPARE(LitPixels(before), 0);

        TEmergencyForm* dialog = FForm->EmergencyForm();
        QCOMPARE(dialog->SendButton(0)->text(), QStringLiteral("(&1) Send this screen"));
        QCOMPARE(dialog->SendButton(5)->text(), QStringLiteral("(&6) Send this screen"));
        // The fifth screen box sits 380 px right of and 124 px below the first, fixing the
        // dialog's grid layout.
        QCOMPARE(dialog->ScreenBox(4)->geometry().topLeft() - dialog->ScreenBox(0)->geometry().topLeft(),
                 QPoint(380, 124));
        QCOMPARE(dialog->SignMemo(0)->size(), QSize(360, 80));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->Timer1.isActive());
        // The empty middle line is typed as two Returns. The session's screen takes the three
        // lines as they are typed, before anything is sent.
        Type(dialog->SignMemo(0), QStringLiteral("FIRE\n\nLEAVE NOW"));
        QCOMPARE(FSession->SignCommands().Screens()[0], (QStringList{"FIRE", "", "LEAVE NOW"}));
        // Alt+1 presses the first screen's button.
        QTest::keyClick(dialog, Qt::Key_1, Qt::AltModifier);

        // The three lines go out in order as three frames, the empty one included.
        const QByteArray expected = Emergency("FIRE") + Emergency("") + Emergency("LEAVE NOW");
        QTRY_COMPARE(tcp.All(), expected);
        // UDP gets one datagram per line, and the three joined equal the TCP stream byte for byte.
        QTRY_COMPARE(udp.FDatagrams.size(), 3);
        QCOMPARE(udp.FDatagrams[0] + udp.FDatagrams[1] + udp.FDatagrams[2], expected);
        // The RGB emulator reports one PICTURE line per caption line, so three are awaited.
        QTRY_COMPARE_WITH_TIMEOUT(rgb.Lines("PICTURE").size(), 3, 20000);
        // The mimic rolls the three lines in while the dialog is open.
        QTRY_VERIFY_WITH_TIMEOUT(
            FSession->MessageQueue().Count() == 0 && FSession->Mimic().ScrollInHeight() == 0, 10000);
        // The queue must be empty and the scroll-in finished before the image is read, or a
        // half-rolled picture could still be dark.
        QVERIFY(LitPixels(FSession->Mimic().SignImage()) > 0);

        // Ok stops the timer.
        QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
        // Ok does three things: it hides the dialog, stops the dialog's timer and raises StopFlag.
        QVERIFY(!dialog->isVisible());
        QVERIFY(!dialog->Timer1.isActive());
        QVERIFY(dialog->StopFlag());
    }

    // trigger() opens the dialog modally and does not return until it closes. The zero-time single
    // shot runs inside that modal loop, records the dialog's state, then closes it; without it the
    // case would block.
    void MenuOpensTheDialogModally() {
        MakeForm();
        bool wasModal = false;
        QTimer::singleShot(0, this, [this, &wasModal] {
            wasModal = FForm->EmergencyForm()->isModal() && FForm->EmergencyForm()->Timer1.isActive();
            FForm->EmergencyForm()->OkButtonClick();
        });
        QAction* item = FForm->findChild<QMenu*>("Communications1")->actions().at(0);
        QCOMPARE(item->text(), QStringLiteral("Emergency Screen"));
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        QVERIFY(item->isEnabled());
        item->trigger();
        QVERIFY(wasModal);
        // Ctrl+E reaches it while the quick-text field has the keyboard (a line edit would take
        // it as a caret move).
        wasModal = false;
        // The window is activated first so that setFocus really gives the line edit the keyboard.
        FForm->activateWindow();
        FForm->QuickText->setFocus();
        QTRY_VERIFY(FForm->QuickText->hasFocus());
        QTimer::singleShot(0, this, [this, &wasModal] {
            wasModal = FForm->EmergencyForm()->isModal() && FForm->EmergencyForm()->isVisible();
            FForm->EmergencyForm()->OkButtonClick();
        });
        // The quick-text field stays empty, so Ctrl+E reached the menu shortcut and was not taken
        // as typing.
        QTest::keyClick(FForm->QuickText, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(wasModal);
        QCOMPARE(FForm->QuickText->text(), QString());
    }

    void ThreeLineRule() {
        MakeForm();
        TEmergencyForm* dialog = FForm->EmergencyForm();
        dialog->show();
        QPlainTextEdit* memo = dialog->SignMemo(1);
        memo->setFocus();
        // A key brings an empty box to three lines.
        Type(memo, QStringLiteral("a"));
        // The first key pads the box to three lines, and the caret stays just after the typed
        // character, at position 1.
        QCOMPARE(memo->toPlainText(), QStringLiteral("a\n\n"));
        QCOMPARE(memo->textCursor().position(), 1);
        QTest::keyClick(memo, Qt::Key_Down);
        Type(memo, QStringLiteral("b"));
        QTest::keyClick(memo, Qt::Key_Down);
        Type(memo, QStringLiteral("c"));
        // Enter on the third line would make a fourth: taken back, the caret stays.
        QTest::keyClick(memo, Qt::Key_Return);
        // Return on the third line is undone, so the text stays at three lines and typing
        // continues on the third line.
        QCOMPARE(memo->toPlainText(), QStringLiteral("a\nb\nc"));
        Type(memo, QStringLiteral("d"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("a\nb\ncd"));
        QCOMPARE(FSession->SignCommands().Screens()[1], (QStringList{"a", "b", "cd"}));
        // A paste of five lines is refused whole, and the box's undo cannot bring it back.
        memo->insertPlainText(QStringLiteral("1\n2\n3\n4\n5"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("a\nb\ncd"));
        memo->undo();
        QCOMPARE(memo->toPlainText(), QStringLiteral("a\nb\ncd"));
        dialog->OkButtonClick();
    }

    // Screen 1 holds one line, so the file and the boxes both pad it to three lines with single
    // spaces. Screens 2 to 4 are written as space lines.
    void SaveAndLoad() {
        MakeForm();
        TEmergencyForm* dialog = FForm->EmergencyForm();
        TEmergencyScreens& screens = FSession->SignCommands().Screens();
        screens[0] = QStringList{"FIRE", "", "LEAVE NOW"};
        screens[1] = QStringList{"ONE"};
        screens[5] = QStringList{"caf\u00e9", "x", "y"};
        dialog->ShowScreens();
        const QString path = FDir.filePath(QStringLiteral("screens.emg"));
        FAnswers.SaveAnswers = {path};
        QTest::mouseClick(dialog->SaveButton, Qt::LeftButton);
        QCOMPARE(FAnswers.SaveSpecs.at(0).Filter, QStringLiteral("Emergency File (*.emg)"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("FIRE\r\n\r\nLEAVE NOW\r\nONE\r\n \r\n \r\n \r\n \r\n \r\n"));
        // The é is written as the single Latin-1 byte 0xE9, not as UTF-8.
        QVERIFY(bytes.endsWith("caf\xE9\r\nx\r\ny\r\n"));
        // 18 line breaks = 6 screens × 3 lines.
        QCOMPARE(bytes.count("\r\n"), 18);
        // The boxes were padded too.
        QCOMPARE(dialog->SignMemo(1)->toPlainText(), QStringLiteral("ONE\n \n "));

        // Changed, then loaded back: the load dialog starts at the saved file.
        for (auto& s : screens)
            s = QStringList{"changed"};
        // ShowScreens pushes the changed screens into the boxes, so the load below must overwrite
        // both.
        dialog->ShowScreens();
        FAnswers.OpenAnswers = {path};
        QTest::mouseClick(dialog->LoadButton, Qt::LeftButton);
        QCOMPARE(FAnswers.OpenSpecs.at(0).FileName, path);
        QCOMPARE(screens[0], (QStringList{"FIRE", "", "LEAVE NOW"}));
        // The space lines saved as padding come back as text, not as empty lines.
        QCOMPARE(screens[1], (QStringList{"ONE", " ", " "}));
        QCOMPARE(screens[2], (QStringList{" ", " ", " "}));
        QCOMPARE(dialog->SignMemo(5)->toPlainText(), QStringLiteral("caf\u00e9\nx\ny"));

        // A short file fills as far as it goes and the rest keeps its text.
        const QString shortPath = FDir.filePath(QStringLiteral("short.emg"));
        QFile s(shortPath);
        QVERIFY(s.open(QIODevice::WriteOnly));
        // A four-line file fills screen 0 with three lines and gives screen 1 only "D", left
        // unpadded. Screens 2 to 5 keep their text.
        s.write("A\r\nB\r\nC\r\nD\r\n");
        s.close();
        FAnswers.OpenAnswers = {shortPath};
        dialog->LoadClick();
        QCOMPARE(screens[0], (QStringList{"A", "B", "C"}));
        QCOMPARE(screens[1], QStringList{"D"});
        QCOMPARE(screens[5], (QStringList{"caf\u00e9", "x", "y"}));
        QCOMPARE(dialog->SignMemo(1)->toPlainText(), QStringLiteral("D"));
        // Cancelled dialogs change nothing.
        dialog->LoadClick();
        QCOMPARE(screens[0], (QStringList{"A", "B", "C"}));
    }

    // A mono sign (--board 1), a plain TCP sink and an RGB sign (--board 4). The switch command
    // must reach only the RGB sign, and the mimic swaps the sign picture for the HDMI picture.
    void VideoInputSwitch() {
        TTcpSink tcp;
        TEmulatorProcess rgb({"--port", "0", "--discovery-port", "0", "--board", "4"});
        TEmulatorProcess mono({"--port", "0", "--discovery-port", "0", "--board", "1"});
        QVERIFY(rgb.WaitReady() && mono.WaitReady());
        MakeForm();
        BuildOutputs({{"TCP Lumivanta", {QString("127.0.0.1:%1").arg(mono.FTcpPort)}},
                      {"TCP Port", {QString("127.0.0.1:%1").arg(tcp.Port())}},
                      {"TCP Lumivanta RGB", {QString("127.0.0.1:%1").arg(rgb.FTcpPort)}}});
        QVERIFY(FForm->HDMIInput1->isEnabled());
        QVERIFY(FForm->HDMIInput1->isCheckable());
        QCOMPARE(FForm->HDMIInput1->shortcut(), QKeySequence(Qt::Key_F12));
        FForm->HDMIInput1->trigger();
        QVERIFY(FForm->HDMIInput1->isChecked());
        // Toggling on sends one CMD line; toggling off adds a second, different one, so the
        // emulator's list grows to two.
        QTRY_COMPARE(rgb.Lines("CMD"), QStringList{"CMD SIH"});
        QVERIFY(FForm->SignImage->isHidden());
        QVERIFY(!FForm->HDMIImage->isHidden());
        FForm->HDMIInput1->trigger();
        QTRY_COMPARE(rgb.Lines("CMD"), (QStringList{"CMD SIH", "CMD SIL"}));
        QVERIFY(!FForm->SignImage->isHidden());
        QVERIFY(FForm->HDMIImage->isHidden());
        // The other outputs got nothing: a line sent afterwards is the first thing they see.
        FSession->SignCommands().Screens()[0] = QStringList{"fence"};
        FSession->SignCommands().SendScreen(0);
        QTRY_COMPARE(tcp.All(), Emergency("fence"));
        QTRY_COMPARE(mono.Lines("PICTURE").size(), 1);
        QVERIFY(!mono.Lines("CMD").contains("CMD SIH"));
    }

    void VideoInputSwitchWithoutRgbSignOnlySwapsThePicture() {
        TTcpSink tcp;
        MakeForm();
        BuildOutputs({{"TCP Port", {QString("127.0.0.1:%1").arg(tcp.Port())}}});
        // With no RGB sign in the table, HDMIInput(true) returns 0, yet the menu item below still
        // swaps the pictures.
        QCOMPARE(FSession->SignCommands().HDMIInput(true), 0);
        FForm->HDMIInput1->trigger();
        QVERIFY(FForm->SignImage->isHidden());
        QVERIFY(!FForm->HDMIImage->isHidden());
        FSession->SignCommands().Screens()[0] = QStringList{"fence"};
        FSession->SignCommands().SendScreen(0);
        QTRY_COMPARE(tcp.All(), Emergency("fence"));
    }

    // CreateTestMessage1Click fills a 64-row test script as one undoable step. Column 7 of row 2
    // keeps its text, and an undo restores the three-row script.
    void TestScript() {
        MakeForm();
        CaptionScript& script = FSession->Script();
        script.SetRowCount(3);
        script.SetColCount(8);
        script.SetCell(7, 2, QStringLiteral("keep"));
        script.SetCell(CaptionScript::ColCaption, 1, QStringLiteral("original"));
        // Unchanged before: changed after.
        script.SetChanged(false);
        FForm->CreateTestMessage1Click();
        QVERIFY(script.Changed());
        // The script is put back to three rows before the undo points are counted, so the single
        // undo at the end returns to this state.
        script.SetRowCount(3);
        script.SetCell(CaptionScript::ColCaption, 1, QStringLiteral("original"));
        const int points = FSession->UndoRing().Count();
        FForm->CreateTestMessage1Click();
        QCOMPARE(FSession->UndoRing().Count(), points + 1);
        QCOMPARE(script.RowCount(), 64);
        // Brightness climbs down the rows: row 1 "1", row 32 "50", row 63 "98". Speed and cue
        // follow the row number in the rows checked.
        QCOMPARE(script.Cell(CaptionScript::ColBright, 32), QStringLiteral("50"));
        QCOMPARE(script.Cell(CaptionScript::ColBright, 63), QStringLiteral("98"));
        QCOMPARE(script.Cell(CaptionScript::ColBright, 1), QStringLiteral("1"));
        QCOMPARE(script.Cell(CaptionScript::ColSpeed, 17), QStringLiteral("17"));
        QCOMPARE(script.Cell(CaptionScript::ColCue, 63), QStringLiteral("63"));
        QCOMPARE(script.Cell(CaptionScript::ColLine, 5), QStringLiteral("5"));
        QCOMPARE(script.Cell(CaptionScript::ColJustification, 9), QStringLiteral("Left"));
        QCOMPARE(script.Cell(CaptionScript::ColCaption, 40), QString(20, QLatin1Char('W')));
        QCOMPARE(script.Cell(7, 2), QStringLiteral("keep"));
        // It can be taken back.
        QVERIFY(FSession->UndoRing().Undo());
        QCOMPARE(script.RowCount(), 3);
        QCOMPARE(script.Cell(CaptionScript::ColCaption, 1), QStringLiteral("original"));
    }

    void SerialTestPattern() {
        QProcess socat;
        const QString ours = FDir.filePath("ttyTest"), sign = FDir.filePath("ttySign");
        // socat makes a linked pair of pseudo-terminals. The program writes to ours and the test
        // reads the far end, so socat must be installed.
        socat.start("socat", {"pty,raw,echo=0,link=" + ours, "pty,raw,echo=0,link=" + sign});
        QVERIFY(socat.waitForStarted(5000));
        QTRY_VERIFY(QFile::exists(ours) && QFile::exists(sign));
        QSerialPort far(sign);
        QVERIFY(far.open(QIODevice::ReadWrite));
        MakeForm();
        QStringList offered;
        // Replaces the window's port chooser. The returned path is the port used, and the offered
        // list is kept.
        FForm->ChooseSerialTestPort = [&](const QStringList& ports) {
            offered = ports;
            return ours;
        };
        QSignalSpy finished(&FSession->SignCommands(), &TSignCommands::SerialTestFinished);
        FForm->SendTest1Click();
        QByteArray got;
        // Reads accumulate until 50 bytes: 3 prefix bytes + "Test" (4) + 42 '#' + the carriage
        // return.
        QTRY_VERIFY_WITH_TIMEOUT((got += far.readAll()).size() >= 50, 10000);
        QCOMPARE(got, QByteArray("\vFATest" + QByteArray(42, '#') + "\r"));
        QTRY_COMPARE(finished.size(), 1);
        // The signal's first argument reports success, true here.
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!FSession->SignCommands().ComPort().isOpen());
        // The port is closed after the pattern, but it keeps the 9600 baud it was set to.
        QCOMPARE(FSession->SignCommands().ComPort().baudRate(), 9600);

        // A port that does not open: nothing written, finished all the same, closed.
        FForm->ChooseSerialTestPort = [&](const QStringList&) { return FDir.filePath("no-such-tty"); };
        FForm->SendTest1Click();
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(finished.at(1).at(0).toBool(), false);
        QVERIFY(!FSession->SignCommands().ComPort().isOpen());
        // Cancelled: nothing happens.
        FForm->ChooseSerialTestPort = [](const QStringList&) { return QString(); };
        FForm->SendTest1Click();
        QTest::qWait(50);
        QCOMPARE(finished.size(), 2);
        far.close();
        // socat is stopped so the pseudo-terminal links go with the temporary folder.
        socat.terminate();
        socat.waitForFinished(5000);
    }

    void FlashDialogCancelAsksAndCloses() {
        MakeForm();
        TFlash* flash = FForm->FlashForm();
        QCOMPARE(flash->windowTitle(), QStringLiteral("Flash Program memory"));
        flash->show();
        QCOMPARE(flash->PagesProgress->maximum(), 15);
        QCOMPARE(flash->FontProgress->maximum(), 16384);
        QVERIFY(flash->FlashButton->isEnabled());
        // Answering No still hides the dialog but leaves the programmer's cancel flag down.
        FAnswers.AskAnswers = {QMessageBox::No};
        QTest::mouseClick(flash->CancelButton, Qt::LeftButton);
        QCOMPARE(FAnswers.Questions,
                 QStringList{"Are you sure you want to cancel, doing so will produce unpredictable results"});
        QVERIFY(!flash->isVisible());
        QVERIFY(!flash->Programmer().CancelFlag());
        flash->show();
        FAnswers.AskAnswers = {QMessageBox::Yes};
        // Escape asks the same question as the Cancel button; Yes both hides the dialog and raises
        // the flag.
        QTest::keyClick(flash, Qt::Key_Escape);
        QVERIFY(!flash->isVisible());
        QVERIFY(flash->Programmer().CancelFlag());
        // Shown again: the flag is cleared.
        flash->show();
        QVERIFY(!flash->Programmer().CancelFlag());
        flash->hide();
    }

    void OverallBrightnessIsLogged() {
        MakeForm();
        FForm->OverallBrightness->setValue(42);
        // The log is closed so its text is on disk before it is read, then reopened with
        // LogFileInitialise for the rest of the session.
        FSession->Log().Close();
        QFile log(FSession->Log().LogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        FSession->Log().LogFileInitialise();
        // The brightness change is logged under the spin box's change handler name and stored in
        // the settings.
        QVERIFY(text.contains("JvSpinEdit1Change"));
        QCOMPARE(FSession->Settings().OverallBrightness, 42);
    }
};

QTEST_MAIN(TstSignCommands)
#include "tst_signcommands.moc"
