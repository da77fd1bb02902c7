// Typing into the caption editor on a 100,000-line script in the main window: time from a key
// event to the repainted cell (the sign preview is redrawn on the way, from the script's change
// signal), and the cost of Enter (split) and Delete (join) in the middle of the script.
#include "../BenchWindow.h"
#include "app/MainForm.h"
#include "editor/ui/CaptionEditors.h"
#include "editor/ui/CaptionGrid.h"
#include "script/ScriptFile.h"
#include "show/Session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kLines = 100000;

// Writes the script to disk so the window loads it with LoadFromFile, as it would any file. Column
// 6 holds the caption and column 7 the French.
void WriteScript(const QString& path) {
    CaptionScript script;
    std::vector<QStringList> rows;
    rows.reserve(kLines + 1);
    rows.push_back(CaptionScript::FixedHeaders() + QStringList{QStringLiteral("French")});
    for (int i = 1; i <= kLines; ++i)
        rows.push_back({QString::number(i), QString(), QStringLiteral("Left"), QStringLiteral("100"),
                        QStringLiteral("35"), QString(), QStringLiteral("Line %1 of the script").arg(i),
                        QStringLiteral("Ligne %1").arg(i)});
    script.ReplaceAll(std::move(rows), 8);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    ScriptFile::SaveToStream(script, f);
}

double Ms(QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// Sorts a copy. The median is v[size / 2], for example index 200 of the 400 typing samples.
void Report(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v)
        sum += x;
    std::printf("%-44s mean %7.3f ms  median %7.3f ms  max %7.3f ms  (%zu)\n", what, sum / v.size(),
                v[v.size() / 2], v.back(), v.size());
}

// Sends the press and then the release straight to the widget with sendEvent. The handlers
// therefore run before Key returns, and the timer covers them.
void Key(QWidget* w, int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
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
    form.LoadFromFile(path);
    form.EnterEditMode();
    app.processEvents();
    TCaptionGrid* grid = form.Grid();
    TCaptionEditors* editors = form.Editors();
    session.Script().SetCurrentCell(CaptionScript::ColCaption, 50000);
    grid->scrollTo(grid->currentIndex());
    editors->CaptionGridSelectCell(CaptionScript::ColCaption, 50000);
    app.processEvents();
    QLineEdit* edit = editors->CaptionEdit();
    // Moves the cursor to the end of the text without selecting anything, so typed letters are
    // appended.
    edit->end(false);

    std::vector<double> typing;
    const QString letters = QStringLiteral("the quick brown fox ");
    for (int i = 0; i < 400; ++i) {
        const QChar c = letters.at(i % letters.size());
        QElapsedTimer t;
        t.start();
        // Letters map onto the Qt key codes counting from Key_A: 'q' gives Key_A + 16, which is
        // Key_Q. The text argument carries the character itself.
        Key(edit, c == ' ' ? Qt::Key_Space : Qt::Key_A + (c.unicode() - 'a'), QString(c));
        grid->viewport()->repaint();
        typing.push_back(Ms(t));
    }
    std::vector<double> backspace;
    // 200 Backspaces remove half of the 400 characters typed above.
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        Key(edit, Qt::Key_Backspace);
        grid->viewport()->repaint();
        backspace.push_back(Ms(t));
    }
    std::vector<double> enter, join;
    // Each split at character 5 is followed by a Delete at the end of the line, timed separately.
    // The final printout shows the line count after all 50 pairs.
    for (int i = 0; i < 50; ++i) {
        edit->setCursorPosition(5);
        QElapsedTimer t;
        t.start();
        Key(edit, Qt::Key_Return, QString(), Qt::AltModifier);
        grid->viewport()->repaint();
        enter.push_back(Ms(t));
        // After the split, the cursor goes to the end of the editor's text, so Delete joins the
        // following line onto it.
        edit->end(false);
        t.restart();
        Key(edit, Qt::Key_Delete);
        grid->viewport()->repaint();
        join.push_back(Ms(t));
    }
    std::printf("Caption editor on a %d-line script, line 50000 (window 1085 x 706, offscreen)\n", kLines);
    Report("key -> cell written, preview, grid repainted", typing);
    Report("Backspace -> same", backspace);
    Report("Alt+Enter split -> repainted", enter);
    Report("Delete join -> repainted", join);
    std::printf("lines at the end: %d (%d and the empty line the first exit appends)\n",
                session.Script().LineCount(), kLines);
    return 0;
}
