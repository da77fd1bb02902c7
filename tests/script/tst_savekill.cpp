// The program killed (SIGKILL) at random moments while it saves a large script and writes its
// timed backups: the script, its save-over copy and every numbered backup must each read back as
// one complete generation the program set out to write, never a part of one, and nothing must be
// left that the program would later open as a script. The child process (scriptsaver) runs the
// program's own Save and timed backup; the expected bytes come from the test's plain model.
//
// The kill moments follow a seed, printed at the start (LUMIVANTA_KILL_SEED sets another).

#include "SaveKillModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

namespace {

constexpr int kBaseLines = 20000; // about 2.5 MB a file
constexpr int kRounds = 40;

const QString kScript = QStringLiteral("show.lvc");
const QString kSaveOverCopy = QStringLiteral("show.~lvc");

QString BackupName(int n) {
    return QStringLiteral("Velantide backup%1.lvc").arg(n);
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstSaveKill : public QObject {
    Q_OBJECT
private slots:
    void killedSavesAndBackupsLeaveOnlyWholeFiles();

private:
    // The generation whose complete bytes the file holds; on failure Why says what is wrong.
    int WholeGeneration(const QString& path, int maxBegun, QString* why);
    const QByteArray& ModelBytes(int generation);

    quint32 FSeed = 0;
    QHash<int, QByteArray> FModel;
};

const QByteArray& TstSaveKill::ModelBytes(int generation) {
    auto it = FModel.find(generation);
    if (it == FModel.end()) {
        if (FModel.size() > 40) FModel.clear();
        it = FModel.insert(generation, savekill::Bytes(savekill::Rows(FSeed, generation, kBaseLines)));
    }
    return it.value();
}

int TstSaveKill::WholeGeneration(const QString& path, int maxBegun, QString* why) {
    const QByteArray bytes = ReadFile(path);
    const int g = savekill::ClaimedGeneration(bytes);
    if (g < 0 || g > maxBegun) {
        *why = QStringLiteral("%1: %2 bytes that are no generation written (claims %3, last begun %4)")
                   .arg(path)
                   .arg(bytes.size())
                   .arg(g)
                   .arg(maxBegun);
        return -1;
    }
    const QByteArray& expected = ModelBytes(g);
    if (bytes != expected) {
        qsizetype at = 0;
        while (at < bytes.size() && at < expected.size() && bytes.at(at) == expected.at(at))
            ++at;
        *why =
            QStringLiteral("%1: generation %2 damaged: %3 bytes instead of %4, first difference at byte %5")
                .arg(path)
                .arg(g)
                .arg(bytes.size())
                .arg(expected.size())
                .arg(at);
        return -1;
    }
    return g;
}

void TstSaveKill::killedSavesAndBackupsLeaveOnlyWholeFiles() {
    FSeed = qEnvironmentVariableIsSet("LUMIVANTA_KILL_SEED")
                ? qEnvironmentVariable("LUMIVANTA_KILL_SEED").toUInt()
                : 20261213u;
    qInfo("seed %u (set LUMIVANTA_KILL_SEED to repeat another)", FSeed);
    QRandomGenerator rng(FSeed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    const QString backups = dir.filePath(QStringLiteral("backups"));
    const QString helper = QStringLiteral(LUMIVANTA_BINARY_DIR "/tests/script/scriptsaver");
    QVERIFY2(QFileInfo(helper).isExecutable(), qPrintable(helper));

    int nextGeneration = 0;
    int lastScriptGeneration = -1;
    int copyGeneration = -1;
    int killsInsideASave = 0;
    int killsInsideABackup = 0;
    QStringList otherLeftovers;
    for (int round = 0; round < kRounds; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(helper, {folder, QString::number(FSeed), QString::number(nextGeneration),
                             QString::number(kBaseLines)});
        QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains("BEGIN") && waited.elapsed() < 30000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        QVERIFY2(out.contains("BEGIN"), out.constData());
        // A random moment over the next few saves.
        QThread::msleep(rng.bounded(600u));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        out += child.readAllStandardOutput();

        // What the child set out to write, and whether it was killed in the middle of it.
        int maxBegun = -1;
        int lastDone = -1;
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.value(0) == "BEGIN") maxBegun = parts.value(1).toInt();
            if (parts.value(0) == "DONE") {
                lastDone = parts.value(1).toInt();
                QVERIFY2(parts.value(2) == "1", qPrintable(QString::fromUtf8(out.right(400))));
            }
        }
        QVERIFY(maxBegun >= nextGeneration);
        if (lastDone < maxBegun) (maxBegun % 2 ? killsInsideABackup : killsInsideASave) += 1;
        nextGeneration = maxBegun + 1;

        const QString context = QStringLiteral("round %1, seed %2: ").arg(round).arg(FSeed);
        QString why;
        // The script: whole, and never older than it was.
        if (QFileInfo::exists(dir.filePath(kScript))) {
            const int g = WholeGeneration(dir.filePath(kScript), maxBegun, &why);
            QVERIFY2(g >= 0, qPrintable(context + why));
            QVERIFY2(g >= lastScriptGeneration, qPrintable(context + QStringLiteral("the script went back")));
            lastScriptGeneration = g;
        }
        // The save-over copy: whole, made once and then kept as it is.
        if (QFileInfo::exists(dir.filePath(kSaveOverCopy))) {
            const int g = WholeGeneration(dir.filePath(kSaveOverCopy), maxBegun, &why);
            QVERIFY2(g >= 0, qPrintable(context + why));
            QVERIFY2(copyGeneration < 0 || g == copyGeneration,
                     qPrintable(context + QStringLiteral("the save-over copy changed")));
            QVERIFY2(g <= lastScriptGeneration,
                     qPrintable(context + QStringLiteral("copy newer than script")));
            copyGeneration = g;
        }
        // The numbered backups: each whole, the lower numbers the newer.
        int newer = INT_MAX;
        for (int n = 0; n <= 11; ++n) {
            const QString path = QDir(backups).filePath(BackupName(n));
            if (!QFileInfo::exists(path)) continue;
            const int g = WholeGeneration(path, maxBegun, &why);
            QVERIFY2(g >= 0, qPrintable(context + why));
            QVERIFY2(g <= newer,
                     qPrintable(context + QStringLiteral("backup %1 is newer than a lower number").arg(n)));
            newer = g;
        }
        // Nothing else that Open, Reopen or Open backups would take for a script.
        for (const QString& where : {folder, backups}) {
            const QStringList names = QDir(where).entryList(QDir::Files | QDir::Hidden | QDir::System);
            for (const QString& name : names) {
                if (where == folder && (name == kScript || name == kSaveOverCopy)) continue;
                bool numbered = false;
                for (int n = 0; n <= 11 && !numbered; ++n)
                    numbered = where == backups && name == BackupName(n);
                if (numbered) continue;
                QVERIFY2(!name.endsWith(QLatin1String(".lvc"), Qt::CaseInsensitive) &&
                             !name.endsWith(QLatin1String(".~lvc"), Qt::CaseInsensitive),
                         qPrintable(context + QStringLiteral("stray script file ") + name));
                if (!otherLeftovers.contains(name)) otherLeftovers << name;
            }
        }
    }
    qInfo("%d kills inside a save, %d inside a timed backup, generations 0..%d; other files left: %s",
          killsInsideASave, killsInsideABackup, nextGeneration - 1,
          otherLeftovers.isEmpty() ? "none" : qPrintable(otherLeftovers.join(QStringLiteral(", "))));
    // The kills must have met the writers at work, or the test proved nothing.
    QVERIFY(killsInsideASave + killsInsideABackup > 0);
    QVERIFY(lastScriptGeneration >= 0);
}

QTEST_GUILESS_MAIN(TstSaveKill)
#include "tst_savekill.moc"
