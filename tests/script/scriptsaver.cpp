// The child process of the save-kill test: saves generation after generation of a large script
// through the program's own Save and timed backup, until it is killed.
//
//   scriptsaver FOLDER SEED FIRST_GENERATION BASE_LINES
//
// The script is FOLDER/show.lvc, the backups go to FOLDER/backups. Before each save it prints
// "BEGIN <generation>" (and flushes), after it "DONE <generation> <ok>"; odd generations go
// through the timed backup (Save, then the numbered backups), even ones through Save alone.

#include "SaveKillModel.h"
#include "script/CaptionScript.h"
#include "script/ScriptDocument.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: scriptsaver FOLDER SEED FIRST_GENERATION BASE_LINES\n");
        return 2;
    }
    const QString folder = args.at(1);
    const quint32 seed = args.at(2).toUInt();
    const int first = args.at(3).toInt();
    const int baseLines = args.at(4).toInt();

    CaptionScript script;
    QStringList reopen(10);
    TScriptDocument document(script, reopen, folder + QStringLiteral("/backups"));
    document.SetSaveFileName(folder + QStringLiteral("/show.lvc"));
    for (int g = first;; ++g) {
        script.ReplaceAll(savekill::Rows(seed, g, baseLines), savekill::kColumns);
        script.SetChanged(true);
        std::printf("BEGIN %d\n", g);
        std::fflush(stdout);
        QString error;
        const bool ok = g % 2 ? document.TimedBackup(false, &error) : document.Save(&error);
        std::printf("DONE %d %d\n", g, ok ? 1 : 0);
        if (!ok) std::printf("ERROR %s\n", qPrintable(error));
        std::fflush(stdout);
    }
}
