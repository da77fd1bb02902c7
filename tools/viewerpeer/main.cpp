// viewerpeer: runs the audience viewer's server on 127.0.0.1 and takes one command per line on
// standard input, answering each on standard output when it is done:
//   start [PORT]         listen (PORT 0 or none: the port used before, else any free one) -> "port N"
//   stop                 close the port and every viewer                                   -> "stopped"
//   send T0|T1|T2        one message set: a live text line per language ("_" toggles italic) -> "sent"
//   clear                a clear line to every language                                     -> "sent"
//   viewers N            wait until N viewers are connected                                 -> "viewers N"
//   quit
// The languages are "Caption", "Français" and "Deutsch".

#include "outputs/viewer/ViewerServer.h"
#include "render/SignCodes.h"
#include "support/Clock.h"
#include "support/Cp1252.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TSystemClock clock;
    TViewerServer server(clock);
    server.SetLanguages({"Caption", QString::fromUtf8("Fran\u00E7ais"), "Deutsch"});
    quint16 lastPort = 0;
    int waitFor = -1;
    auto say = [](const QString& s) {
        std::fputs(qPrintable(s + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (waitFor >= 0 && server.ViewerCount() >= waitFor) {
            say(QStringLiteral("viewers %1").arg(server.ViewerCount()));
            waitFor = -1;
            poll.stop();
        }
    });
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            const QString rest = line.section(QLatin1Char(' '), 1);
            if (command == QLatin1String("start")) {
                quint16 port = rest.toUShort();
                if (port == 0) port = lastPort;
                QString error;
                if (!server.Start(QHostAddress::LocalHost, port, 1000, &error)) {
                    say(QStringLiteral("error ") + error);
                    continue;
                }
                lastPort = server.Port();
                say(QStringLiteral("port %1").arg(lastPort));
            } else if (command == QLatin1String("stop")) {
                server.Stop();
                say(QStringLiteral("stopped"));
            } else if (command == QLatin1String("send") || command == QLatin1String("clear")) {
                TOutputMessageSet set;
                const QStringList texts = rest.split(QLatin1Char('|'));
                for (int i = 0; i < kLanguageCount; ++i) {
                    if (command == QLatin1String("clear")) {
                        set[size_t(i)] = SignCodes::ClearMessage();
                        continue;
                    }
                    QByteArray text = Cp1252::Encode(texts.value(i, texts.value(0)));
                    text.replace('_', '\x1F');
                    set[size_t(i)] = SignCodes::LiveTextMessage(0, 16, 8, 'A', SignCodes::RollSpeed(35), text);
                }
                server.SendToViewers(set);
                say(QStringLiteral("sent"));
            } else if (command == QLatin1String("viewers")) {
                waitFor = rest.toInt();
                poll.start();
            } else if (command == QLatin1String("quit")) {
                app.quit();
            }
        }
    });
    return app.exec();
}
