#include "support/Log.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

class TestLog : public QObject {
    Q_OBJECT
private slots:
    void twoStartsLeaveTheLogAndThePreviousOne() {
        QTemporaryDir dir;
        const QString folder = dir.filePath("Lumivanta Captioning"); // created on demand
        {
            TLog first(folder);
            first.LogFileInitialise();
            first.LogFileAdd("10:00:00", "FirstRun", "");
        }
        {
            TLog second(folder);
            second.LogFileInitialise();
            second.LogFileAdd("11:00:00", "SecondRun", "");
        }
        TLog third(folder);
        third.LogFileInitialise();
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 QStringList({"LumivantaCapLog.txt", "LumivantaCapLog.txt~"}));
        QFile previous(third.PreviousLogPath());
        QVERIFY(previous.open(QIODevice::ReadOnly));
        const QByteArray text = previous.readAll();
        QVERIFY(text.contains("SecondRun"));
        QVERIFY(!text.contains("FirstRun"));
    }

    void entriesAreWholeLinesOnDiskAtOnce() {
        QTemporaryDir dir;
        TLog log(dir.path());
        log.LogFileInitialise();
        InstallLog(&log);
        LogFileAdd("LoadFromFile", "/shows/a\tb\nc.lvc");
        // Read while the log is still open: each entry is flushed as it is written.
        QFile f(log.LogPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.size(), 2);
        const QList<QByteArray> fields = lines.at(0).split('\t');
        QCOMPARE(fields.size(), 3);
        QVERIFY(QTime::fromString(QString::fromLatin1(fields.at(0)), "HH:mm:ss").isValid());
        QCOMPARE(fields.at(1), QByteArray("LoadFromFile"));
        QCOMPARE(fields.at(2), QByteArray("/shows/a\\tb\\nc.lvc"));
        InstallLog(nullptr);
    }

    void escapedErrorsAreRecordedAndTheProgramGoesOn() {
        QTemporaryDir dir;
        TLog log(dir.path());
        log.LogFileInitialise();
        InstallLog(&log);
        bool after = false;
        QVERIFY(!GuardedCall([] { throw std::runtime_error("List index out of bounds (7)"); }));
        QVERIFY(GuardedCall([&] { after = true; }));
        QVERIFY(after);
        QFile f(log.LogPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("\tEXCEPTION********************\tList index out of bounds (7)\n"));
        InstallLog(nullptr);
    }

    void anUnwritableFolderLeavesNoLogAndNoFailure() {
        TLog log("/proc/no-such-place/Lumivanta Captioning");
        log.LogFileInitialise();
        QVERIFY(!log.IsOpen());
        log.LogFileAdd("12:00:00", "StillRunning", "");
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
