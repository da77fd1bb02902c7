#include "ScriptTestUtil.h"
#include "script/ScriptDocument.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestScriptDocument : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString Path(const QString& name) { return FDir.filePath(name); }

    static void MakeLines(CaptionScript& s, const QStringList& captions) {
        QList<QStringList> rows{CaptionScript::FixedHeaders()};
        int n = 1;
        for (const QString& c : captions) rows << QStringList{QString::number(n++), "", "Left", "100", "35", "", c};
        FillScript(s, rows);
    }

private slots:
    void init() { QDir::setCurrent(FDir.path()); }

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
        QVERIFY(!s.Changed());
        CaptionScript back;
        QStringList r2(10);
        TScriptDocument reader(back, r2);
        QVERIFY(reader.LoadFromFile(target));
        QCOMPARE(back.Cell(6, 1), QString("third"));
    }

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
        QVERIFY(QFileInfo::exists(Path("timed.~lvc")));
    }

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

    void anUnreadableFileKeepsTheScriptAndSaysSo() {
        CaptionScript s;
        QStringList reopen(10);
        TScriptDocument doc(s, reopen);
        MakeLines(s, {"kept"});
        QString error;
        QVERIFY(!doc.LoadFromFile(Path("missing.lvc"), {}, &error));
        QCOMPARE(error, QString("Unable to open file \"%1\"").arg(Path("missing.lvc")));
        QCOMPARE(s.Cell(6, 1), QString("kept"));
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
        QCOMPARE(RowOf(s, 1), QStringList({"1", "", "Left", "100", "35", "   2.345", "Hello", "Bonjour"}));

        p.start(program, {"--convert", Path("nothing-here.lvc"), Path("out.lvc")});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY(p.exitCode() != 0);
        QVERIFY(p.readAllStandardError().contains("Unable to open file"));
        QVERIFY(!QFileInfo::exists(Path("out.lvc")));

        p.start(program, {"--convert", in, Path("no-folder/out.lvc")});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY(p.exitCode() != 0);
        QVERIFY(p.readAllStandardError().contains("Unable to save file"));
    }
};

QTEST_GUILESS_MAIN(TestScriptDocument)
#include "tst_scriptdocument.moc"
