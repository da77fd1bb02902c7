/*
 * Checks TScriptDocument, which saves, loads, inserts and backs up a CaptionScript on disk and
 * keeps a reopen list. Every test uses one temporary folder and runs in it as the working folder.
 * Each test builds a table with MakeLines or FillScript, calls a document method, then reads the
 * resulting files back through a second TScriptDocument or as raw bytes. A few tests go beyond one
 * process: one forks a child with a file-size limit, and one runs the built program with
 * --convert.
 */
#include "ScriptTestUtil.h"
#include "script/ScriptDocument.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The QTemporaryDir member lives as long as the test object, so every test function shares one
// folder and files left by an earlier test are still there.
class TestScriptDocument : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    // Returns an absolute path inside the shared folder; tests that reuse a name remove the old
    // files first or pick a name no other test uses.
    QString Path(const QString& name) { return FDir.filePath(name); }

    // Builds a header row plus one line per caption, numbered from 1, with the caption in column
    // 6; that is why the tests read captions back with Cell(6, row).
    static void MakeLines(CaptionScript& s, const QStringList& captions) {
        QList<QStringList> rows{CaptionScript::FixedHeaders()};
        int n = 1;
        for (const QString& c : captions) rows << QStringList{QString::number(n++), "", "Left", "100", "35", "", c};
        FillScript(s, rows);
    }

