// signemulator: an emulated network caption sign for tests and for trying the program without
// hardware. Prints one line per decoded item on standard output.
//
//   signemulator [--bind ADDR] [--port N] [--discovery-port N] [--width N] [--height N]
//                [--board 1|4] [--version X.Y] [--save-dir DIR] [--broadcast-reply] [--no-window]

#include "SignEmulator.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QPixmap>
#include <QTextStream>

int main(int argc, char** argv) {
    // QApplication rather than QCoreApplication, because the picture window is a widget.
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription("Emulated Lumivanta network sign");
    p.addHelpOption();
    p.addOptions({
        {"bind", "Address to listen on (default 127.0.0.1).", "addr", "127.0.0.1"},
        {"port", "TCP port of the sign protocol (default 9760).", "n", "9760"},
        {"discovery-port", "UDP discovery port, 0 for none (default 30303).", "n", "30303"},
        {"width", "Width in pixels reported to GI (default 352).", "n", "352"},
        {"height", "Height in pixels reported to GI (default 64).", "n", "64"},
        {"board", "Board type: 1 single colour, 4 RGB (default 1).", "n", "1"},
        {"version", "Firmware version (default 2.3).", "v", "2.3"},
        {"save-dir", "Save every received picture as BMP and PNG here.", "dir"},
        {"broadcast-reply", "Answer discovery by broadcast to 255.255.255.255 instead of to the asker."},
        {"no-window", "Do not show the picture window."},
    });
    p.process(app);
    TSignEmulatorOptions o;
    o.Bind = QHostAddress(p.value("bind"));
    // Port 0 asks the system for a free port, and the READY line reports the one actually used.
    o.TcpPort = static_cast<quint16>(p.value("port").toUInt());
    o.DiscoveryPort = static_cast<quint16>(p.value("discovery-port").toUInt());
    o.Width = p.value("width").toInt();
    o.Height = p.value("height").toInt();
    o.BoardType = p.value("board").toInt();
    o.Version = p.value("version");
    o.SaveDir = p.value("save-dir");
    o.BroadcastReply = p.isSet("broadcast-reply");

    QTextStream out(stdout);
    TSignEmulator sign(o);
    // Each Report line goes to standard output and is flushed by endl, so a test reading the pipe
    // sees it at once.
    QObject::connect(&sign, &TSignEmulator::Report, [&out](const QString& line) { out << line << Qt::endl; });
    QString error;
    if (!sign.Start(&error)) {
        QTextStream(stderr) << "signemulator: " << error << Qt::endl;
        return 1;
    }
    // Stays empty with --no-window. It is declared here so the window lives until app.exec()
    // returns.
    std::unique_ptr<QLabel> window;
    if (!p.isSet("no-window")) {
        window = std::make_unique<QLabel>();
        window->setWindowTitle(QStringLiteral("Sign %1:%2 (%3 x %4)")
                                   .arg(o.Bind.toString())
                                   .arg(sign.TcpPort())
                                   .arg(o.Width)
                                   .arg(o.Height));
        // Twice the sign's size, matching the 2x scaling below: a 352x64 sign needs a 704x128
        // label.
        window->setMinimumSize(o.Width * 2, o.Height * 2);
        window->setStyleSheet("background: black");
        window->show();
        // Passing window.get() as the context ties the connection to the label's lifetime.
        QObject::connect(&sign, &TSignEmulator::PictureReceived, window.get(), [&window](const QImage& img) {
            // scaled defaults to ignoring the aspect ratio with fast transformation, so each sign
            // pixel becomes a sharp 2x2 block.
            window->setPixmap(QPixmap::fromImage(img).scaled(img.width() * 2, img.height() * 2));
        });
    }
    // Printed only after Start has succeeded, so a test can wait for it and read the real ports.
    // udp is 0 when discovery is off.
    out << "READY tcp=" << sign.TcpPort() << " udp=" << sign.DiscoveryPort() << Qt::endl;
    return app.exec();
}
