// One running instance: the real program started twice. The second start is refused with the
// specified message and leaves the first one's settings and log alone.
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Returns the SHA-1 of the file's bytes, or the text "missing" when it cannot be opened, so a file
// that appears or vanishes also changes the comparison.
QByteArray Digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "missing";
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}
} // namespace

class TstSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void lockIsExclusiveInProcess();
    void secondStartIsRefused();
};

// Both objects use one lock path in one process: the second TryLock must fail while the first
// still holds the lock.
void TstSingleInstance::lockIsExclusiveInProcess() {
    QTemporaryDir dir;
    const QString path = dir.filePath(TSingleInstance::InstanceName() + QStringLiteral(".lock"));
    TSingleInstance first(path);
    QVERIFY(first.TryLock());
    TSingleInstance second(path);
    QVERIFY(!second.TryLock());
    QCOMPARE(TSingleInstance::RefusalMessage(),
             QStringLiteral("Only one running instance allowed\n\rTerminating this instance."));
}

void TstSingleInstance::secondStartIsRefused() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Every run gets its own temporary directory for temp, data and config files; the test then
    // looks for the lock and log there, so runs stay apart from each other and from the user's
    // files.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString program = QStringLiteral(LUMIVANTA_BINARY_DIR "/src/app/lumivanta-captioning");
    const QString settings = dir.filePath(QStringLiteral("settings.ini"));
    {
        QFile f(settings);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\nOverall%20Brightness=42\n");
    }
    const QString lock = dir.filePath(TSingleInstance::InstanceName() + QStringLiteral(".lock"));
    const QString logFolder = dir.filePath(QStringLiteral("data/Lumivanta Captioning"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {QStringLiteral("--settings"), settings});
    QVERIFY(first.waitForStarted());
    // Waiting for both the lock and the log means the first instance is fully up before the
    // settings digest is taken.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(logFolder + QStringLiteral("/LumivantaCapLog.txt")), 10000);
    const QByteArray settingsBefore = Digest(settings);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {QStringLiteral("--settings"), settings});
    QVERIFY(second.waitForStarted());
    QByteArray errors;
    // readAllStandardError drains what has arrived so far, so the text is collected across polls
    // in case the message comes in pieces.
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += second.readAllStandardError()).contains("Only one running instance allowed"), 10000);
    // The refusal is on screen (a message box that waits for OK); nothing was touched.
    QCOMPARE(Digest(settings), settingsBefore);
    // No "~" file beside the log is the check that the first instance's log was left alone.
    QVERIFY(!QFile::exists(logFolder + QStringLiteral("/LumivantaCapLog.txt~")));
    QCOMPARE(first.state(), QProcess::Running);

    // The refused instance keeps waiting for OK and never exits, so both processes are killed
    // here.
    second.kill();
    second.waitForFinished();
    first.kill();
    first.waitForFinished();
}

QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_singleinstance.moc"
