// The outputs' languages from the start-up to the end of a show: the program started with an
// output file and a script (as "--outputs FILE SCRIPT" does) sends every configured language,
// and when the script's language columns change the outputs find their languages again. Real
// UDP receivers on loopback get the lines.
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "editor/ui/CaptionGrid.h"
#include "outputs/ui/OutputStatusForm.h"
#include "script/ScriptDocument.h"
#include "show/Session.h"

#include <QAction>
#include <QFile>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <array>

class TstOutputLanguages : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    TScriptedPrompts::TShared FAnswers;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    QUdpSocket FDisplay;               // two UDP outputs, French first, then Caption
    std::array<QUdpSocket, 3> FTablet; // the tablet's ports: base, base + 1, base + 2

    QString Path(const QString& name) const { return FDir.filePath(name); }

    // Line, CUE, Justification, Bright, Speed, Timing, Caption, French.
    void WriteScript(const QString& path, const QString& second) {
        CaptionScript s;
        s.ReplaceAll({CaptionScript::FixedHeaders() + QStringList{second},
                      {"1", "", "Left", "100", "35", "", "Hello", "Bonjour"},
                      {"2", "", "Left", "100", "35", "", "Second", "Deuxieme"},
                      {"3", "", "Left", "100", "35", "", "Third", "Troisieme"},
                      {"4", "", "Left", "100", "35", "", "Fourth", "Quatrieme"}},
                     8);
        QStringList reopen(10);
        QVERIFY(TScriptDocument(s, reopen).SaveToFile(path));
    }

    static QList<QByteArray> Take(QUdpSocket& s, int count) {
        QList<QByteArray> got;
        // The caller compares what arrived; a time-out shows there.
        (void)QTest::qWaitFor(
            [&] {
                while (s.hasPendingDatagrams())
                    got << s.receiveDatagram().data();
                return got.size() >= count;
            },
            3000);
        return got;
    }
    // The first datagram on a tablet port that carries Text (the tablet timer repeats lines).
    bool TabletGets(int k, const QByteArray& text) {
        return QTest::qWaitFor(
            [&] {
                while (FTablet[size_t(k)].hasPendingDatagrams())
                    if (FTablet[size_t(k)].receiveDatagram().data().contains(text)) return true;
                return false;
            },
            3000);
    }
    void Drain() {
        QTest::qWait(50);
        for (QUdpSocket* s : {&FDisplay, &FTablet[0], &FTablet[1], &FTablet[2]})
            while (s->hasPendingDatagrams())
                s->receiveDatagram();
    }
    void Step() {
        QTest::qWait(120); // past the guard against double presses
        QTest::keyClick(FForm->Grid(), Qt::Key_Right);
    }
    QString LogText() const {
        QFile f(FSession->Log().LogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void init() {
        QVERIFY(FDir.isValid());
        qputenv("XDG_DATA_HOME", Path("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", Path("config").toLocal8Bit());
        QVERIFY(FDisplay.bind(QHostAddress::LocalHost, 0));
        // Three consecutive free ports for the tablet.
        quint16 base = 0;
        for (int attempt = 0; attempt < 50 && !base; ++attempt) {
            const auto b = static_cast<quint16>(QRandomGenerator::global()->bounded(20000, 60000));
            bool ok = true;
            for (int k = 0; k < 3 && ok; ++k) {
                FTablet[size_t(k)].close();
                ok = FTablet[size_t(k)].bind(QHostAddress::LocalHost, quint16(b + k));
            }
            if (ok) base = b;
        }
        QVERIFY(base);
        QFile f(Path("outputs.otp"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("UDP Port\r\n\t127.0.0.1:%1\r\n\tLanguage: French\r\n"
                               "UDP Port\r\n\t127.0.0.1:%1\r\n\tLanguage: Caption\r\n"
                               "TABLET Port\r\n\t127.0.0.1:%2\r\n\tLanguage: Caption\r\n")
                    .arg(FDisplay.localPort())
                    .arg(base)
                    .toLatin1());
        f.close();
        WriteScript(Path("show.lvc"), "French");

        TSessionOptions options;
        options.SettingsFile = Path("settings.ini");
        options.LogFolder = Path("log");
        options.BackupFolder = Path("backups");
        options.CuePorts = TCueInputPorts::Loopback();
        FSession = std::make_unique<TSession>(options);
        FSession->StartLog();
        // As main() starts the program with --outputs FILE SCRIPT.
        FForm = std::make_unique<TMainForm>(*FSession, Path("show.lvc"),
                                            std::make_unique<TScriptedPrompts>(FAnswers));
        FForm->SetStartupOutputsFile(Path("outputs.otp"));
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        QTRY_COMPARE(FSession->Script().LineCount(), 4);
        QTRY_VERIFY(FForm->GoToShow1->isChecked());
        QTRY_VERIFY(FSession->Outputs().Table().Count() > 0 && !FSession->Outputs().Table().IsBuilding());
        FForm->Grid()->setFocus();
        Drain(); // the display queries of the build
    }

    void cleanup() {
        FForm.reset();
        FSession.reset();
        FDisplay.close();
        for (QUdpSocket& s : FTablet)
            s.close();
    }

    void aShowStartedWithOutputsAndScriptReachesEveryLanguage() {
        Step();
        const QList<QByteArray> got = Take(FDisplay, 2);
        QCOMPARE(got.size(), 2);
        QVERIFY2(got[0].contains("Bonjour"), got[0].constData());
        QVERIFY2(got[1].contains("Hello"), got[1].constData());
        QVERIFY(TabletGets(0, "Hello"));
        QVERIFY(TabletGets(1, "Bonjour"));
    }

    void outputsFollowTheScriptsLanguageColumns() {
        CaptionScript& script = FSession->Script();
        // The French column renamed: the French output has no language, says so and gets nothing.
        script.SetCell(7, 0, QStringLiteral("Francais"));
        FForm->ShowOutputStatus1->trigger();
        TOutputStatusForm* status = FForm->OutputStatus();
        QVERIFY(status && status->isVisible());
        QTableWidget* grid = status->Grid();
        QTRY_COMPARE(grid->item(0, TOutputStatusForm::ColLanguage)->text(),
                     QStringLiteral("French (not in the script)"));
        QCOMPARE(grid->item(1, TOutputStatusForm::ColLanguage)->text(), QStringLiteral("Caption"));
        QVERIFY(grid->item(0, 0)->background().color() != grid->item(1, 0)->background().color());
        QTRY_VERIFY(LogText().contains(QStringLiteral("Output language missing")));
        // Back to the show: the main window takes the keyboard again.
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
        FForm->Grid()->setFocus();
        QTRY_VERIFY(FForm->Grid()->hasFocus());
        Step();
        QList<QByteArray> got;
        // The Caption output's line comes after where the French one would have been.
        got = Take(FDisplay, 1);
        QVERIFY2(got.value(0).contains("Hello"), got.value(0).constData());
        Drain();

        // Renamed back: served again.
        script.SetCell(7, 0, QStringLiteral("French"));
        QTRY_COMPARE(grid->item(0, TOutputStatusForm::ColLanguage)->text(), QStringLiteral("French"));
        Step();
        got = Take(FDisplay, 2);
        QCOMPARE(got.size(), 2);
        QVERIFY2(got[0].contains("Deuxieme"), got[0].constData());

        // A column added: the tablet fans out over it as well.
        QVERIFY(script.AddLanguageColumn(QStringLiteral("German")));
        for (int row = 1; row <= 4; ++row)
            script.SetCell(8, row, QStringLiteral("Zeile %1").arg(row));
        QTRY_VERIFY(!FSession->Outputs().Table().IsBuilding());
        Drain();
        Step();
        QVERIFY(TabletGets(2, "Zeile 3"));
        got = Take(FDisplay, 2);
        QCOMPARE(got.size(), 2);
        QVERIFY2(got[0].contains("Troisieme"), got[0].constData());

        // Another script opened whose second language column is not French.
        WriteScript(Path("other.lvc"), "Deutsch");
        QVERIFY(FForm->LoadFromFile(Path("other.lvc")));
        QTRY_COMPARE(grid->item(0, TOutputStatusForm::ColLanguage)->text(),
                     QStringLiteral("French (not in the script)"));
        QTRY_VERIFY(!FSession->Outputs().Table().IsBuilding());
        Drain();
        script.SetCurrentRow(1);
        Step();
        got = Take(FDisplay, 1);
        QVERIFY2(got.value(0).contains("Hello"), got.value(0).constData());
    }
};

QTEST_MAIN(TstOutputLanguages)
#include "tst_outputlanguages.moc"
