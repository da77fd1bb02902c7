// Loads and saves a generated script of 100,000 lines with three language columns (about
// 10 MB) and prints the throughput and the peak memory the load needed; then loads a hostile
// file of 100,000 rows as wide as the reader goes, all empty cells but one beyond the bound.
//
//   bench_scriptfile            run everything (the load runs in a child process so its
//                               peak memory is measured on its own)
//   bench_scriptfile load FILE  (internal) load FILE once, print time and peak growth
//   bench_scriptfile generate FILE  write the generated script to FILE (for profiling)

#include "script/CaptionScript.h"
#include "script/ScriptFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

qint64 StatusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

void Generate(CaptionScript& s, int lines) {
    std::vector<QStringList> rows;
    rows.reserve(size_t(lines) + 1);
    rows.push_back(CaptionScript::FixedHeaders() + QStringList{"French", "German"});
    const QString words[] = {"the", "captioner", "steps", "through", "every", "line", "of", "the", "show",
                             "while", "signs", "follow", QString::fromUtf8("caf\u00e9"), "\"quoted\""};
    for (int i = 1; i <= lines; ++i) {
        QString text;
        for (int w = 0; w < 3 + i % 4; ++w) text += words[(i * 7 + w * 3) % 14] + ' ';
        rows.push_back({QString::number(i), i % 50 == 0 ? QString::number(i / 50) : QString(), "Centre", "100",
                        "35", i % 3 ? QStringLiteral("   2.345") : QString(), text, text.toUpper(), text + "!"});
    }
    s.ReplaceAll(std::move(rows), 9);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int LoadOnce(const QString& path) {
    const qint64 baseline = StatusKb("VmRSS:");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    CaptionScript s;
    QElapsedTimer t;
    t.start();
    ScriptFile::LoadFromStream(s, f);
    const qint64 ns = t.nsecsElapsed();
    const qint64 peak = StatusKb("VmHWM:");
    std::printf("%lld %lld %d\n", ns, (peak - baseline) * 1024, s.RowCount());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "load") == 0) return LoadOnce(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "generate") == 0) {
        CaptionScript s;
        Generate(s, 100000);
        QFile f(QString::fromLocal8Bit(argv[2]));
        return f.open(QIODevice::WriteOnly) && ScriptFile::SaveToStream(s, f) ? 0 : 1;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("bench.lvc");
    CaptionScript s;
    Generate(s, 100000);

    std::vector<double> saveMBs;
    qint64 size = 0;
    for (int i = 0; i < 5; ++i) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QElapsedTimer t;
        t.start();
        ScriptFile::SaveToStream(s, f);
        f.flush();
        const double secs = t.nsecsElapsed() / 1e9;
        size = f.size();
        saveMBs.push_back(size / 1e6 / secs);
    }

    std::vector<double> loadMBs;
    std::vector<double> peaks;
    for (int i = 0; i < 5; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"load", path});
        child.waitForFinished(-1);
        const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
        if (parts.size() != 3) {
            std::fprintf(stderr, "load run failed\n");
            return 1;
        }
        loadMBs.push_back(size / 1e6 / (parts[0].toLongLong() / 1e9));
        peaks.push_back(double(parts[1].toLongLong()) / double(size));
    }
    // The hostile wide file: every row holds cells up to the reader's bound and one beyond it.
    const QString widePath = dir.filePath("wide.lvc");
    qint64 wideSize = 0;
    {
        QByteArray row(ScriptFile::kMaxReadColumns + 44, '\0');
        row += "x\1";
        QFile f(widePath);
        f.open(QIODevice::WriteOnly);
        for (int i = 0; i < 100000; ++i)
            f.write(row);
        wideSize = f.size();
    }
    std::vector<double> wideMBs;
    std::vector<double> widePeaks;
    for (int i = 0; i < 3; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"load", widePath});
        child.waitForFinished(-1);
        const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
        if (parts.size() != 3) {
            std::fprintf(stderr, "wide load run failed\n");
            return 1;
        }
        wideMBs.push_back(wideSize / 1e6 / (parts[0].toLongLong() / 1e9));
        widePeaks.push_back(double(parts[1].toLongLong()) / double(wideSize));
    }
    std::printf("script: 100000 lines, 3 languages, %.1f MB\n", size / 1e6);
    std::printf("load: median %.0f MB/s (target >= 150)\n", Median(loadMBs));
    std::printf("save: median %.0f MB/s (target >= 200)\n", Median(saveMBs));
    std::printf("peak memory during load: median %.1f x file size (target <= 10)\n", Median(peaks));
    std::printf("hostile wide file: 100000 rows of %d cells, %.1f MB: load median %.0f MB/s, peak memory "
                "%.2f x file size\n",
                ScriptFile::kMaxReadColumns + 45, wideSize / 1e6, Median(wideMBs), Median(widePeaks));
    return 0;
}
