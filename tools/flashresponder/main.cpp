// flashresponder: the sign's side of the font memory update on a serial line (a socat
// pseudo-terminal in the tests). Prints one line per frame on standard output.
//
//   flashresponder --device PATH [--refuse-erase] [--erase-ms N] [--bad-line ADDR[:TIMES]]...
//                  [--wrong-crc PAGE]... [--memory-file FILE]
//
// ADDR is the line's sign address in hexadecimal; TIMES (default 3) how many tries are answered
// NAK. --memory-file writes the whole memory (11 pages of 16 KB) after every page checksum.

#include "FlashResponder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription("Sign side of the font memory update");
    p.addHelpOption();
    p.addOptions({
        {"device", "Serial device (the sign's end of the line).", "path"},
        {"refuse-erase", "Answer the erase with NAK."},
        {"erase-ms", "Milliseconds between the erase's ACK and its G (default 300).", "n", "300"},
        {"bad-line", "Answer the line at ADDR (hex) NAK TIMES times (default 3).", "addr[:times]"},
        {"wrong-crc", "Report the CRC of PAGE one off.", "page"},
        {"memory-file", "Write the memory here after every page checksum.", "file"},
    });
    p.process(app);
    TFlashResponderOptions o;
    o.Device = p.value("device");
    o.RefuseErase = p.isSet("refuse-erase");
    o.EraseMs = p.value("erase-ms").toInt();
    for (const QString& bad : p.values("bad-line")) {
        const int address = bad.section(':', 0, 0).toInt(nullptr, 16);
        const int times = bad.contains(':') ? bad.section(':', 1, 1).toInt() : 3;
        o.BadLines.insert(address, times);
    }
    for (const QString& page : p.values("wrong-crc"))
        o.WrongCrcPages << page.toInt();
    o.MemoryFile = p.value("memory-file");

    QTextStream out(stdout);
    TFlashResponder responder(o);
    QObject::connect(&responder, &TFlashResponder::Report,
                     [&out](const QString& line) { out << line << Qt::endl; });
    QString error;
    if (!responder.Start(&error)) {
        QTextStream(stderr) << "flashresponder: " << o.Device << ": " << error << Qt::endl;
        return 1;
    }
    out << "READY" << Qt::endl;
    return app.exec();
}
