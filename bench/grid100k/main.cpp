// The caption grid with a 100,000-line script: time to load and show it in the main window, to
// paint a screenful, to scroll, to page in show mode and to renumber every line.
#include "../BenchWindow.h"
#include "app/MainForm.h"
#include "editor/ui/CaptionGrid.h"
#include "script/ScriptFile.h"
#include "show/Session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kLines = 100000;

void WriteScript(const QString& path) {
    CaptionScript script;
    std::vector<QStringList> rows;
    rows.reserve(kLines + 1);
    rows.push_back(CaptionScript::FixedHeaders() + QStringList{QStringLiteral("French")});
    const QStringList just = CaptionScript::Justifications();
    for (int i = 1; i <= kLines; ++i) {
        QString caption = QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog").arg(i);
        if (i % 17 == 0) caption = QStringLiteral("CO: a note for the operator at %1").arg(i);
        if (i % 29 == 0) caption += QStringLiteral(" and keeps on running far beyond the edge of any sign");
        rows.push_back({QString::number(i), i % 10 ? QString() : QString::number(i / 10), just.at(i % 3),
                        QStringLiteral("100"), QStringLiteral("35"), QString(), caption,
                        QStringLiteral("Ligne %1").arg(i)});
    }
    script.ReplaceAll(std::move(rows), 8);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    ScriptFile::SaveToStream(script, f);
}

double Ms(QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// Resident memory of this process in MB (Linux), 0 elsewhere.
double ResidentMb() {
    // VmRSS is given in kB, so 204800 kB reads as 200 MB. A missing file or field gives 0.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    bench::IsolateUserFolders(dir);
    QApplication app(argc, argv);
    const QString path = dir.filePath(QStringLiteral("big.lvc"));
    WriteScript(path);

    const TSessionOptions options = bench::SessionOptions(dir);
    TSession session(options);
    session.StartLog();
    TMainForm form(session);
    bench::ShowWindow(app, form);
    TCaptionGrid* grid = form.Grid();

    // Memory is sampled before loading, so the last printout reports only what the loaded script
    // added.
    const double rssBefore = ResidentMb();
    QElapsedTimer t;
    t.start();
    form.LoadFromFile(path);
    const double load = Ms(t);
    t.restart();
    // repaint() paints at once rather than scheduling an update, so this time is the paint itself.
    grid->viewport()->repaint();
    const double firstPaint = Ms(t);

    t.restart();
    grid->SetColumnWidthsFromContent();
    const double sizing = Ms(t);
    for (int col = 0; col < 8; ++col) {
        t.restart();
        // Each column is timed on its own, after the full sizing above.
        const int w = grid->WidestText(col);
        std::printf("  widest text of column %d: %4d px in %6.1f ms\n", col, w, Ms(t));
    }

    // Scrolling: jumps of the scroll thumb, each followed by a full repaint.
    QScrollBar* bar = grid->verticalScrollBar();
    std::vector<double> scroll;
    for (int i = 0; i < 300; ++i) {
        t.restart();
        // 7919 and 300 share no factor, so (i * 7919) % 300 visits each of the 300 positions once
        // in a scattered order; i = 1 gives 119. The product goes through qint64 so maximum()
        // times a position cannot overflow int.
        bar->setValue(int((qint64(bar->maximum()) * ((i * 7919) % 300)) / 300));
        grid->viewport()->repaint();
        scroll.push_back(Ms(t));
    }
    // Line by line, as the show steps through the script.
    std::vector<double> steps;
    for (int i = 0; i < 300; ++i) {
        t.restart();
        // Steps through rows 50000 to 50299, one row per repaint.
        session.Script().SetCurrentRow(50000 + i);
        grid->viewport()->repaint();
        steps.push_back(Ms(t));
    }
    // Page Down in show mode through the window's key handling.
    grid->setFocus();
    std::vector<double> pages;
    for (int i = 0; i < 100; ++i) {
        t.restart();
        // Only a press is sent, with no release, and it goes to the grid, which has the focus.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(grid, &press);
        grid->viewport()->repaint();
        pages.push_back(Ms(t));
    }
    // A line inserted at the top: every number below it changes.
    session.Script().InsertRows(1, 1);
    t.restart();
    form.Autonumberlines1Click(false);
    const double renumber = Ms(t);

    // Sorts a copy and prints the mean, the median at v[size / 2] and the maximum, for example
    // index 150 of 300 samples.
    auto report = [](const char* what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v)
            sum += x;
        std::printf("%-40s mean %7.2f ms  median %7.2f ms  max %7.2f ms  (%zu)\n", what, sum / v.size(),
                    v[v.size() / 2], v.back(), v.size());
    };
    std::printf("Caption grid with %d lines (window 1085 x 706, offscreen)\n", kLines);
    std::printf("%-40s %7.1f ms\n", "load + size columns + show mode", load);
    std::printf("%-40s %7.1f ms\n", "first paint of the grid", firstPaint);
    std::printf("%-40s %7.1f ms\n", "SetColumnWidthsFromContent", sizing);
    report("scroll thumb jump + repaint", scroll);
    report("next line + repaint", steps);
    report("Page Down (show mode) + repaint", pages);
    std::printf("%-40s %7.1f ms\n", "renumber every line", renumber);
    std::printf("%-40s %7.1f MB\n", "memory of the loaded script (RSS growth)", ResidentMb() - rssBefore);
    form.hide();
    return 0;
}
