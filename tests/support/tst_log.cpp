/*
 * Tests the file log. A start keeps the previous run's log beside the new one, and each entry is
 * written at once as a tab-separated line with control characters escaped. An exception thrown
 * inside GuardedCall is recorded while later calls still run, and runs of identical entries
 * collapse into one repeat-count line when the run ends. A folder that cannot be created leaves
 * the log closed without failing.
 */
#include "support/Log.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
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
        // After three starts there are only two files: the current log and the previous one with a
        // trailing tilde. The first run's file was replaced, which is why only the second run's
        // entry survives in it.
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
        // InstallLog makes this log the target of the free LogFileAdd and of GuardedCall. It is
        // set back to null at the end so that no later test writes through a pointer to a
        // destroyed log.
        InstallLog(&log);
        // The path holds a tab and a newline. These are written as a backslash followed by t or n,
        // so the entry stays one line of exactly three fields.
        LogFileAdd("LoadFromFile", "/shows/a\tb\nc.lvc");
        // Read while the log is still open: each entry is flushed as it is written.
        QFile f(log.LogPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Splitting on newline gives two parts: the entry, and the empty text after its final
        // newline.
        QCOMPARE(lines.size(), 2);
        const QList<QByteArray> fields = lines.at(0).split('\t');
        QCOMPARE(fields.size(), 3);
        QVERIFY(QTime::fromString(QString::fromLatin1(fields.at(0)), "HH:mm:ss").isValid());
        QCOMPARE(fields.at(1), QByteArray("LoadFromFile"));
        // In the C++ literal, "\\t" is a backslash followed by t, which is how the tab appears on
        // disk.
        QCOMPARE(fields.at(2), QByteArray("/shows/a\\tb\\nc.lvc"));
        InstallLog(nullptr);
    }

    void escapedErrorsAreRecordedAndTheProgramGoesOn() {
        QTemporaryDir dir;
        TLog log(dir.path());
        log.LogFileInitialise();
        InstallLog(&log);
        bool after = false;
        // GuardedCall returns false when the callable throws and true otherwise. The second call
        // proves that work continues after the error.
        QVERIFY(!GuardedCall([] { throw std::runtime_error("List index out of bounds (7)"); }));
        QVERIFY(GuardedCall([&] { after = true; }));
        QVERIFY(after);
        QFile f(log.LogPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("\tEXCEPTION********************\tList index out of bounds (7)\n"));
        InstallLog(nullptr);
    }

    // Runs of identical entries are written once, then one entry with the count of the
    // repeats; checked against a plain run-length model on random sequences of entries,
    // flushes and a final close.
    void repeatedEntriesAreCountedNotWritten() {
        // The two ArtDmx entries differ only in their detail, so they count as different entries.
        // The last entry holds characters that must be escaped.
        const QList<QPair<QString, QString>> alphabet{{"ShowTimerTimer", ""},
                                                      {"ArtDmx", "cue 12"},
                                                      {"ArtDmx", "cue 13"},
                                                      {"FormKeyDown", "39"},
                                                      {"Odd", "a\tb\nc"}};
        for (quint32 seed = 1; seed <= 200; ++seed) {
            QRandomGenerator rng(seed);
            QTemporaryDir dir;
            QStringList expected;
            {
                TLog log(dir.path());
                log.LogFileInitialise();
                // The model: the last entry written, and the repeats seen since.
                std::optional<QPair<QString, QString>> last;
                // The summary line carries the time of the latest repeat, not of the first entry
                // in the run.
                qint64 repeats = 0;
                QString repeatTime;
                auto escape = [](QString s) {
                    return s.replace("\\", "\\\\")
                        .replace("\t", "\\t")
                        .replace("\r", "\\r")
                        .replace("\n", "\\n");
                };
                // This mirrors what the log does on Flush or close. Any pending repeat count is
                // written and the last entry is forgotten, so the next entry is written in full
                // even if it equals the one before.
                auto flushModel = [&] {
                    if (repeats > 0)
                        expected << repeatTime + "\tPrevious entry repeated\t" + QString::number(repeats) +
                                        " times";
                    repeats = 0;
                    last.reset();
                };
                const int count = rng.bounded(300);
                for (int i = 0; i < count; ++i) {
                    const QString time = QStringLiteral("t%1").arg(i);
                    // Roughly one step in 25 is a flush instead of an entry.
                    if (rng.bounded(25) == 0) {
                        log.Flush();
                        flushModel();
                        continue;
                    }
                    // Long runs of one entry, now and then another.
                    const auto& entry =
                        alphabet.at(rng.bounded(4) == 0 ? rng.bounded(alphabet.size()) : seed % 2);
                    log.LogFileAdd(time, entry.first, entry.second);
                    if (last && *last == entry) {
                        ++repeats;
                        repeatTime = time;
                        continue;
                    }
                    flushModel();
                    expected << time + "\t" + escape(entry.first) + "\t" + escape(entry.second);
                    last = entry;
                }
                flushModel(); // the log is closed as it goes out of scope
            }
            QFile f(dir.filePath("LumivantaCapLog.txt"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QStringList written = QString::fromUtf8(f.readAll()).split('\n');
            // Because every entry ends with a newline, splitting leaves one empty last element. An
            // empty log also splits to a single empty element, so it passes too.
            QCOMPARE(written.takeLast(), QString()); // every entry ends its line
            // The seed goes into the failure message so that a failing sequence can be rerun
            // exactly.
            QVERIFY2(written == expected, qPrintable(QStringLiteral("seed %1").arg(seed)));
        }
    }

    // A three-hour show's timer entries leave a few lines, and the first of a run is on disk
    // at once (a crash keeps it).
    void aLongRunStaysSmall() {
        QTemporaryDir dir;
        TLog log(dir.path());
        log.LogFileInitialise();
        // 3 × 3600 × 10 = 108000 entries, one every tenth of a second for three hours. Only the
        // first is written; the other 107999 are counted.
        for (int i = 0; i < 3 * 3600 * 10; ++i)
            log.LogFileAdd("20:00:00", "ShowTimerTimer", "");
        QFile f(log.LogPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // While the run goes on, only its first line is on disk; the repeat count is held back.
        QCOMPARE(f.readAll(), QByteArray("20:00:00\tShowTimerTimer\t\n"));
        f.close();
        // A different entry ends the run. The repeat line, stamped with the last repeat's time, is
        // written just before it.
        log.LogFileAdd("23:00:00", "FormClose", "");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(),
                 QByteArray("20:00:00\tShowTimerTimer\t\n20:00:00\tPrevious entry repeated\t107999 times\n"
                            "23:00:00\tFormClose\t\n"));
    }

    void anUnwritableFolderLeavesNoLogAndNoFailure() {
        // A path under /proc cannot be created. The log stays closed, and adding an entry still
        // has to return normally.
        TLog log("/proc/no-such-place/Lumivanta Captioning");
        log.LogFileInitialise();
        QVERIFY(!log.IsOpen());
        log.LogFileAdd("12:00:00", "StillRunning", "");
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
