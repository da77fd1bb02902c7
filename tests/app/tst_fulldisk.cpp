// Save and the timed backup on a disk that fills up, in the real window: the operator is told in
// the program's words, the old script and every older backup stay whole under their names, and
// the space of the failed attempt is given back. The disk is a small tmpfs in a private mount
// namespace made by tests/in-small-disk.sh; without one the test is skipped.
#include "MainFormTestUtil.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "script/ScriptDocument.h"
#include "show/Session.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A script of Lines lines whose captions are Width characters of Text.
std::vector<QStringList> Lines(int lines, const QString& text, int width) {
    std::vector<QStringList> rows{CaptionScript::FixedHeaders()};
    for (int i = 1; i <= lines; ++i)
        rows.push_back({QString::number(i), QString(), "Left", "100", "35", QString(),
                        QStringLiteral("%1 %2 ").arg(text).arg(i).leftJustified(width, QLatin1Char('.'))});
    return rows;
}

qint64 Available(const QString& folder) {
    QStorageInfo disk(folder);
    disk.refresh();
    return disk.bytesAvailable();
}

const QString kNoSpace = QStringLiteral("No space left on device");
} // namespace

class TstFullDisk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void saveOnAFullDiskKeepsTheOldFile();
    void timedBackupOnAFullDiskKeepsEveryBackup_data();
    void timedBackupOnAFullDiskKeepsEveryBackup();

private:
    QString Small(const QString& name) const { return QDir(FDisk).filePath(name); }
    QString Backup(int n) const { return FSession->Document().BackupFileName(n); }
    void SetScript(std::vector<QStringList> rows);
    // Everything on the small disk other than Expected (paths relative to it).
    QStringList Leftovers(const QStringList& expected) const;

    QString FDisk;
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    TScriptedPrompts::TShared FAnswers;
};

void TstFullDisk::initTestCase() {
    FDisk = qEnvironmentVariable("LUMIVANTA_SMALL_DISK");
    if (FDisk.isEmpty()) QSKIP("needs a small disk of its own: run through ctest or tests/in-small-disk.sh");
    apptest::IsolateUserFolders();
}

