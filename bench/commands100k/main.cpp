// The line, cell and column commands on a 100,000-line script in the main window, in edit mode:
// the time from a menu item's trigger to the repainted grid, median of several runs each. No
// undo history is connected here: an undo point costs what the undo history's own benchmark says.
#include "../BenchWindow.h"
#include "app/MainForm.h"
#include "editor/ScriptCommands.h"
#include "editor/ui/CaptionGrid.h"
#include "show/Session.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
// The script each run starts from has this many lines. Rows returns kLines + 1 entries because the
// header row is added on top.
constexpr int kLines = 100000;

std::vector<QStringList> Rows() {
    std::vector<QStringList> rows;
    rows.reserve(kLines + 1);
    // The header is the fixed columns plus one language column, eight in all, matching the 8 given
    // to ReplaceAll. In each data row, column 6 holds the caption text and column 7 the French.
    rows.push_back(CaptionScript::FixedHeaders() + QStringList{QStringLiteral("French")});
    for (int i = 1; i <= kLines; ++i)
        rows.push_back({QString::number(i), QString(), QStringLiteral("Left"), QStringLiteral("100"),
                        QStringLiteral("35"), QString(),
                        QStringLiteral("Line %1: the quick brown fox").arg(i),
                        QStringLiteral("Ligne %1").arg(i)});
    return rows;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    bench::IsolateUserFolders(dir);
    QApplication app(argc, argv);
    const TSessionOptions options = bench::SessionOptions(dir);
    TSession session(options);
    session.StartLog();
    TMainForm form(session);
    bench::ShowWindow(app, form);
    form.EnterEditMode();
    CaptionScript& script = session.Script();

    // Each command runs five times, each time on a freshly replaced script, so every run starts
    // from the same 100,000 lines and an earlier command leaves no trace. setUp and the pending
    // events run before the timer starts.
    auto measure = [&](const char* name, const std::function<void()>& setUp,
                       const std::function<void()>& run) {
        std::vector<double> ms;
        for (int i = 0; i < 5; ++i) {
            script.ReplaceAll(Rows(), 8);
            if (setUp) setUp();
            app.processEvents();
            QElapsedTimer t;
            t.start();
            run();
            // The forced repaint and the event pass fall inside the timing, so a figure covers the
            // command and its effect on the grid, not only the change to the script.
            form.Grid()->viewport()->repaint();
            app.processEvents();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        // With five samples the median is ms[2], the third of the sorted times.
        std::sort(ms.begin(), ms.end());
        std::printf("%-36s median %8.1f ms  (min %.1f, max %.1f)\n", name, ms[ms.size() / 2], ms.front(),
                    ms.back());
    };
    auto at = [&](int col, int row) { return [&script, col, row] { script.SetCurrentCell(col, row); }; };
    std::printf("%d lines, 8 columns, edit mode\n", kLines);
    measure("Insert Line at line 10", at(6, 10), [&] { form.InsertLine1->trigger(); });
    measure("Delete Line at line 10", at(6, 10), [&] { form.DeleteLine1->trigger(); });
    measure("Break Line at line 10", at(6, 10), [&] { form.BreakLine1->trigger(); });
    measure("Insert Cell at line 10 (caption)", at(6, 10), [&] { form.InsertCell1->trigger(); });
    measure("Add Comment Marker at line 10", at(6, 10), [&] { form.MakeLineaComment1->trigger(); });
    measure("Find next overlength line (none)", at(6, 1), [&] {
        form.Findnextoverlengthline1->trigger();
        if (script.CurrentRow() != 1) std::printf("  (a line was found: %d)\n", script.CurrentRow());
    });
    // Column 7 is the French column, the last of the eight. No set-up is needed because each run
    // replaces the whole script first.
    measure("Delete Column (French, no prompt)", {},
            [&] { form.Commands().DeleteColumn(7, [] { return true; }); });
    return 0;
}
