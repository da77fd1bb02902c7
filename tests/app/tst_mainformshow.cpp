// The main window's live controls: the quick-text box in its panel and in the floating window,
// text sent by a remote controller, the line mimic's size, and the window's place between runs.
#include "MainFormTestUtil.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "app/ModePicture.h"
#include "editor/ui/CaptionGrid.h"
#include "livetext/ui/QTWindow.h"
#include "render/SignCodes.h"
#include "render/SignFonts.h"
#include "script/ScriptFile.h"
#include "show/Session.h"
#include "support/Cp1252.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

class TstMainFormShow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { apptest::IsolateUserFolders(); }
    void init() { FDir = std::make_unique<QTemporaryDir>(); }
    void cleanup() {
        FForm.reset();
        FSession.reset();
        FDir.reset();
    }

    // Enter, Tab and Right in the floating window do what they do in the panel.
    void theFloatingBoxKeepsItsKeys() {
        MakeForm(true);
        QLineEdit* box = FForm->QuickText;
        // The small button beside the box floats it.
        QToolButton* button = FForm->SpeedButton1;
        QVERIFY(button);
        QCOMPARE(button->parentWidget(), FForm->QuickTextBox);
        QVERIFY(button->isVisible());
        button->click();
        TQuickTextWindow* window = FForm->QuickTextWindow();
        QVERIFY(window->isVisible());
        QCOMPARE(box->window(), window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        box->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), box);
        QVERIFY(FSession->ShowEngine().Navigation().QuickTextFocused());

        TQuickText& quickText = FSession->ShowEngine().QuickText();
        const int before = quickText.SentCount();
        QTest::keyClicks(box, QStringLiteral("end of line"));
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(box->text(), QStringLiteral("end of line")); // Tab is swallowed
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(quickText.SentCount(), before + 1);
        QVERIFY(quickText.LastSent()[0].contains("end of line\r"));
        QVERIFY(box->text().isEmpty());

        // Right hands the keyboard to the grid in the main window.
        QTest::keyClick(box, Qt::Key_Right);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(FForm->Grid()));
        QVERIFY(!FSession->ShowEngine().Navigation().QuickTextFocused());

        // Closing the window puts the box back beside its button.
        window->close();
        QCOMPARE(box->parentWidget(), FForm->QuickTextBox);
    }

    // A remote TEXT is typed into the box: the words that fit go out as it overflows, Enter
    // sends the rest, and the keyboard goes back to the grid, so the next cue is not held.
    void aRemoteTextIsTypedAndGivesTheKeyboardBack() {
        MakeForm(true);
        FForm->Grid()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(FForm->Grid()));
        CheckRemoteText();
        QVERIFY(FForm->QuickText->text().isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(FForm->Grid()));
        QVERIFY(!FSession->ShowEngine().Navigation().QuickTextFocused());

        // The next cue goes out.
        QTest::qWait(TCueNavigation::kRepeatGuardMs + 20);
        FSession->Script().SetCurrentRow(2);
        FSession->CueTarget().MainWindowKeyPress(Qt::Key_Right, Qt::NoModifier);
        QCOMPARE(FSession->Script().CurrentRow(), 3);
    }

    // Without a window (the session alone) a remote TEXT goes out the same way.
    void aRemoteTextWithoutTheWindow() {
        TSessionOptions options;
        options.SettingsFile = Path(QStringLiteral("settings.ini"));
        options.LogFolder = Path(QStringLiteral("log"));
        options.BackupFolder = Path(QStringLiteral("backups"));
        options.CuePorts = TCueInputPorts::Loopback();
        FSession = std::make_unique<TSession>(options);
        QVERIFY(FSession->LoadSignFonts());
        QVERIFY(FSession->ShowMode());
        CheckRemoteText();
    }

    // The line mimic is one line of the current sign font, as high as the font.
    void theLineMimicFollowsTheFontHeight() {
        MakeForm(false);
        QSet<int> heights;
        for (int i = 0; i < FForm->FontComboBox->count(); ++i) {
            FForm->FontComboBox->setCurrentIndex(i);
            FForm->FontComboBoxChange(i);
            const int h = FSession->SignFonts().CurrentSignFont().Height;
            heights << h;
            FForm->QuickText->setFocus();
            FSession->ShowEngine().QuickText().ResetLineImage();
            QCOMPARE(FForm->LineImage->height(), h);
            FSession->ShowEngine().QuickText().QuickTextChange(QStringLiteral("Ag"));
            QCOMPARE(FForm->LineImage->height(), h);
        }
        QVERIFY(heights.contains(20));
        QVERIFY(heights.contains(32));
    }

    // The window comes back where it was: saved, restored and saved again gives the same.
    void theWindowPlaceSurvivesARestart() {
        {
            QSettings ini(Path(QStringLiteral("settings.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("MainLeft"), 140);
            ini.setValue(QStringLiteral("MainTop"), 90);
            ini.setValue(QStringLiteral("MainWidth"), 900);
            ini.setValue(QStringLiteral("MainHeight"), 640);
        }
        QList<QList<int>> saved;
        for (int run = 0; run < 3; ++run) {
            MakeForm(false);
            FForm->close();
            FForm.reset();
            FSession.reset();
            QSettings ini(Path(QStringLiteral("settings.ini")), QSettings::IniFormat);
            saved << QList<int>{ini.value(QStringLiteral("MainLeft")).toInt(),
                                ini.value(QStringLiteral("MainTop")).toInt(),
                                ini.value(QStringLiteral("MainWidth")).toInt(),
                                ini.value(QStringLiteral("MainHeight")).toInt()};
        }
        QCOMPARE(saved.at(0), QList<int>({140, 90, 900, 640}));
        QCOMPARE(saved.at(1), saved.at(0));
        QCOMPARE(saved.at(2), saved.at(0));
    }

private:
    // Sends a text three sign lines long as a remote TEXT and checks what went out.
    void CheckRemoteText() {
        TQuickText& quickText = FSession->ShowEngine().QuickText();
        const TSignFonts& fonts = FSession->SignFonts();
        QString text;
        for (int i = 0; i < 30; ++i)
            text += QStringLiteral("word%1 ").arg(i);
        text += QStringLiteral("last");
        QVERIFY(fonts.IsStringTooWide(Cp1252::Encode(text)));
        const int before = quickText.SentCount();
        FSession->CueTarget().QuickTextSend(text);
        // What went out waits in the queue for the mimic, newest last.
        const QList<QByteArray>& queued = FSession->MessageQueue().List(0);
        const int count = quickText.SentCount() - before;
        QVERIFY(count <= queued.size());
        const QList<QByteArray> sent = queued.mid(queued.size() - count);
        QVERIFY2(sent.size() >= 3, qPrintable(QString::number(sent.size())));
        // No message carries more than fits on the sign; together they carry the whole text.
        QString carried;
        const QByteArray italicOff = SignCodes::ReplaceItalicCode(QByteArray(), 16);
        for (const QByteArray& m : sent) {
            // After TAB, the roll speed and the italic-off code, before CR.
            QByteArray line = m.mid(m.indexOf('\t') + 4).chopped(1);
            QVERIFY(line.startsWith(italicOff));
            line = line.mid(italicOff.size());
            QVERIFY2(!fonts.IsStringTooWide(line), line.constData());
            carried += QString::fromLatin1(line);
        }
        QCOMPARE(carried, text);
    }

    QString Path(const QString& name) const { return FDir->filePath(name); }
    void MakeForm(bool withScript) {
        QString script;
        if (withScript) {
            script = Path(QStringLiteral("show.lvc"));
            apptest::WriteNumberedScript(script, 8);
        }
        apptest::StartWindow(FSession, FForm, apptest::SessionOptions(*FDir),
                             std::make_unique<TScriptedPrompts>(FAnswers), script);
        if (withScript) QTRY_COMPARE(FSession->Script().LineCount(), 8);
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    TScriptedPrompts::TShared FAnswers;
};

QTEST_MAIN(TstMainFormShow)
#include "tst_mainformshow.moc"
