// The program's entry: the command line, then the start-up in its order (TLS support, the
// single-instance check, the session with its log and settings, the main window).
#include "app/Application.h"
#include "app/MainForm.h"
#include "app/SingleInstance.h"
#include "app/UserPrompts.h"
#include "script/ScriptDocument.h"
#include "show/Session.h"
#include "support/CommandLine.h"
#include "support/Log.h"

#include <QSslSocket>

#include <cstdio>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine cl = TCommandLine::Parse(arguments);
    if (!cl.Error.isEmpty() || cl.Help) {
        std::fprintf(cl.Help ? stdout : stderr, "%s%s",
                     qPrintable(cl.Error.isEmpty() ? QString() : cl.Error + '\n'),
                     qPrintable(TCommandLine::Usage()));
        return cl.Help ? 0 : 64;
    }
    if (cl.Convert) {
        QCoreApplication app(argc, argv);
        QString error;
        const int rc = ConvertScriptFile(cl.ConvertIn, cl.ConvertOut, &error);
        if (rc != 0)
            std::fprintf(stderr, "%s\n", qPrintable(error));
        else
            std::printf("Converted \"%s\" to \"%s\"\n", qPrintable(cl.ConvertIn), qPrintable(cl.ConvertOut));
        return rc;
    }

    TApplication app(argc, argv);
    TQtUserPrompts prompts;

    // TLS for the network functions that need it; the program runs on without it.
    if (!QSslSocket::supportsSsl())
        prompts.ShowMessage(nullptr, QStringLiteral("TLS support (OpenSSL) failed to load"));

    // One instance only. A refused second start neither reads nor writes the settings and
    // leaves the running instance's log alone.
    TSingleInstance instance;
    if (!instance.TryLock()) {
        const QString message = TSingleInstance::RefusalMessage();
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::fflush(stderr);
        prompts.ShowMessage(nullptr, message);
        return 1;
    }

    TSessionOptions options;
    options.SettingsFile = cl.SettingsFile;
    TSession session(options);
    session.StartLog();
    LogFileAdd(QStringLiteral("main"), QStringLiteral("start"));

    int rc = 0;
    {
        TMainForm form(session, cl.Script);
        form.SetStartupOutputsFile(cl.OutputsFile);
        form.show();
        rc = app.exec();
    }
    // Written once more as the window goes.
    session.SaveToRegistry();
    LogFileAdd(QStringLiteral("main"), QStringLiteral("end"));
    return rc;
}
