#include "script/ScriptDocument.h"
#include "support/CommandLine.h"
#include "support/Log.h"
#include "support/Settings.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine cl = TCommandLine::Parse(arguments);
    if (!cl.Error.isEmpty() || cl.Help) {
        std::fprintf(cl.Help ? stdout : stderr, "%s%s", qPrintable(cl.Error.isEmpty() ? QString() : cl.Error + '\n'),
                     qPrintable(TCommandLine::Usage()));
        return cl.Help ? 0 : 64;
    }
    if (cl.Convert) {
        QCoreApplication app(argc, argv);
        QString error;
        const int rc = ConvertScriptFile(cl.ConvertIn, cl.ConvertOut, &error);
        if (rc != 0) std::fprintf(stderr, "%s\n", qPrintable(error));
        else std::printf("Converted \"%s\" to \"%s\"\n", qPrintable(cl.ConvertIn), qPrintable(cl.ConvertOut));
        return rc;
    }

    QApplication app(argc, argv);
    TLog log;
    log.LogFileInitialise();
    InstallLog(&log);
    auto store = OpenSettingsStore(cl.SettingsFile);
    TSettings settings;
    settings.LoadFromRegistry(*store);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Lumivanta Captioning"));
    w.resize(1085, 706);
    w.show();
    const int rc = app.exec();
    settings.SaveToRegistry(*store);
    return rc;
}