void TstFullDisk::init() {
    // A clean disk for every case.
    for (const QString& name :
         QDir(FDisk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        QFileInfo info(Small(name));
        if (info.isDir())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
    FDir = std::make_unique<QTemporaryDir>();
    FAnswers = {};
    TSessionOptions options = apptest::SessionOptions(*FDir);
    options.BackupFolder = Small("backups");
    apptest::StartWindow(FSession, FForm, options, std::make_unique<TScriptedPrompts>(FAnswers));
    FForm->EnterEditMode(); // the timed backup does nothing in show mode
    FSession->Document().SetSaveFileName(Small("show.lvc"));
}

void TstFullDisk::cleanup() {
    FForm.reset();
    FSession.reset();
    FDir.reset();
}

void TstFullDisk::SetScript(std::vector<QStringList> rows) {
    FSession->Script().ReplaceAll(std::move(rows), CaptionScript::kFixedColumns);
    FSession->Script().SetChanged(true);
}

QStringList TstFullDisk::Leftovers(const QStringList& expected) const {
    QStringList found;
    for (const QString& where : {QString(), QStringLiteral("backups")})
        for (const QString& name : QDir(Small(where)).entryList(QDir::Files | QDir::Hidden | QDir::System))
            found << (where.isEmpty() ? name : where + QLatin1Char('/') + name);
    for (const QString& e : expected)
        found.removeAll(e);
    return found;
}

void TstFullDisk::saveOnAFullDiskKeepsTheOldFile() {
    SetScript(Lines(200, "old", 40));
    QVERIFY(FForm->Save1Click());
    const QByteArray old = ReadAll(Small("show.lvc"));
    QVERIFY(!old.isEmpty());

    // Twice what is left: the new script cannot be written.
    const qint64 free = Available(FDisk);
    SetScript(Lines(int(2 * free / 100), "new", 90));
    QVERIFY(!FForm->Save1Click());
    QCOMPARE(FAnswers.Messages,
             QStringList{QStringLiteral("Unable to save file \"%1\": %2").arg(Small("show.lvc"), kNoSpace)});
    QCOMPARE(ReadAll(Small("show.lvc")), old);
    QCOMPARE(ReadAll(Small("show.~lvc")), old); // the save-over copy fitted
    QVERIFY(FSession->Script().Changed());
    QCOMPARE(Leftovers({"show.lvc", "show.~lvc"}), QStringList());

    // The failed attempt gave its space back: a script that fits saves.
    SetScript(Lines(300, "fits", 40));
    QVERIFY(FForm->Save1Click());
    QCOMPARE(FAnswers.Messages.size(), 1);
    QVERIFY(ReadAll(Small("show.lvc")).contains("fits 300 "));
    QVERIFY(!FSession->Script().Changed());
}

void TstFullDisk::timedBackupOnAFullDiskKeepsEveryBackup_data() {
    QTest::addColumn<bool>("scriptFits");
    QTest::newRow("neither the script nor its backup fits") << false;
    QTest::newRow("the script fits, its backup does not") << true;
}

void TstFullDisk::timedBackupOnAFullDiskKeepsEveryBackup() {
    QFETCH(bool, scriptFits);
    // Three good backups, newest first.
    QList<QByteArray> backups;
    for (const char* text : {"first", "second", "third"}) {
        SetScript(Lines(100, text, 40));
        FForm->Timer1Timer();
        QCOMPARE(FAnswers.NonBlocking, QStringList());
        backups.prepend(ReadAll(Backup(0)));
    }
    const QByteArray script = ReadAll(Small("show.lvc"));
    const QByteArray copy = ReadAll(Small("show.~lvc"));
    QCOMPARE(script, backups.first());
    const QStringList kept{"show.lvc", "show.~lvc", "backups/Velantide backup0.lvc",
                           "backups/Velantide backup1.lvc", "backups/Velantide backup2.lvc"};
    QCOMPARE(Leftovers(kept), QStringList());

    // Save writes the new script beside the old one, then the backup needs as much again.
    const qint64 free = Available(FDisk);
    const qint64 size = scriptFits ? free * 6 / 10 : free * 2;
    SetScript(Lines(int(size / 100), "big", 90));
    FForm->Timer1Timer();
    const QString backupFailed =
        QStringLiteral("Unable to save file \"%1\": %2").arg(QDir::cleanPath(Backup(0)), kNoSpace);
    const QString saveFailed =
        QStringLiteral("Unable to save file \"%1\": %2").arg(Small("show.lvc"), kNoSpace);
    const QString expected = QStringLiteral("Timed backup failed: ") +
                             (scriptFits ? backupFailed : saveFailed + QLatin1Char('\n') + backupFailed);
    QCOMPARE(FAnswers.NonBlocking, QStringList{expected});
    QCOMPARE(FSession->Script().Changed(), !scriptFits);
    if (scriptFits)
        QVERIFY(ReadAll(Small("show.lvc")).contains("big 1 "));
    else
        QCOMPARE(ReadAll(Small("show.lvc")), script);

    // Every later timed backup on the full disk fails the same way; none of them may push the
    // good backups out of the rotation.
    for (int i = 0; i < TScriptDocument::kBackupCount + 1; ++i)
        FForm->Timer1Timer();
    QCOMPARE(FAnswers.NonBlocking.size(), TScriptDocument::kBackupCount + 2);
    for (int n = 0; n < backups.size(); ++n)
        QVERIFY2(ReadAll(Backup(n)) == backups.at(n), qPrintable(QStringLiteral("backup %1").arg(n)));
    QCOMPARE(ReadAll(Small("show.~lvc")), copy);
    QCOMPARE(Leftovers(kept), QStringList());
}

QTEST_MAIN(TstFullDisk)
#include "tst_fulldisk.moc"
