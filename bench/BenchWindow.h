#pragma once
// The main window in a benchmark (widget benchmarks only; the core ones include BenchSession.h).

#include "BenchSession.h"
#include "app/MainForm.h"

#include <QApplication>

namespace bench {

// Shows the window at the size the figures were taken at and runs the event loop until start-up
// has ended in show mode.
inline void ShowWindow(QApplication& app, TMainForm& form) {
    form.resize(1085, 706);
    form.show();
    form.activateWindow();
    while (!form.GoToShow1->isChecked())
        app.processEvents(QEventLoop::AllEvents, 10);
}

} // namespace bench