private slots:
    // Runs before each test, so a relative name such as "Untitled.lvc" resolves inside the
    // temporary folder and not the folder the test was started from.
    void init() { QDir::setCurrent(FDir.path()); }

    // The ".~lvc" copy holds the file as it was before the first save that overwrote it: saves two
    // and three both leave it equal to the bytes of save one.
    void saveKeepsTheFirstSaveOverCopy() {
        CaptionScript s;
        QStringList reopen(10);
        TScriptDocument doc(s, reopen);
        const QString target = Path("show.lvc");
        doc.SetSaveFileName(target);
        MakeLines(s, {"first"});
        QVERIFY(doc.Save());
        QVERIFY(!QFileInfo::exists(Path("show.~lvc"))); // nothing to keep on the first save
        const QByteArray first = ReadAll(target);
        MakeLines(s, {"second"});
        QVERIFY(doc.Save());
        QCOMPARE(ReadAll(Path("show.~lvc")), first);
        MakeLines(s, {"third"});
        s.SetChanged(true);
        QVERIFY(doc.Save());
        QCOMPARE(ReadAll(Path("show.~lvc")), first); // the older copy is kept
        // A successful Save clears the changed flag even though it was set by hand just before.
        QVERIFY(!s.Changed());
        CaptionScript back;
        QStringList r2(10);
        TScriptDocument reader(back, r2);
        QVERIFY(reader.LoadFromFile(target));
        QCOMPARE(back.Cell(6, 1), QString("third"));
    }

    // Saving into a folder that does not exist must fail, name the path in the error, keep the
    // changed flag set, and leave the file written by the earlier save byte for byte.
    void aFailedSaveLeavesTheFileAndTheFlag() {
        CaptionScript s;
        QStringList reopen(10);
        TScriptDocument doc(s, reopen);
        const QString folder = Path("readonly");
        QDir().mkpath(folder);
        const QString target = folder + "/kept.lvc";
        doc.SetSaveFileName(target);
        MakeLines(s, {"old"});
        QVERIFY(doc.Save());
        const QByteArray before = ReadAll(target);
        QFile::remove(folder + "/kept.~lvc");
        // A folder nobody may write to (root ignores permission bits, so use a path that
        // cannot be created instead when running as root).
        doc.SetSaveFileName(Path("no-such-folder/kept.lvc"));
        MakeLines(s, {"new"});
        s.SetChanged(true);
        QString error;
        QVERIFY(!doc.Save(&error));
        QVERIFY(error.contains("no-such-folder/kept.lvc"));
        QVERIFY(s.Changed());
        QCOMPARE(ReadAll(target), before);
    }

    // With no name set, Save uses the relative default "Untitled.lvc", which lands in the working
    // folder that init set. The reopen list records it in that relative form.
    void saveWithoutANameWritesUntitledInTheWorkingFolder() {
        CaptionScript s;
        QStringList reopen(10);
        TScriptDocument doc(s, reopen);
        QCOMPARE(doc.SaveFileName(), QString("Untitled.lvc"));
        QVERIFY(doc.Save());
        QVERIFY(QFileInfo::exists(Path("Untitled.lvc")));
        QCOMPARE(reopen.first(), QString("Untitled.lvc"));
        QCOMPARE(doc.CurrentScriptName(), QString()); // Save leaves the shown name alone
    }

    // TimedBackup(true) returns success without writing anything. Thirteen backups then keep
    // numbers 0 to 10, with 0 the newest. Backup 0 holds version 12, backup 10 holds version 12 -
    // 10 = 2, and versions 0 and 1 have been rotated out.
    void timedBackupsRotate() {
        CaptionScript s;
        QStringList reopen(10);
        const QString backups = Path("backups");
        TScriptDocument doc(s, reopen, backups);
        doc.SetSaveFileName(Path("timed.lvc"));
        // In show mode nothing is written.
        QVERIFY(doc.TimedBackup(true));
        QVERIFY(!QFileInfo::exists(Path("timed.lvc")));
        for (int i = 0; i < 13; ++i) {
            MakeLines(s, {QString("version %1").arg(i)});
            QVERIFY(doc.TimedBackup(false));
        }
        QStringList names = QDir(backups).entryList(QDir::Files);
        names.sort();
        QStringList expected;
        for (int n = 0; n <= 10; ++n) expected << QString("Velantide backup%1.lvc").arg(n);
        expected.sort();
        QCOMPARE(names, expected);
        CaptionScript b;
        QStringList r2(10);
        TScriptDocument reader(b, r2);
        QVERIFY(reader.LoadFromFile(doc.BackupFileName(0)));
        QCOMPARE(b.Cell(6, 1), QString("version 12"));
        QVERIFY(reader.LoadFromFile(doc.BackupFileName(10)));
        QCOMPARE(b.Cell(6, 1), QString("version 2"));
        // The backup is the most recent file, the script itself below it.
        QCOMPARE(reopen.at(0), doc.BackupFileName(0));
        QCOMPARE(reopen.at(1), Path("timed.lvc"));
        // The timed backup also saves the script itself, and the copy exists because at least two
        // of those saves overwrote an existing file.
        QVERIFY(QFileInfo::exists(Path("timed.~lvc")));
    }

    // A stray file already at number 11 must not block the rotation. After the next backup, number
    // 1 holds the older backup and the stray 11 is gone.
    void aStaleBackupElevenDoesNotCostTheNewestBackup() {
        CaptionScript s;
        QStringList reopen(10);
        const QString backups = Path("stale");
        TScriptDocument doc(s, reopen, backups);
        doc.SetSaveFileName(Path("stale.lvc"));
        MakeLines(s, {"older"});
        QVERIFY(doc.TimedBackup(false));
        QVERIFY(WriteAll(doc.BackupFileName(11), "left over"));
        MakeLines(s, {"newer"});
        QVERIFY(doc.TimedBackup(false));
        CaptionScript b;
        QStringList r2(10);
        TScriptDocument reader(b, r2);
        QVERIFY(reader.LoadFromFile(doc.BackupFileName(1)));
        QCOMPARE(b.Cell(6, 1), QString("older"));
        QVERIFY(!QFileInfo::exists(doc.BackupFileName(11)));
    }

    // The list keeps its size of 10 and new names go to the front. A name already present is left
    // where it is, not moved up. After twelve more names the list holds 11.lvc down to 2.lvc, and
    // 0.lvc, 1.lvc and the earlier names have fallen off the end.
    void reopenListOrder() {
        CaptionScript s;
        QStringList reopen(10);
        TScriptDocument doc(s, reopen);
        for (const char* name : {"a.lvc", "b.lvc", "c.lvc"}) doc.AddFileToReopenList(QString::fromLatin1(name));
        doc.AddFileToReopenList("a.lvc"); // already listed: unchanged
        doc.AddFileToReopenList("A.lvc"); // compared case-sensitively
        QCOMPARE(reopen.mid(0, 4), QStringList({"A.lvc", "c.lvc", "b.lvc", "a.lvc"}));
        QCOMPARE(reopen.size(), 10);
        for (int i = 0; i < 12; ++i) doc.AddFileToReopenList(QString("%1.lvc").arg(i));
        QCOMPARE(reopen.size(), 10);
        QCOMPARE(reopen.first(), QString("11.lvc"));
        QCOMPARE(reopen.last(), QString("2.lvc"));
        // A list that could not be read stays empty.
        QStringList none;
        TScriptDocument unread(s, none);
        unread.AddFileToReopenList("x.lvc");
        QVERIFY(none.isEmpty());
    }

    // A load or insert that fails (the file cannot be opened, or opens and cannot be read)
    // changes nothing: table, current line and changed flag stay as they were.
    void anUnreadableFileChangesNothingAndSaysSo_data() {
        // Three ways to fail, each with the flag clear and with it set. The folder row relies on
        // the test creating a directory with a script's name. The third row uses a path the row
        // name describes as one that opens but whose read fails.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("changed");
        for (const bool changed : {false, true}) {
            const char* flag = changed ? "changed" : "unchanged";
            QTest::addRow("missing, %s", flag) << Path("missing.lvc") << changed;
            QTest::addRow("a folder, %s", flag) << Path("folder.lvc") << changed;
            QTest::addRow("read fails, %s", flag) << QString("/proc/self/mem") << changed;
        }
    }
    // The table is left in a state that a successful load's checks would alter. That way, any
    // partial load would show up in the cell, row, current-line and flag comparisons below.
    void anUnreadableFileChangesNothingAndSaysSo() {
        QFETCH(QString, file);
        QFETCH(bool, changed);
        QDir().mkpath(Path("folder.lvc"));
        CaptionScript s;
        QStringList reopen(10);
        TScriptDocument doc(s, reopen);
        // A table CheckCaptions would change: an empty Justification, a caption with a TAB.
        FillScript(s, {CaptionScript::FixedHeaders(),
                       {"1", "", "", "100", "35", "", "kept\tone"},
                       {"2", "", "Left", "100", "35", "", "two"},
                       {"3", "", "Left", "100", "35", "", "three"}});
        s.SetCurrentCell(CaptionScript::ColCaption, 3);
        s.SetChanged(changed);
        QString error;
        QVERIFY(!doc.LoadFromFile(file, {}, &error));
        // Load and insert report the same "Unable to open file" text for all three kinds of
        // failure, including the one where the file did open.
        QCOMPARE(error, QString("Unable to open file \"%1\"").arg(file));
        QVERIFY(!doc.InsertCaptions(file, 2, {}, &error));
        QCOMPARE(error, QString("Unable to open file \"%1\"").arg(file));
        QCOMPARE(s.RowCount(), 4);
        QCOMPARE(RowOf(s, 1), QStringList({"1", "", "", "100", "35", "", "kept\tone"}));
        QCOMPARE(s.Cell(6, 3), QString("three"));
        QCOMPARE(s.CurrentRow(), 3);
        QCOMPARE(s.Changed(), changed);
        // The reopen list is still ten empty strings: a failed load adds nothing to it.
        QCOMPARE(reopen, QStringList(10));
    }

    void insertCaptionsBeforeTheCurrentLine() {
        CaptionScript s;
        QStringList reopen(10);
        TScriptDocument doc(s, reopen);
        CaptionScript three;
        MakeLines(three, {"x", "y", "z"});
        {
            QStringList r(10);
            TScriptDocument writer(three, r);
            QVERIFY(writer.SaveToFile(Path("three.lvc")));
        }
        MakeLines(s, {"1", "2", "3", "4", "5"});
        QVERIFY(doc.InsertCaptions(Path("three.lvc"), 2));
        QStringList captions;
        for (int r = 1; r < s.RowCount(); ++r) captions << s.Cell(6, r);
        QCOMPARE(captions, QStringList({"1", "x", "y", "z", "2", "3", "4", "5"}));
        QVERIFY(s.Changed());
    }

    // Save fails while writing the same, existing file (here: the file-size limit of a child
    // process that does the save). The file keeps its bytes and the ".~lvc" copy is either
    // the old file whole or not there at all.
    void aSaveThatFailsWhileWritingKeepsTheFile_data() {
        // The old file is about 6 KB, so a 64 KB limit lets the copy be written and stops only the
        // new script. At 1024 bytes even the copy cannot be written.
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("copyKept");
        QTest::newRow("the copy fits, the new script does not") << 64 * 1024 << true;
        QTest::newRow("not even the copy fits") << 1024 << false;
    }
    // Only a forked child gets the file-size limit and ignores SIGXFSZ. An oversized write then
    // fails with an error instead of killing the child, and the parent stays free to check the
    // files afterwards.
    void aSaveThatFailsWhileWritingKeepsTheFile() {
        QFETCH(int, limit);
        QFETCH(bool, copyKept);
        CaptionScript s;
        QStringList reopen(10);
        TScriptDocument doc(s, reopen);
        const QString target = Path("limited.lvc");
        const QString copy = Path("limited.~lvc");
        // The shared folder may still hold these files from an earlier data row.
        QFile::remove(target);
        QFile::remove(copy);
        doc.SetSaveFileName(target);
        QStringList old;
        for (int i = 0; i < 200; ++i)
            old << QString("old line %1").arg(i); // about 6 KB
        MakeLines(s, old);
        QVERIFY(doc.Save());
        const QByteArray before = ReadAll(target);
        // This guards the data rows: the old file must lie between the two limits, or neither row
        // tests what its name says.
        QVERIFY(before.size() > 1024 && before.size() < 64 * 1024);
        QStringList bigger;
        for (int i = 0; i < 20000; ++i)
            bigger << QString("a much longer new line of the script %1").arg(i);
        MakeLines(s, bigger);
        s.SetChanged(true);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit rl { rlim_t(limit), rlim_t(limit) };
            setrlimit(RLIMIT_FSIZE, &rl);
            QString error;
            const bool saved = doc.Save(&error);
            // The exit status carries the child's three checks back to the parent as 0 for all
            // passed and 1 otherwise.
            _exit(!saved && s.Changed() && error.contains("limited.lvc") ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0); // Save said it failed and left the flag set
        QCOMPARE(ReadAll(target), before);
        if (copyKept)
            QCOMPARE(ReadAll(copy), before);
        else
            QVERIFY(!QFileInfo::exists(copy) || ReadAll(copy) == before);
        // Nothing half-written is left beside it.
        QStringList names = QDir(FDir.path()).entryList({"limited*"}, QDir::Files | QDir::Hidden);
        names.removeAll("limited.lvc");
        names.removeAll("limited.~lvc");
        QCOMPARE(names, QStringList());
    }

    // A missing file inserts nothing and leaves the flag clear.
    void aFailedInsertInsertsNothing() {
        CaptionScript s;
        QStringList reopen(10);
        TScriptDocument doc(s, reopen);
        MakeLines(s, {"1", "2"});
        s.SetChanged(false);
        QVERIFY(!doc.InsertCaptions(Path("nothing.lvc"), 2));
        QCOMPARE(s.LineCount(), 2);
        QVERIFY(!s.Changed());
    }

    // The timed backup writes its numbered backup even when Save cannot write the script.
    void aTimedBackupWritesItsBackupWhenSaveFails() {
        CaptionScript s;
        QStringList reopen(10);
        TScriptDocument doc(s, reopen, Path("tb-backups"));
        doc.SetSaveFileName(Path("gone-folder/show.lvc"));
        MakeLines(s, {"only copy"});
        s.SetChanged(true);
        QString error;
        // The call fails because the script's folder is missing. The error still reports where the
        // backup went, and backup 0 holds the table.
        QVERIFY(!doc.TimedBackup(false, &error));
        QVERIFY(error.contains(Path("gone-folder/show.lvc")));
        QVERIFY(error.contains(QString("backed up to \"%1\"").arg(doc.BackupFileName(0))));
        QVERIFY(s.Changed());
        CaptionScript b;
        QStringList r2(10);
        TScriptDocument reader(b, r2);
        QVERIFY(reader.LoadFromFile(doc.BackupFileName(0)));
        QCOMPARE(b.Cell(6, 1), QString("only copy"));
    }

    // With nothing unsaved, no backup is written but the call still succeeds. Two backups of
    // unsaved changes rotate the first to number 1, which is why the check reads backup 1.
    void unsavedChangesAreBackedUpBeforeALoadThatCannotAsk() {
        CaptionScript s;
        QStringList reopen(10);
        TScriptDocument doc(s, reopen, Path("bu-backups"));
        MakeLines(s, {"saved"});
        s.SetChanged(false);
        QVERIFY(doc.BackupUnsavedChanges());
        QVERIFY(!QFileInfo::exists(doc.BackupFileName(0)));
        MakeLines(s, {"unsaved"});
        s.SetChanged(true);
        QVERIFY(doc.BackupUnsavedChanges());
        QVERIFY(doc.BackupUnsavedChanges());
        CaptionScript b;
        QStringList r2(10);
        TScriptDocument reader(b, r2);
        QVERIFY(reader.LoadFromFile(doc.BackupFileName(1)));
        QCOMPARE(b.Cell(6, 1), QString("unsaved"));
        // A backup folder that cannot be made: the load must not go ahead.
        QVERIFY(WriteAll(Path("a-file"), "x"));
        // A backup folder below an ordinary file cannot be created, so the call fails and names
        // that folder.
        TScriptDocument blocked(s, reopen, Path("a-file/backups"));
        QString error;
        QVERIFY(!blocked.BackupUnsavedChanges(&error));
        QVERIFY(error.contains("a-file/backups"));
    }

    // A save that had to write characters as "?" says so once, naming the first line; the
    // timed backup's own copy of the same script does not say it again.
    void replacedCharactersAreNoticed() {
        CaptionScript s;
        QStringList reopen(10);
        TScriptDocument doc(s, reopen, Path("rc-backups"));
        QStringList notices;
        connect(&doc, &TScriptDocument::noticeRaised, this, [&](const QString& t) { notices << t; });
        MakeLines(s, {"plain", QString::fromUtf8("\u0416\u0416 and \u03a9")});
        doc.SetSaveFileName(Path("cyr.lvc"));
        QVERIFY(doc.TimedBackup(false));
        // The timed backup writes both the script and its backup, yet only one notice is raised.
        QCOMPARE(notices, QStringList{TScriptDocument::ReplacedCharactersMessage(Path("cyr.lvc"), 3, 2)});
        QVERIFY(notices.at(0).contains("line 2"));
        // The last nine bytes are the replaced caption followed by the row's 0x01 terminator.
        QCOMPARE(ReadAll(Path("cyr.lvc")).right(9), QByteArray("?? and ?\x01"));
    }

    // Runs the built program as a separate process. The conversion turns an older-layout fixture
    // into the current layout, and each failure, a missing input or an output folder that does not
    // exist, gives a nonzero exit code and a message on standard error.
    void convertCommand() {
        const QString program = QStringLiteral(LUMIVANTA_BINARY_DIR "/src/app/lumivanta-captioning");
        // The program is built with this test (a dependency of its target): missing is a failure.
        QVERIFY2(QFileInfo::exists(program), qPrintable(program + QStringLiteral(" is not built")));
        const QString in = QStringLiteral(LUMIVANTA_FIXTURES "/lvc_older_layout_with_timing.lvc");
        QProcess p;
        p.start(program, {"--convert", in, Path("converted.lvc")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        CaptionScript s;
        QStringList r(10);
        TScriptDocument doc(s, r);
        QVERIFY(doc.LoadFromFile(Path("converted.lvc")));
        // The converted row has the empty CUE column the current layout adds, and keeps its Timing
        // and French cells.
        QCOMPARE(RowOf(s, 1), QStringList({"1", "", "Left", "100", "35", "   2.345", "Hello", "Bonjour"}));

        p.start(program, {"--convert", Path("nothing-here.lvc"), Path("out.lvc")});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY(p.exitCode() != 0);
        QVERIFY(p.readAllStandardError().contains("Unable to open file"));
        // A conversion that cannot read its input creates no output file.
        QVERIFY(!QFileInfo::exists(Path("out.lvc")));

        p.start(program, {"--convert", in, Path("no-folder/out.lvc")});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY(p.exitCode() != 0);
        QVERIFY(p.readAllStandardError().contains("Unable to save file"));
    }
};

QTEST_GUILESS_MAIN(TestScriptDocument)
#include "tst_scriptdocument.moc"
