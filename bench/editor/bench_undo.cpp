// The undo history on a script of 100,000 lines with two language columns: what one undo
// point costs the window (median and worst of 25, taken back to back), how long the worker
// then takes to write a snapshot, what one Undo (a whole-script restore) costs, and
// the bytes the eleven snapshots hold against eleven times the serialised script.

#include "editor/UndoRing.h"
#include "script/CaptionScript.h"
#include "support/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
void Generate(CaptionScript& s, int lines) {
    std::vector<QStringList> rows;
    rows.reserve(size_t(lines) + 1);
    rows.push_back(CaptionScript::FixedHeaders() + QStringList{"French", "German"});
    const QString words[] = {"the",
                             "captioner",
                             "steps",
                             "through",
                             "every",
                             "line",
                             "of",
                             "the",
                             "show",
                             "while",
                             "signs",
                             "follow",
                             QString::fromUtf8("caf\u00e9"),
                             "\"quoted\""};
    for (int i = 1; i <= lines; ++i) {
        QString text;
        for (int w = 0; w < 7; ++w)
            text += words[(i * 7 + w * 3) % 14] + QLatin1Char(' ');
        rows.push_back(QStringList{QString::number(i), (i % 10 == 0) ? QString::number(i / 10) : QString(),
                                   "Left", "100", "35", QString(), text, text.toUpper(), text.left(20)});
    }
    s.ReplaceAll(std::move(rows), 9);
}

// CPU time of this thread: on a shared machine, wall time also counts the waits for a core.
double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int lines = 100000;
    CaptionScript script;
    Generate(script, lines);
    TUndoRing ring(script);
    script.SetChanged(true);

    const qsizetype serialised = TUndoRing::Serialise(script).size();
    std::vector<double> points, pointsCpu;
    QElapsedTimer t;
    for (int i = 0; i < 25; ++i) {
        script.SetCell(CaptionScript::ColCaption, 1 + i, QStringLiteral("edit %1").arg(i));
        const double cpu = CpuMs();
        t.start();
        script.AddToUndo();
        points.push_back(t.nsecsElapsed() / 1e6);
        pointsCpu.push_back(CpuMs() - cpu);
    }
    // The worker's side: how long after a point its snapshot is written, one point at a time.
    std::vector<double> written;
    for (int i = 0; i < 5; ++i) {
        script.SetCell(CaptionScript::ColCaption, 40 + i, QStringLiteral("edit %1").arg(i));
        t.start();
        script.AddToUndo();
        ring.Slot(ring.Count() - 1);
        written.push_back(t.nsecsElapsed() / 1e6);
    }
    const qsizetype stored = ring.StoredBytes();
    // "bench_undo points": undo points only (for profiling).
    if (argc > 1 && qstrcmp(argv[1], "points") == 0) {
        for (int i = 0; i < 100; ++i)
            script.AddToUndo();
        return 0;
    }

    std::vector<double> undos;
    for (int i = 0; i < 10; ++i) {
        t.start();
        ring.Undo();
        undos.push_back(t.nsecsElapsed() / 1e6);
    }

    std::printf("script: %d lines, %lld bytes serialised\n", lines, static_cast<long long>(serialised));
    std::printf("undo point: median %.2f ms, worst %.2f ms (of %zu; bound 20 ms)\n", Median(points),
                *std::max_element(points.begin(), points.end()), points.size());
    const std::vector<double> filling(points.begin(), points.begin() + TUndoRing::kSlots);
    const std::vector<double> full(points.begin() + TUndoRing::kSlots, points.end());
    std::printf(
        "undo point while the ring fills (new memory): median %.2f ms; once full (a dropped snapshot's "
        "memory reused): median %.2f ms\n",
        Median(filling), Median(full));
    std::printf("undo point, CPU time: median %.2f ms, worst %.2f ms\n", Median(pointsCpu),
                *std::max_element(pointsCpu.begin(), pointsCpu.end()));
    std::printf("snapshot written by the worker, from the point: median %.2f ms, worst %.2f ms (of %zu)\n",
                Median(written), *std::max_element(written.begin(), written.end()), written.size());
    std::printf("undo (restore): median %.2f ms, worst %.2f ms (of %zu)\n", Median(undos),
                *std::max_element(undos.begin(), undos.end()), undos.size());
    std::printf("11 snapshots hold %lld bytes; 11 x serialised = %lld bytes (%s)\n",
                static_cast<long long>(stored), static_cast<long long>(11 * serialised),
                stored <= 11 * serialised ? "within" : "OVER");
    return 0;
}
